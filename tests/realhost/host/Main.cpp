// kl24-realhost: loads the built VST3 or LV2 through JUCE's hosting, opens its editor in a desktop
// window and runs audio through it at real-time pace, closing and reopening the editor on request.
#include "AudioRunner.h"
#include "EditorWindow.h"
#include "HostOptions.h"

#include <iostream>

namespace kl24::realhost
{
namespace
{
// Registers only the chosen format. A VST3 bundle is scanned directly. For LV2, the bundle's
// parent folder becomes the search path and the plug-in is looked up by KL24_LV2_URI. The instance
// is created at AudioRunner's rate and block size, so it is prepared for what the audio will run.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const HostOptions& options, juce::String& error)
{
    juce::AudioPluginFormatManager manager;
    juce::OwnedArray<juce::PluginDescription> found;
    if (options.format == HostOptions::Format::vst3)
    {
        auto vst3 = std::make_unique<juce::VST3PluginFormat>();
        const auto bundle = options.bundle != juce::File() ? options.bundle : juce::File (KL24_VST3_BUNDLE);
        vst3->findAllTypesForFile (found, bundle.getFullPathName());
        // The format is handed to the manager only after the scan, and the manager owns it from
        // then on. createPluginInstance needs the format registered in the manager.
        manager.addFormat (vst3.release());
    }
    else
    {
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        const auto bundle = options.bundle != juce::File() ? options.bundle : juce::File (KL24_LV2_BUNDLE);
        lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        lv2->findAllTypesForFile (found, KL24_LV2_URI);
        manager.addFormat (lv2.release());
    }

    // Zero descriptions and several descriptions are both refused.
    if (found.size() != 1)
    {
        error = "expected one plug-in in the bundle, found " + juce::String (found.size());
        return nullptr;
    }
    return manager.createPluginInstance (*found[0], AudioRunner::sampleRate, AudioRunner::blockSize, error);
}

// Makes two passes, so that a non-bypass parameter wins over a bypass parameter of the same name.
// The bypass parameter is still found when it is the only match.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (128) == name && p != plugin.getBypassParameter())
            return p;
    for (auto* p : plugin.getParameters())
        if (p->getName (128) == name)
            return p;
    return nullptr;
}

/** Drives the editor windows from the message thread: reopening cycles, holding, quitting. */
class Session : private juce::Timer
{
public:
    Session (juce::AudioPluginInstance& p, const HostOptions& o, AudioRunner& a) : plugin (p), options (o), audio (a) {}

    ~Session() override { stopTimer(); }

    // The hold time counts from before the first open. blocksAtStart is taken once the editor
    // exists. The 10 ms timer then drives everything else. If the first open fails, no timer
    // starts and the caller quits.
    bool begin()
    {
        started = juce::Time::getMillisecondCounterHiRes();
        if (! open())
            return false;
        blocksAtStart = audio.blocks();
        startTimer (10);
        return true;
    }

    int failures = 0;
    int reopened = 0;
    juce::int64 blocksAtStart = 0;
    juce::int64 blocksWhileClosed = 0;

private:
    // Builds a fresh window on each call, and its close button quits the whole application.
    // openedAt is set even when no editor came.
    bool open()
    {
        const auto title = juce::String ("KL-24 real host ")
                           + (options.format == HostOptions::Format::vst3 ? "VST3" : "LV2");
        window = std::make_unique<EditorWindow> (plugin, title);
        window->onCloseButton = [] { juce::JUCEApplicationBase::quit(); };
        openedAt = juce::Time::getMillisecondCounterHiRes();
        if (! window->hasEditor())
        {
            std::cerr << "kl24-realhost: the plug-in gave no editor\n";
            ++failures;
            return false;
        }
        return true;
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        // The peer check means a native window exists, so the placement holds a real id. The
        // announcement and the ready file are each written only once.
        if (! announced && window != nullptr && window->isShowing() && window->getPeer() != nullptr)
        {
            announced = true;
            std::cout << "editor shown " << window->placement() << std::endl;
            if (options.readyFile != juce::File())
                options.readyFile.replaceWithText (window->placement() + "\n");
        }

        // The quit file wins over both cycling and holding.
        if (options.quitFile != juce::File() && options.quitFile.existsAsFile())
            return finish();

        // A window that has been open for openMilliseconds is destroyed, and the next tick reopens
        // it. For example, with cycles=2 the editor opens, closes, reopens (reopened=1), closes,
        // then reopens (reopened=2, so closeAfterLast is set), and finish runs after its open
        // time.
        if (options.cycles > 0)
        {
            if (window == nullptr)
            {
                // Audio keeps running while no editor exists.
                blocksWhileClosed += audio.blocks() - blocksAtClose;
                if (! open())
                    return finish();
                ++reopened;
                if (reopened >= options.cycles)
                    closeAfterLast = true;
                return;
            }
            if (now - openedAt >= options.openMilliseconds)
            {
                if (closeAfterLast)
                    return finish();
                window.reset();
                blocksAtClose = audio.blocks();
            }
            return;
        }

        // Holding applies only without cycles. A holdSeconds of 0 waits for the quit file or the
        // close button.
        if (options.holdSeconds > 0.0 && now - started >= options.holdSeconds * 1000.0)
            finish();
    }

    // The timer is stopped first so that no further tick touches the window, and the window is
    // destroyed before the application quits.
    void finish()
    {
        stopTimer();
        window.reset();
        juce::JUCEApplicationBase::quit();
    }

    juce::AudioPluginInstance& plugin;
    const HostOptions& options;
    AudioRunner& audio;
    std::unique_ptr<EditorWindow> window;
    double started = 0.0, openedAt = 0.0;
    juce::int64 blocksAtClose = 0;
    bool announced = false, closeAfterLast = false;
};

/** The host as an application of its own, so that JUCE sets up the desktop as for any program. */
class RealHostApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "kl24-realhost"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { juce::JUCEApplicationBase::quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    // Parses, loads the plug-in, applies the settings, starts the audio, then begins the session.
    // Each failure sets the exit code and quits, and shutdown then reports whatever exists.
    void initialise (const juce::String&) override
    {
        juce::String message;
        auto parsed = HostOptions::parse (getCommandLineParameterArray(), message);
        if (! parsed)
        {
            std::cerr << message;
            // Exits with 0 for the --help text and 2 for a command-line error.
            return stopWith (message.startsWith ("usage") ? 0 : 2);
        }
        options = std::move (*parsed);

        juce::String error;
        plugin = loadPlugin (options, error);
        if (plugin == nullptr)
        {
            std::cerr << "kl24-realhost: could not load the plug-in: " << error << "\n";
            return stopWith (1);
        }

        for (const auto& [name, value] : options.settings)
        {
            auto* p = findParameter (*plugin, name);
            if (p == nullptr)
            {
                std::cerr << "kl24-realhost: no parameter named " << name << "\n";
                return stopWith (1);
            }
            // Goes through the parameter's own text parser, so the value is in its units. For
            // example, 1200 becomes "1200" and then its normalised value.
            p->setValueNotifyingHost (p->getValueForText (juce::String (value)));
        }

        audio = std::make_unique<AudioRunner> (*plugin, options.audio);
        if (! audio->start (error))
        {
            std::cerr << "kl24-realhost: no audio: " << error << "\n";
            return stopWith (1);
        }

        session = std::make_unique<Session> (*plugin, options, *audio);
        if (! session->begin())
            stopWith (1);
    }

    // The session, and so the window, goes first. Audio is stopped before the parameters and block
    // count are printed, so they are final. Failures are: no editor, fewer reopens than asked, or
    // no block since the first open. They raise only a zero exit code, which keeps any code
    // already set.
    void shutdown() override
    {
        int failures = 0;
        if (session != nullptr)
        {
            failures += session->failures;
            // Counts from the first open onward, closed gaps included.
            const auto blocks = audio->blocks() - session->blocksAtStart;
            if (options.cycles > 0)
            {
                std::cout << "editor reopened " << session->reopened << " times; " << blocks << " audio blocks ran, "
                          << session->blocksWhileClosed << " of them while the editor was closed" << std::endl;
                if (session->reopened < options.cycles)
                    ++failures;
            }
            if (blocks <= 0)
            {
                std::cerr << "kl24-realhost: no audio block ran while the editor was open\n";
                ++failures;
            }
            session.reset();
        }
        if (audio != nullptr)
        {
            audio->stop();
            for (auto* p : plugin->getParameters())
                std::cout << p->getName (128) << "=" << p->getText (p->getValue(), 128) << "\n";
            std::cout << "blocks=" << audio->blocks() << std::endl;
            audio.reset();
        }
        plugin.reset();
        if (failures > 0 && getApplicationReturnValue() == 0)
            setApplicationReturnValue (1);
    }

private:
    // Quitting only posts the request, so the caller returns at once and shutdown runs later.
    void stopWith (int code)
    {
        setApplicationReturnValue (code);
        juce::JUCEApplicationBase::quit();
    }

    HostOptions options;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<AudioRunner> audio;
    std::unique_ptr<Session> session;
};
} // namespace
} // namespace kl24::realhost

juce::JUCEApplicationBase* createRealHostApplication();
juce::JUCEApplicationBase* createRealHostApplication() { return new kl24::realhost::RealHostApplication(); }

// Installs the factory so that JUCE's own main creates the application and calls initialise and
// shutdown.
int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &createRealHostApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
