// The first open of the editor in a fresh process with an empty knob cache, in a real window on
// the message loop: the process's CPU in the first 10 s, the time until the knob cache is complete
// (every body made and written), and the message thread's rhythm while the cache fills (the gaps
// between the callbacks of a 60 Hz timer, and between the window's paints). A benchmark: it
// prints figures.
#include "DefaultSignal.h"
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "render/BodyCache.h"
#include "render/CacheRoot.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace
{
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/** The top-level window's content: the editor, scaled, with every paint of the window timed. */
class Frame : public juce::Component
{
public:
    Frame (juce::Component& editor, float scale)
    {
        addAndMakeVisible (editor);
        editor.setTransform (juce::AffineTransform::scale (scale));
        setSize (juce::roundToInt ((float) editor.getWidth() * scale), juce::roundToInt ((float) editor.getHeight() * scale));
    }

    // The editor is opaque, so the window's paint skips this component's paint(); the end of
    // every paint comes here.
    void paintOverChildren (juce::Graphics&) override { paints.push_back (now()); }

    std::vector<double> paints;
};

/** A 60 Hz timer on the message thread that notes when each of its callbacks came. */
class Probe : public juce::Timer
{
public:
    explicit Probe (std::function<void()> onTick) : tick (std::move (onTick)) { startTimerHz (60); }
    ~Probe() override { stopTimer(); }

    void timerCallback() override
    {
        times.push_back (now());
        tick();
    }

    std::vector<double> times;

private:
    std::function<void()> tick;
};

double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto index = static_cast<std::size_t> (std::min (p * static_cast<double> (values.size()), static_cast<double> (values.size() - 1)));
    return values[index];
}

struct Arguments
{
    float scale = 1.0f;
    double seconds = 120.0;
    bool playing = false;
};

bool parse (int argc, char* argv[], Arguments& arguments)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--scale" && i + 1 < argc)
            arguments.scale = juce::String (argv[++i]).getFloatValue() / 100.0f;
        else if (arg == "--seconds" && i + 1 < argc)
            arguments.seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--playing")
            arguments.playing = true;
        else
            return false;
    }
    return arguments.scale > 0.0f && arguments.seconds > 10.0;
}
} // namespace

int main (int argc, char* argv[])
{
    Arguments arguments;
    if (! parse (argc, argv, arguments))
    {
        std::fprintf (stderr, "usage: kl24_first_open_bench [--scale PERCENT] [--seconds LIMIT] [--playing]\n"
                              "Opens the editor in a window with an empty knob cache (a scratch folder) and prints the\n"
                              "process's CPU in its first 10 s, the time until the knob cache is complete and the message\n"
                              "thread's timer and paint gaps while it fills. Needs a display (xvfb-run -a without one).\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kl24-first-open-" + juce::Uuid().toString());
    folder.createDirectory();
    kl24::knob::setCacheRootOverride (folder);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto processor = std::make_unique<KL24Processor>();
    processor->prepareToPlay (sampleRate, blockSize);

    // Audio in real time on a thread of its own, as a host plays it, when asked for.
    std::atomic<bool> stopAudio { false };
    std::thread audio;
    if (arguments.playing)
    {
        audio = std::thread ([&] {
            const auto loop = kl24::render::makeDefaultSignal (sampleRate, 4.0);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            int position = 0;
            double due = now();
            while (! stopAudio)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (channel, i, loop.getSample (channel, (position + i) % loop.getNumSamples()));
                position = (position + blockSize) % loop.getNumSamples();
                processor->processBlock (block, midi);
                due += 1000.0 * blockSize / sampleRate;
                juce::Thread::sleep (std::max (0, static_cast<int> (due - now())));
            }
        });
    }

    const double cpuBefore = processCpuSeconds();
    const double opened = now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    Frame frame (*editor, arguments.scale);
    frame.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    frame.setVisible (true);

    const juce::SharedResourcePointer<kl24::knob::BodyCache> bodies;
    double cpuFirst10 = -1.0, completeAfter = -1.0, cpuComplete = -1.0;
    Probe probe ([&] {
        const double seconds = (now() - opened) / 1000.0;
        if (cpuFirst10 < 0.0 && seconds >= 10.0)
            cpuFirst10 = processCpuSeconds() - cpuBefore;
        // Complete: every body made and written, after the first paint asked for them.
        if (completeAfter < 0.0 && ! frame.paints.empty() && bodies->idle())
        {
            completeAfter = seconds;
            cpuComplete = processCpuSeconds() - cpuBefore;
        }
        if ((cpuFirst10 >= 0.0 && completeAfter >= 0.0 && seconds >= completeAfter + 1.0) || seconds >= arguments.seconds)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();

    const double end = completeAfter >= 0.0 ? opened + completeAfter * 1000.0 : now();
    std::vector<double> gaps;
    for (std::size_t i = 1; i < probe.times.size(); ++i)
        if (probe.times[i] <= end && probe.times[i - 1] >= opened + 1000.0) // past the first paint's second
            gaps.push_back (probe.times[i] - probe.times[i - 1]);
    std::vector<double> paintGaps;
    int paints = 0;
    for (std::size_t i = 1; i < frame.paints.size(); ++i)
    {
        if (frame.paints[i - 1] < opened + 1000.0 || frame.paints[i] > end)
            continue;
        ++paints;
        paintGaps.push_back (frame.paints[i] - frame.paints[i - 1]);
    }
    const int files = folder.findChildFiles (juce::File::findFiles, true, "*.body").size();

    std::printf ("first open at %d %%, %s, empty knob cache\n", juce::roundToInt (arguments.scale * 100.0f), arguments.playing ? "playing" : "idle");
    std::printf ("  CPU of the process in the first 10 s: %.2f s\n", cpuFirst10);
    if (completeAfter >= 0.0)
        std::printf ("  knob cache complete after: %.1f s (%d body files, %.2f s CPU until then)\n", completeAfter, files, cpuComplete);
    else
        std::printf ("  knob cache not complete within %.0f s (%d body files)\n", arguments.seconds, files);
    std::printf ("  60 Hz timer while it fills (from 1 s): %zu callbacks, gap median %.1f ms, 99th percentile %.1f ms, longest %.1f ms\n",
                 gaps.size(), percentile (gaps, 0.5), percentile (gaps, 0.99), percentile (gaps, 1.0));
    std::printf ("  window paints while it fills (from 1 s): %d, gap median %.1f ms, 99th percentile %.1f ms, longest %.1f ms\n",
                 paints, percentile (paintGaps, 0.5), percentile (paintGaps, 0.99), percentile (paintGaps, 1.0));

    stopAudio = true;
    if (audio.joinable())
        audio.join();
    frame.removeFromDesktop();
    editor.reset();
    kl24::knob::setCacheRootOverride ({});
    folder.deleteRecursively();
    return 0;
}
