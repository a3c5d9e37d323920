// Loads the built VST3 and LV2 through JUCE's own hosting, as a host application does.
#include "HostPresets.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
enum class Format
{
    vst3,
    lv2
};

// Any value other than vst3 reads as "LV2". The result is also the gtest instance suffix, so it
// must stay a valid test-name identifier.
std::string name (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

// Fixture run once per format: SetUp creates a fresh hosted instance at 48 kHz with a 4096-sample
// maximum block before every test, so no test sees another's parameter or layout changes. A fatal
// assertion in SetUp stops the test before its body runs.
class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        // KL24_VST3_BUNDLE and LV2_PATH in the environment point at an installed copy instead of the build's.
        if (GetParam() == Format::vst3)
        {
            // The second argument is the fallback used when the variable is unset.
            const auto bundle = juce::SystemStats::getEnvironmentVariable ("KL24_VST3_BUNDLE", KL24_VST3_BUNDLE);
            auto format = std::make_unique<juce::VST3PluginFormat>();
            // Fills descriptions with every plug-in type found at the bundle path; the format
            // object is then handed to the manager, which owns it from release() on.
            format->findAllTypesForFile (descriptions, bundle);
            manager.addFormat (format.release());
            ASSERT_EQ (descriptions.size(), 1) << "the bundle " << bundle << " holds one plug-in";
            // The description must name the same path that was scanned, so the instance under test
            // is the bundle at that path.
            EXPECT_EQ (descriptions[0]->fileOrIdentifier, bundle);
        }
        else
        {
            // LV2 discovery searches folders rather than taking a bundle path, so the fallback is
            // the folder that holds the built bundle.
            const auto folder = juce::SystemStats::getEnvironmentVariable (
                "LV2_PATH", juce::File (KL24_LV2_BUNDLE).getParentDirectory().getFullPathName());
            auto format = std::make_unique<juce::LV2PluginFormat>();
            // Scanning the folder first lets the format resolve the plug-in by its URI on the next
            // line.
            format->searchPathsForPlugins (juce::FileSearchPath (folder), false, false);
            format->findAllTypesForFile (descriptions, KL24_LV2_URI);
            manager.addFormat (format.release());
        }
        // Also covers the LV2 branch, which has no count check of its own.
        ASSERT_EQ (descriptions.size(), 1) << "the bundle holds one plug-in";

        juce::String error;
        // Creates the instance synchronously; on failure the pointer stays null and error holds
        // the host's reason.
        plugin = manager.createPluginInstance (*descriptions[0], 48000.0, 4096, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        // Destroys the instance explicitly before the fixture's own members are torn down.
        plugin.reset();
    }

    // Starts from the instance's current layout so any other buses keep their sets, then gives
    // main input and output the same set. The second input bus, the sidechain, is set only when
    // the plug-in exposes one.
    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet main, juce::AudioChannelSet sidechain) const
    {
        auto l = plugin->getBusesLayout();
        l.getChannelSet (true, 0) = main;
        l.getChannelSet (false, 0) = main;
        if (l.inputBuses.size() > 1)
            l.getChannelSet (true, 1) = sidechain;
        return l;
    }

    // Runs blocks of the given sizes with a 0.1 impulse at the start and checks that it comes
    // out unchanged 32 samples later on every main channel, with nothing else in the output.
    void expectImpulseThrough (std::initializer_list<int> blockSizes)
    {
        // Prepared for 4096 so that every block size passed in, up to 4096, fits the prepared
        // maximum.
        plugin->prepareToPlay (48000.0, 4096);
        const int mainChannels = plugin->getMainBusNumInputChannels();
        // One buffer carries input and output, so it needs the larger channel count over all
        // buses. Sidechain channels beyond the main ones stay zero.
        const int totalChannels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());

        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE ("block size " + std::to_string (blockSize));
            // Clears the plug-in's internal state so each block size starts from silence and the
            // impulse is the only signal.
            plugin->reset();
            int position = 0;
            bool seen = false;
            // Runs enough blocks to pass sample 32. A size of 1 runs 67 blocks (67 samples), 17
            // runs 3 + 3 = 6 blocks (102 samples), and 4096 runs 3 blocks.
            for (int block = 0; block < 3 + 64 / blockSize; ++block)
            {
                juce::AudioBuffer<float> buffer (totalChannels, blockSize);
                buffer.clear();
                if (block == 0)
                    for (int c = 0; c < mainChannels; ++c)
                        buffer.setSample (c, 0, 0.1f);
                juce::MidiBuffer midi;
                plugin->processBlock (buffer, midi);

                for (int c = 0; c < mainChannels; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        // position + i is the absolute sample index across blocks; only index 32
                        // may carry the impulse.
                        const float expected = position + i == 32 ? 0.1f : 0.0f;
                        // A fatal assertion inside a void helper returns from the helper, so block
                        // sizes after the first mismatch are not run.
                        ASSERT_FLOAT_EQ (buffer.getSample (c, i), expected) << "sample " << position + i;
                        // Records that index 32 was actually checked for this block size.
                        seen = seen || (position + i == 32);
                    }
                position += blockSize;
            }
            EXPECT_TRUE (seen);
        }
        // Pairs with the prepareToPlay at the top.
        plugin->releaseResources();
    }

    // Declared first, so it is constructed before and destroyed after every other member, keeping
    // JUCE initialised for their whole lifetime.
    juce::ScopedJuceInitialiser_GUI juce;
    // After SetUp this holds exactly one description, which every test reads at index 0.
    juce::OwnedArray<juce::PluginDescription> descriptions;
    juce::AudioPluginFormatManager manager;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedPlugin, PublishesItsIdentityAndTwentyThreeParameters)
{
    EXPECT_EQ (plugin->getName(), "KL-24 Studio Compressor");
    // Manufacturer and instrument flag come from the scanned description, not from the instance.
    EXPECT_EQ (descriptions[0]->manufacturerName, "Tolvane Audio");
    EXPECT_FALSE (descriptions[0]->isInstrument);

    const auto& params = plugin->getParameters();

    // The 23 names in the processor's order. The count 23 is repeated below and must match this
    // array.
    const char* names[] = { "Threshold", "Ratio",         "Attack",     "Release",           "Knee",
                            "Makeup",    "SC HPF",        "Bypass",     "Drive",             "Contour",
                            "Air",       "SC Gain",       "Sidechain Source", "Warmth",      "Output",
                            "Adaptive Recovery", "Input Trim", "Mix",   "Stereo Link",       "Safety Clip",
                            "Smooth Peak", "Drive Comp",  "SC HPF Slope" };
    juce::StringArray published;
    for (auto* p : params)
        published.add (p->getName (64));
    juce::StringArray expectedNames (names, 23);
    if (GetParam() == Format::lv2)
    {
        // JUCE's LV2 hosting puts a bypass of its own (the bundle's `enabled` port) first and
        // lists the plug-in's parameters in URI order, since RDF keeps no order.
        ASSERT_FALSE (published.isEmpty());
        // Drops the host's own bypass. Both lists are then sorted the same way so the comparison
        // ignores order.
        published.remove (0);
        published.sort (false);
        expectedNames.sort (false);
    }
    // Checking the count first gives a clearer failure, and the joined list shows what the host
    // actually exposed.
    ASSERT_EQ (published.size(), 23) << published.joinIntoString (", ");
    EXPECT_EQ (published, expectedNames) << published.joinIntoString (", ");

    // Value text crosses the VST3 boundary as the user reads it (LV2 carries numbers only).
    if (GetParam() == Format::lv2)
        return;
    // Falls back to the first parameter when no name matches, so a missing name fails on its value
    // text rather than dereferencing nothing.
    const auto find = [&params] (const char* wanted)
    {
        for (auto* p : params)
            if (p->getName (64) == wanted)
                return p;
        return params[0];
    };
    auto* threshold = find ("Threshold");
    // The test expects 0.7 normalised to read as -18.0 dB.
    threshold->setValue (0.7f);
    EXPECT_EQ (threshold->getCurrentValueAsText(), "-18.0 dB");
    auto* ratio = find ("Ratio");
    // Round trip: the plug-in parses "8:1" into a normalised value, then formats it back with one
    // decimal.
    ratio->setValue (ratio->getValueForText ("8:1"));
    EXPECT_EQ (ratio->getCurrentValueAsText(), "8.0:1");
}

TEST_P (HostedPlugin, ReportsThirtyTwoSamplesOfLatency)
{
    // Prepared with a 512-sample block so latency is read from a prepared instance.
    plugin->prepareToPlay (48000.0, 512);
    if (GetParam() == Format::lv2)
    {
        // JUCE's LV2 hosting learns the latency from the plug-in's port after a block.
        juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }
    // 32 is the same delay that expectImpulseThrough expects at the output.
    EXPECT_EQ (plugin->getLatencySamples(), 32);
}

TEST_P (HostedPlugin, AcceptsItsLayoutsAndRefusesOthers)
{
    using Set = juce::AudioChannelSet;
    // Two input buses (main and sidechain) and one output bus.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);

    if (GetParam() == Format::vst3)
    {
        // All six combinations of mono or stereo mains with a disabled, mono or stereo sidechain.
        for (auto main : { Set::mono(), Set::stereo() })
            for (auto sidechain : { Set::disabled(), Set::mono(), Set::stereo() })
                EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (main, sidechain)))
                    << main.getDescription() << " / " << sidechain.getDescription();
    }
    else
    {
        // An LV2 bundle declares fixed ports: stereo mains and a stereo (optional) sidechain.
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    }

    // layout() gives input and output the same set, so the output is changed afterwards to build
    // stereo-in, mono-out.
    auto monoOut = layout (Set::stereo(), Set::disabled());
    monoOut.getChannelSet (false, 0) = Set::mono();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (monoOut));
    // A 5.1 main bus must be refused.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::disabled())));
}

TEST_P (HostedPlugin, ProcessesAnyBlockSizeWithTheSidechainLeftOut)
{
    ASSERT_TRUE (plugin->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled())));
    // Sizes 1, 17 (not a power of two), 512, and 4096, which is the prepared maximum.
    expectImpulseThrough ({ 1, 17, 512, 4096 });
}

TEST_P (HostedPlugin, ProcessesAnyBlockSizeWithTheSidechainConnected)
{
    ASSERT_TRUE (plugin->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    expectImpulseThrough ({ 1, 17, 512, 4096 });
}

TEST_P (HostedPlugin, ProcessesMono)
{
    // setBusesLayout returns false when the hosting cannot change the declared ports; the test is
    // then skipped, not failed.
    if (! plugin->setBusesLayout (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled())))
        GTEST_SKIP() << name (GetParam()) << " hosting keeps the bundle's declared stereo ports";
    expectImpulseThrough ({ 1, 512 });
}

// The factory .vstpreset files as a VST3 host applies them: the component state of each file is
// handed to the plug-in, which loads it as its editor loads that preset.
class Vst3FactoryPresets : public HostedPlugin
{
protected:
    // Normalised values in the instance's parameter order, so two calls compare element by
    // element.
    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* p : plugin->getParameters())
            result.push_back (p->getValue());
        return result;
    }

    // Applies a .vstpreset as a VST3 host does: through the hosted instance's VST3 extensions.
    bool applyPreset (const juce::MemoryBlock& bytes)
    {
        // getExtensions calls visitVST3Client only for a VST3-hosted instance, so applied stays
        // false for any other format.
        struct Visitor : juce::ExtensionsVisitor
        {
            // applied records whether the plug-in accepted the preset data.
            void visitVST3Client (const VST3Client& client) override { applied = client.setPreset (bytes); }
            // Refers to the caller's block; the visitor lives only inside applyPreset, within that
            // block's lifetime.
            const juce::MemoryBlock& bytes;
            bool applied = false;
            explicit Visitor (const juce::MemoryBlock& b) : bytes (b) {}
        } visitor { bytes };
        plugin->getExtensions (visitor);
        return visitor.applied;
    }

    // Reads the whole file into memory in one go.
    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    // About a second of bursts at several levels through a prepared processor, in blocks of 512.
    static juce::AudioBuffer<float> render (juce::AudioProcessor& processor)
    {
        processor.prepareToPlay (48000.0, 512);
        // 94 blocks of 512 make 48128 samples, just over one second at 48 kHz.
        juce::AudioBuffer<float> result (2, 94 * 512);
        for (int start = 0; start < result.getNumSamples(); start += 512)
        {
            // At least two channels so both test tones fit; when the instance has more input
            // channels, the extra ones stay zero.
            juce::AudioBuffer<float> block (std::max (2, processor.getTotalNumInputChannels()), 512);
            block.clear();
            for (int i = 0; i < 512; ++i)
            {
                const double t = (start + i) / 48000.0;
                // Each burst starts at 1 and decays as exp(-30 * (t mod 0.25)), restarting every
                // quarter second. Its level steps down by quarter: 1, 0.825, 0.65, 0.475, then 0.3
                // for the few samples past one second.
                const double burst = std::exp (-30.0 * std::fmod (t, 0.25)) * (1.0 - 0.7 * std::floor (t * 4) / 4);
                // Left carries a 150 Hz tone at the burst level and right a 1900 Hz tone at 0.7 of
                // it.
                block.setSample (0, i, static_cast<float> (burst * std::sin (2 * juce::MathConstants<double>::pi * 150 * t)));
                block.setSample (1, i, static_cast<float> (0.7 * burst * std::sin (2 * juce::MathConstants<double>::pi * 1900 * t)));
            }
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
            // Only the two main channels are kept in the result.
            for (int c = 0; c < 2; ++c)
                result.copyFrom (c, start, block, c, 0, 512);
        }
        processor.releaseResources();
        return result;
    }

    // KL24_VST3_PRESETS in the environment points at installed presets instead of the build's.
    const juce::File folder { juce::SystemStats::getEnvironmentVariable ("KL24_VST3_PRESETS", KL24_VST3_PRESETS) };
};

TEST_P (Vst3FactoryPresets, EachFileSetsTheParametersAndSoundOfItsPreset)
{
    // Stereo mains with no sidechain, as both renders below assume.
    ASSERT_TRUE (plugin->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled())));
    const auto& factory = KL24Processor::factoryPresets();
    // Directly in the plug-in's folder: hosts do not look into sub-folders.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset").size(), factory.size());

    // Largest absolute sample difference over every preset and channel.
    float worst = 0.0f;
    for (const auto& preset : factory)
    {
        SCOPED_TRACE ((preset.category + "/" + preset.name).toStdString());
        const auto file = folder.getChildFile (kl24::hostpresets::vstPresetPath (preset));
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        ASSERT_TRUE (applyPreset (bytesOf (file)));

        // An in-process processor loaded with the same preset, used as the expected result for
        // both parameters and sound.
        KL24Processor reference;
        juce::String error;
        ASSERT_TRUE (reference.loadPreset (preset, error, nullptr)) << error;
        const auto& expected = reference.getParameters();
        for (auto* p : plugin->getParameters())
            EXPECT_NEAR (p->getValue(), expected[p->getParameterIndex()]->getValue(), 1.0e-6f) << p->getName (64);

        const auto hosted = render (*plugin);
        const auto inProcess = render (reference);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < hosted.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (hosted.getSample (c, i) - inProcess.getSample (c, i)));
    }
    // Hosted and in-process output must be bit-identical.
    EXPECT_EQ (worst, 0.0f);
}

TEST_P (Vst3FactoryPresets, DamagedOrForeignFilesChangeNothing)
{
    const auto& factory = KL24Processor::factoryPresets();
    // Indexing 4 assumes the factory list holds at least five presets.
    const auto good = bytesOf (folder.getChildFile (kl24::hostpresets::vstPresetPath (factory[4])));
    ASSERT_TRUE (applyPreset (good));
    // Values after a good preset, which every rejected file below must leave untouched.
    const auto before = values();

    auto foreign = good;
    // In a .vstpreset file the 32-character class ID follows the 4-byte magic and 4-byte version
    // at offset 8. Overwriting it makes the file claim to belong to another plug-in.
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    // The first half of a valid file, cut mid-data.
    const juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    EXPECT_FALSE (applyPreset (foreign)) << "another plug-in's preset";
    EXPECT_FALSE (applyPreset (truncated));
    EXPECT_EQ (values(), before);

    // A well-formed file around preset text that does not load: the plug-in refuses the text.
    const juce::String classId (static_cast<const char*> (good.getData()) + 8, 32);
    // Three texts follow: a non-numeric parameter value, an unknown schema version, and a foreign
    // root element.
    for (const juce::String& text : { factory[0].embeddedXml.replace ("value=\"-24.0\"", "value=\"loud\""),
                                     factory[0].embeddedXml.replace ("schemaVersion=\"9\"", "schemaVersion=\"99\""),
                                     juce::String ("<?xml version=\"1.0\"?><OtherPluginState/>") })
    {
        // Proves the replace matched, so the text really differs from the good preset.
        ASSERT_NE (text, factory[0].embeddedXml);
        // Whether the call reports success is ignored; what matters is that no parameter changes.
        applyPreset (kl24::hostpresets::vstPreset (text, classId));
        EXPECT_EQ (values(), before);
    }
}

// Presets are a VST3 feature, so this suite runs for VST3 only.
INSTANTIATE_TEST_SUITE_P (Vst3, Vst3FactoryPresets, ::testing::Values (Format::vst3), [] (const auto& p) { return name (p.param); });

// Every HostedPlugin test runs once per format, named VST3 and LV2.
INSTANTIATE_TEST_SUITE_P (Formats,
                          HostedPlugin,
                          ::testing::Values (Format::vst3, Format::lv2),
                          [] (const ::testing::TestParamInfo<Format>& p) { return name (p.param); });
} // namespace
