// Runs the built kl24-render as a user would, on files made here.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // The tool looks for user presets under the home folder: keep it away from the real one.
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }
    void TearDown() override { folder.deleteRecursively(); }

    ToolRun run (juce::StringArray arguments)
    {
        arguments.insert (0, KL24_RENDER_TOOL);
        juce::ChildProcess process;
        ToolRun result;
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        result.exitCode = static_cast<int> (process.getExitCode());
        return result;
    }

    juce::File writeWav (const juce::String& name, double sampleRate, int channels, int length, bool floatingPoint = true)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, 0.1f * std::sin (0.05f * (float) i + (float) c));
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned) channels, floatingPoint ? 32 : 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return file;
    }

    static std::unique_ptr<juce::AudioFormatReader> read (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kl24-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

TEST_F (RenderTool, QuietFilesComeBackUnchangedAndAligned)
{
    const auto input = writeWav ("in.wav", 44100.0, 2, 10000);
    const auto output = folder.getChildFile ("out.wav");
    const auto result = run ({ input.getFullPathName(), "-o", output.getFullPathName(), "--block", "333" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("latency 32 samples")) << result.output;

    auto original = read (input);
    auto rendered = read (output);
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rendered->sampleRate, 44100.0);
    EXPECT_EQ (rendered->numChannels, 2u);
    EXPECT_EQ (rendered->bitsPerSample, 32u);
    EXPECT_TRUE (rendered->usesFloatingPointData);
    ASSERT_EQ (rendered->lengthInSamples, original->lengthInSamples);

    juce::AudioBuffer<float> a (2, 10000), b (2, 10000);
    original->read (&a, 0, 10000, 0, true, true);
    rendered->read (&b, 0, 10000, 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << ", " << i;
}

TEST_F (RenderTool, SettingsAreReadAsTypedAndCompress)
{
    const auto input = writeWav ("in.wav", 48000.0, 1, 48000);
    const auto output = folder.getChildFile ("out.wav");
    const auto plot = folder.getChildFile ("gr.png");
    const auto result = run ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-40 dB",
                               "--set", "ratio=8:1", "--set", "makeup=0", "--set", "sidechainSource=Internal",
                               "--set", "safetyClip=on", "--gr-plot", plot.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("gain reduction   max")) << result.output;
    EXPECT_FALSE (result.output.contains ("max  0.00 dB")) << result.output;
    EXPECT_TRUE (plot.existsAsFile());
    EXPECT_NE (juce::ImageFileFormat::loadFrom (plot).getWidth(), 0);
}

TEST_F (RenderTool, RendersTheGeneratedLoopWithoutAnInput)
{
    const auto result = run ({ "--seconds", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("generated loop")) << result.output;
    EXPECT_TRUE (result.output.contains ("input    peak")) << result.output;
}

TEST_F (RenderTool, PresetsAndSavedStatesRenderTheSameSound)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 24000);
    const auto viaPreset = folder.getChildFile ("preset.wav");
    const auto viaState = folder.getChildFile ("state.wav");
    const auto state = folder.getChildFile ("session.state");

    auto result = run ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("factory  Drums/Bus Glue")) << result.output;

    result = run ({ input.getFullPathName(), "--preset", "Bus Glue", "--set", "threshold=-30", "--save-state",
                    state.getFullPathName(), "-o", viaPreset.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    result = run ({ input.getFullPathName(), "--state", state.getFullPathName(), "-o", viaState.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (viaPreset.hasIdenticalContentTo (viaState));
    EXPECT_FALSE (viaPreset.hasIdenticalContentTo (input));

    result = run ({ input.getFullPathName(), "--preset", "Drums/Bus Glue" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
}

TEST_F (RenderTool, BadInputEndsWithOneMessageAndWritesNothing)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    const auto key44 = writeWav ("key.wav", 44100.0, 1, 4800);
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio"));
    const auto inputBefore = input.loadFileAsString();
    const auto output = folder.getChildFile ("out.wav");
    const auto out = output.getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        { { folder.getChildFile ("missing.wav").getFullPathName(), "-o", out }, "does not exist" },
        { { text.getFullPathName(), "-o", out }, "is not an audio file" },
        { { input.getFullPathName(), "-s", key44.getFullPathName(), "-o", out }, "44100 Hz but the input is at 48000 Hz" },
        { { input.getFullPathName(), "--set", "loudness=3", "-o", out }, "Unknown parameter \"loudness\"" },
        { { input.getFullPathName(), "--set", "ratio=lots", "-o", out }, "Cannot read \"lots\" as a value of ratio" },
        { { input.getFullPathName(), "-o", input.getFullPathName() }, "would overwrite an input file" },
        { { input.getFullPathName(), "--block", "0", "-o", out }, "block size" },
        { { input.getFullPathName(), "--frobnicate", "-o", out }, "Unknown option --frobnicate" },
        { { input.getFullPathName(), "--preset", "No Such Preset", "-o", out }, "No preset named" },
        { { input.getFullPathName(), "--state", text.getFullPathName(), "-o", out }, "state" },
        { { input.getFullPathName(), "--preset-file", text.getFullPathName(), "-o", out }, "preset" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = run (c.arguments);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_TRUE (result.output.startsWith ("kl24-render: ")) << result.output;
        EXPECT_FALSE (output.exists());
        EXPECT_EQ (input.loadFileAsString(), inputBefore) << "the input is never touched";
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp*").size(), 0) << "no temporary left behind";
    }
}
} // namespace
