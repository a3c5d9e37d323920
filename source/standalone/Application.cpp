// The application around the plug-in: JUCE's standalone window and player, with the input muted
// only where the output can feed back into it, and a clear end where there is no display.
#include "standalone/Application.h"

#include "standalone/InputMute.h"

#include "editor/PluginEditor.h"

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdlib>
#include <iostream>

namespace kl24::standalone
{
namespace
{
// The settings key that remembers which devices the input's mute was last chosen for: the choice
// is made once per set of devices, and the user's own choice in the audio settings stands after it.
constexpr const char* mutedForKey = "inputMuteChosenFor";

/** Chooses the input's mute whenever the audio devices change, and tells the editor's readout. */
class InputMuteFollower : private juce::ChangeListener
{
public:
    explicit InputMuteFollower (juce::StandalonePluginHolder& h) : holder (h)
    {
        holder.deviceManager.addChangeListener (this);
        follow();
    }

    ~InputMuteFollower() override { holder.deviceManager.removeChangeListener (this); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { follow(); }

    void follow()
    {
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        if (device == nullptr)
            return;
        const auto setup = holder.deviceManager.getAudioDeviceSetup();
        const AudioDevices devices { device->getTypeName(), setup.inputDeviceName, setup.outputDeviceName };
        if (devices.key() == lastSeen)
            return;
        lastSeen = devices.key();

        auto* settings = holder.settings.get();
        if (settings == nullptr || settings->getValue (mutedForKey) != devices.key())
        {
            const bool mute = muteInputOn (devices);
            holder.getMuteInputValue().setValue (mute);
            // Kept together, so that an application that is killed starts with both next time.
            if (settings != nullptr)
            {
                settings->setValue ("shouldMuteInput", mute);
                settings->setValue (mutedForKey, devices.key());
            }
        }
        if ((bool) holder.getMuteInputValue().getValue())
            if (auto* editor = dynamic_cast<KL24Editor*> (holder.processor != nullptr ? holder.processor->getActiveEditor() : nullptr))
                editor->showMessage (inputMutedMessage());
    }

    juce::StandalonePluginHolder& holder;
    juce::String lastSeen;
};

class Application final : public juce::JUCEApplication
{
public:
    Application()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            const auto* display = std::getenv ("DISPLAY");
            std::cerr << "kl24-studio-compressor: cannot open a window: "
                      << (display != nullptr && *display != '\0' ? "no display at DISPLAY=" + std::string (display) : std::string ("DISPLAY is not set"))
                      << "\n";
            setApplicationReturnValue (1);
            quit();
            return;
        }

        auto holder = std::make_unique<juce::StandalonePluginHolder> (properties.getUserSettings(), false);
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            std::move (holder));
        muteFollower = std::make_unique<InputMuteFollower> (*window->pluginHolder);
        window->setVisible (true);
    }

    void shutdown() override
    {
        muteFollower = nullptr;
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<InputMuteFollower> muteFollower;
};
} // namespace

juce::JUCEApplicationBase* createApplication() { return new Application(); }
} // namespace kl24::standalone
