// The plug-in's cost against a lean open compressor: the built LV2 and VST3, hosted through JUCE's
// plug-in hosting (lilv inside for the LV2), and x42's darc stereo compressor (Debian's
// x42-plugins) through a plain lilv host, all in this process, in 512-sample float blocks of the
// same generated drum-and-bass loop at 48 kHz. Each compressor's threshold is found first so that it reduces the loop by about 8 dB.
// The cases run interleaved in random order over several repetitions, and the closing table gives
// each case's median time per stereo sample as a ratio to darc's: the machine may be shared and
// noisy, the ratios less so.
//
//   kl24_peer_bench [Google Benchmark options]
#include "DefaultSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lilv/lilv.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double targetReductionDb = 8.0;
constexpr const char* darcUri = "http://gareus.org/oss/lv2/darc#stereo";

const juce::AudioBuffer<float>& loop()
{
    static const auto signal = kl24::render::makeDefaultSignal (rate, 8.0);
    return signal;
}

// One hosted compressor with its own host-side stereo buffer.
struct Contender
{
    juce::AudioBuffer<float> buffer { 2, blockSize };
    int position = 0;

    virtual ~Contender() = default;
    /** Sets a control to a value in its own units; false when there is none of that name. */
    virtual bool set (const juce::String& name, double value) = 0;
    /** Prepares for 48 kHz and 512-sample blocks, clearing the signal state. */
    virtual void prepare() = 0;
    /** Processes the buffer in place. */
    virtual void process() = 0;

    // The next block of the loop at the given gain, processed in place.
    void processNext (float gain = 1.0f)
    {
        const auto& source = loop();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            if (c < 2)
                buffer.copyFrom (c, 0, source.getReadPointer (c, position), blockSize, gain);
            else
                buffer.clear (c, 0, blockSize);
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        process();
    }

    void restart()
    {
        prepare();
        position = 0;
    }

    // Output level against input level in dB over four seconds after two of settling.
    double gainDb (float inputGain)
    {
        restart();
        for (int b = 0; b < static_cast<int> (2.0 * rate / blockSize); ++b)
            processNext (inputGain);
        double in = 0.0, out = 0.0;
        const auto& source = loop();
        for (int b = 0; b < static_cast<int> (4.0 * rate / blockSize); ++b)
        {
            const int start = position;
            processNext (inputGain);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const double x = inputGain * source.getSample (c, start + i), y = buffer.getSample (c, i);
                    in += x * x;
                    out += y * y;
                }
        }
        return 10.0 * std::log10 (out / in);
    }

    // Gain reduction: the gain a quiet copy of the loop gets (any automatic makeup) less the gain
    // the loop itself gets.
    double reductionDb() { return gainDb (0.001f) - gainDb (1.0f); }

    // The threshold between lowest and highest at which the reduction is targetReductionDb.
    double calibrate (double lowest, double highest)
    {
        double low = lowest, high = highest;
        for (int step = 0; step < 14; ++step)
        {
            const double middle = 0.5 * (low + high);
            set ("Threshold", middle);
            (reductionDb() > targetReductionDb ? low : high) = middle;
        }
        set ("Threshold", 0.5 * (low + high));
        return 0.5 * (low + high);
    }
};

// The built plug-in through JUCE's hosting.
struct HostedPlugin : Contender
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
    std::map<juce::AudioProcessorParameter*, float> kept;

    juce::AudioProcessorParameter* parameter (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (128) == name)
                return p;
        return nullptr;
    }

    bool set (const juce::String& name, double value) override
    {
        auto* p = parameter (name);
        if (p == nullptr)
            return false;
        p->setValue (p->getValueForText (juce::String (value)));
        kept[p] = p->getValue();
        return true;
    }

    void prepare() override
    {
        instance->releaseResources();
        instance->prepareToPlay (rate, blockSize);
        instance->setRateAndBufferSizeDetails (rate, blockSize);
        // JUCE's LV2 hosting makes a new plug-in instance on every prepare, and values set on the
        // old one before it ran do not reach the new one: they are set again, as a host's own
        // controls would send them.
        for (const auto& [parameter, value] : kept)
            parameter->setValue (value);
        buffer.setSize (std::max (2, std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels())), blockSize);
    }

    void process() override
    {
        midi.clear();
        instance->processBlock (buffer, midi);
    }
};

// darc through lilv: every control port connected to a value of its own, audio in place.
struct LilvHosted : Contender
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::map<std::string, uint32_t> controlIndex; // by port name

    explicit LilvHosted (const char* uri)
    {
        lilv_world_load_all (world);
        LilvNode* node = lilv_new_uri (world, uri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
        lilv_node_free (node);
        if (plugin == nullptr)
            return;
        const uint32_t ports = lilv_plugin_get_num_ports (plugin);
        controls.assign (ports, 0.0f);
        std::vector<float> minimum (ports), maximum (ports), defaults (ports);
        lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
        LilvNode* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            if (! lilv_port_is_a (plugin, port, controlClass))
                continue;
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            LilvNode* name = lilv_port_get_name (plugin, port);
            controlIndex[lilv_node_as_string (name)] = i;
            lilv_node_free (name);
        }
        lilv_node_free (controlClass);
    }

    ~LilvHosted() override
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool valid() const { return plugin != nullptr; }

    bool set (const juce::String& name, double value) override
    {
        const auto it = controlIndex.find (name.toStdString());
        if (it == controlIndex.end())
            return false;
        controls[it->second] = static_cast<float> (value);
        return true;
    }

    void prepare() override
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        const LV2_Feature* features[] = { nullptr };
        instance = lilv_plugin_instantiate (plugin, rate, features);
        if (instance == nullptr)
            return;
        LilvNode* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
        LilvNode* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
        int audioIn = 0, audioOut = 0;
        for (uint32_t i = 0; i < controls.size(); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                const bool isInput = lilv_port_is_a (plugin, port, inputClass);
                lilv_instance_connect_port (instance, i, buffer.getWritePointer (std::min (isInput ? audioIn++ : audioOut++, 1)));
            }
            else
            {
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (inputClass);
        lilv_instance_activate (instance);
    }

    void process() override { lilv_instance_run (instance, blockSize); }
};

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, identifier);
    if (descriptions.isEmpty())
    {
        std::fprintf (stderr, "not found: %s\n", identifier.toRawUTF8());
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], rate, blockSize, error);
    if (instance == nullptr)
        std::fprintf (stderr, "could not load %s: %s\n", identifier.toRawUTF8(), error.toRawUTF8());
    return instance;
}

std::map<std::string, std::unique_ptr<Contender>> contenders;

void run (benchmark::State& state, Contender& contender)
{
    contender.restart();
    for (int b = 0; b < 200; ++b) // past the ramps and the detector's settling
        contender.processNext();
    for (auto _ : state)
    {
        contender.processNext();
        benchmark::DoNotOptimize (contender.buffer.getReadPointer (0));
    }
    state.counters["ns/stereo sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Keeps the median of every case's repetitions for the closing table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
            {
                auto it = r.counters.find ("ns/stereo sample");
                if (it != r.counters.end())
                    medians[r.run_name.function_name] = it->second.value;
            }
        ConsoleReporter::ReportRuns (runs);
    }
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (juce::File (KL24_LV2_BUNDLE).getParentDirectory().getFullPathName()), false, false);

    auto add = [] (const std::string& name, std::unique_ptr<juce::AudioPluginInstance> instance) {
        if (instance == nullptr)
            return false;
        auto contender = std::make_unique<HostedPlugin>();
        contender->instance = std::move (instance);
        auto layout = contender->instance->getBusesLayout();
        for (auto& bus : layout.inputBuses)
            bus = juce::AudioChannelSet::stereo();
        for (auto& bus : layout.outputBuses)
            bus = juce::AudioChannelSet::stereo();
        if (layout.inputBuses.size() > 1)
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled(); // no sidechain bus
        contender->instance->setBusesLayout (layout);
        contenders[name] = std::move (contender);
        return true;
    };
    auto darcPlugin = std::make_unique<LilvHosted> (darcUri);
    if (! darcPlugin->valid())
    {
        std::fprintf (stderr, "x42-plugins' darc is needed: apt-get install x42-plugins\n");
        return 1;
    }
    contenders["x42 darc"] = std::move (darcPlugin);
    const char* ours[] = { "KL-24 LV2 compressing", "KL-24 VST3 compressing", "KL-24 LV2 coloured", "KL-24 VST3 coloured" };
    for (const char* name : ours)
    {
        const bool isLv2 = juce::String (name).contains ("LV2");
        if (! add (name, isLv2 ? load (lv2, KL24_LV2_URI) : load (vst3, KL24_VST3_BUNDLE)))
            return 1;
    }

    // darc: ratio at the middle of its range, attack and release near ours (10 ms and 100 ms).
    auto& darc = *contenders["x42 darc"];
    darc.set ("Ratio", 0.5);
    darc.set ("Attack Time", 0.01);
    darc.set ("Release Time", 0.1);
    const double darcThreshold = darc.calibrate (-50.0, -10.0);
    const double ourThreshold = contenders["KL-24 VST3 compressing"]->calibrate (-60.0, 0.0);
    for (const char* name : ours)
    {
        auto& c = *contenders[name];
        c.set ("Threshold", ourThreshold);
        if (juce::String (name).contains ("coloured"))
        {
            c.set ("Drive", 100.0);
            c.set ("Warmth", 50.0);
            c.set ("Air", 50.0);
            auto& hosted = static_cast<HostedPlugin&> (c);
            hosted.parameter ("Drive Comp")->setValue (1.0f);
            hosted.kept[hosted.parameter ("Drive Comp")] = 1.0f;
        }
    }
    std::printf ("thresholds for about %.0f dB of reduction: darc %.2f dB, KL-24 %.2f dB\n", targetReductionDb, darcThreshold,
                 ourThreshold);
    for (const auto& [name, c] : contenders)
        std::printf ("  %-24s reduces the loop by %.2f dB\n", name.c_str(), c->reductionDb());
    // The plug-ins read KL24_KERNELS too: a colour kernel set other than the processor's best.
    const char* kernels = std::getenv ("KL24_KERNELS");
    std::printf ("KL24_KERNELS=%s (unset or a set this processor lacks: its best set)\n", kernels != nullptr ? kernels : "");

    for (auto& [name, c] : contenders)
        benchmark::RegisterBenchmark (name.c_str(), [&contender = *c] (benchmark::State& s) { run (s, contender); });

    // Interleaved repetitions unless the command line says otherwise.
    std::vector<char*> arguments (argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9", interleave = "--benchmark_enable_random_interleaving=true",
                minTime = "--benchmark_min_time=0.3";
    if (argc == 1)
        arguments.insert (arguments.end(), { repetitions.data(), interleave.data(), minTime.data() });
    int count = static_cast<int> (arguments.size());
    benchmark::Initialize (&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto peer = reporter.medians.find ("x42 darc");
    if (peer != reporter.medians.end())
    {
        std::printf ("\nmedian ns per stereo sample and ratio to x42 darc:\n");
        for (const auto& [name, ns] : reporter.medians)
            std::printf ("  %-24s %8.2f ns  %5.2fx\n", name.c_str(), ns * 1e9, ns / peer->second);
    }
    contenders.clear();
    return 0;
}
