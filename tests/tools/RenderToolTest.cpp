// Runs the built kl24-render as a user would, on files made here.
#include "GainPlot.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

    juce::File writeWav (const juce::String& name, double sampleRate, int channels, int length, bool floatingPoint = true,
                         float level = 0.1f)
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile(); // a FileOutputStream appends
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, level * std::sin (0.05f * (float) i + (float) c));
        std::unique_ptr<juce::AudioFormat> format;
        if (file.hasFileExtension ("aiff"))
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned) channels, floatingPoint ? 32 : 16, {}, 0));
        if (writer == nullptr)
        {
            ADD_FAILURE() << "cannot write " << name;
            return file;
        }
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

// A value the plug-in cannot take is refused like an unreadable one, never brought into range.
TEST_F (RenderTool, ValuesOutsideTheirRangeAreRefusedByNameValueAndRange)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    const auto output = folder.getChildFile ("out.wav");
    struct Case
    {
        const char* setting;
        const char* message;
    };
    const Case cases[] = {
        { "threshold=-999", "The value -999 for threshold is outside its range, from -60.0 dB to 0.0 dB." },
        { "threshold=1 dB", "The value 1 dB for threshold is outside its range, from -60.0 dB to 0.0 dB." },
        { "ratio=0.5", "The value 0.5 for ratio is outside its range, from 1.00:1 to 20.0:1." },
        { "mix=150", "The value 150 for mix is outside its range, from 0.0 % to 100.0 %." },
        { "mix=-1%", "The value -1% for mix is outside its range" },
        { "attack=0", "The value 0 for attack is outside its range, from 0.10 ms to 100.0 ms." },
        { "release=5 s", "Cannot read \"5 s\" as a value of release (from 10 ms to 2000 ms)." },
        { "link=101", "The value 101 for link is outside its range, from 0.0 % to 100.0 %." },
        { "ratio=banana", "Cannot read \"banana\" as a value of ratio" },
        { "threshold=nan", "Cannot read \"nan\" as a value of threshold" },
        { "sidechainSource=2", "Cannot read \"2\" as a value of sidechainSource (Internal, External)." },
        { "safetyClip=maybe", "Cannot read \"maybe\" as on or off for safetyClip." },
        { "loudness=3", "Unknown parameter \"loudness\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        const auto result = run ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", c.setting });
        EXPECT_EQ (result.exitCode, 2) << result.output;
        EXPECT_TRUE (result.output.startsWith ("kl24-render: ")) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (output.exists());
    }
}

TEST_F (RenderTool, TheReportListsEverySettingThatDiffersFromTheDefaultAsThePlugInShowsIt)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    struct Case
    {
        juce::StringArray arguments;
        const char* settings;
        const char* note;
    };
    const Case cases[] = {
        { {}, "settings all at their defaults", nullptr },
        { { "--set", "threshold=-18.5", "--set", "ratio=4:1", "--set", "safetyClip=on" }, "settings threshold -18.5 dB, safetyClip On", nullptr },
        { { "--set", "mix=50%" }, "settings mix 50.0 %", nullptr },
        { { "--set", "mix=50" }, "settings mix 50.0 %", nullptr },
        { { "--set", "mix=0.5" }, "settings mix 0.5 %", "mix=0.5 is read as 0.5 % (percent, not a fraction); write mix=50 for 50 %." },
        { { "--preset", "Drums/Bus Glue", "--set", "drive=60" },
          "settings threshold -20.0 dB, ratio 2.0:1, attack 30.0 ms, release 200 ms, makeup 2.0 dB, sidechainHPF 60 Hz, drive 60.0 %, "
          "contour Smooth 30 %, air 10.0 %, warmth 20.0 %, adaptiveRecovery On",
          nullptr },
        { { "--set", "sidechainSlope=12 dB/oct", "--set", "contour=tight 20" }, "settings contour Tight 20 %, sidechainSlope 12 dB/oct", nullptr },
        { { "--preset-file", folder.getChildFile ("Loud.kl24preset").getFullPathName() },
          "settings threshold -60.0 dB, ratio 20.0:1, attack 30.0 ms, release 200 ms, makeup 2.0 dB, sidechainHPF 60 Hz, drive 15.0 %, "
          "contour Smooth 30 %, air 10.0 %, warmth 20.0 %, adaptiveRecovery On",
          "The preset holds 2 values outside the parameter's range, brought to the nearest end of it" },
    };
    // Bus Glue with a threshold and a ratio beyond their ranges, as a hand-edited file may have them.
    ASSERT_TRUE (folder.getChildFile ("Loud.kl24preset").replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<KL24State schemaVersion="9" category="User" name="Loud">
  <PARAM id="threshold" value="-80.0"/>
  <PARAM id="ratio" value="50.0"/>
  <PARAM id="attack" value="30.0"/>
  <PARAM id="release" value="200.0"/>
  <PARAM id="knee" value="6.0"/>
  <PARAM id="makeup" value="2.0"/>
  <PARAM id="sidechainHPF" value="60.0"/>
  <PARAM id="drive" value="15.0"/>
  <PARAM id="contour" value="30.0"/>
  <PARAM id="air" value="10.0"/>
  <PARAM id="sidechainGain" value="0.0"/>
  <PARAM id="sidechainSource" value="0.0"/>
  <PARAM id="warmth" value="20.0"/>
  <PARAM id="output" value="0.0"/>
  <PARAM id="adaptiveRecovery" value="1.0"/>
  <PARAM id="inputTrim" value="0.0"/>
  <PARAM id="mix" value="100.0"/>
  <PARAM id="link" value="100.0"/>
  <PARAM id="smoothPeak" value="1.0"/>
  <PARAM id="driveComp" value="1.0"/>
</KL24State>
)"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        auto arguments = c.arguments;
        arguments.insert (0, input.getFullPathName());
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (juce::String (c.settings) + "\n")) << result.output;
        if (c.note != nullptr)
            EXPECT_TRUE (result.output.contains (juce::String ("kl24-render: note: ") + c.note)) << result.output;
        else
            EXPECT_FALSE (result.output.contains ("note:")) << result.output;
    }

    // "50%" and "50" are one value.
    const auto withSign = folder.getChildFile ("sign.wav"), without = folder.getChildFile ("plain.wav");
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", withSign.getFullPathName(), "--set", "mix=50%", "--set", "threshold=-30" }).exitCode, 0);
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", without.getFullPathName(), "--set", "mix=50", "--set", "threshold=-30" }).exitCode, 0);
    EXPECT_TRUE (withSign.hasIdenticalContentTo (without));
}

// A header that promises more than the file holds, as a cut-off download or a full disk leaves it.
class DamagedFiles : public RenderTool
{
protected:
    // The first sample's byte offset, found by the chunk's tag: after "data" and its size in a WAV,
    // after "SSND", its size, offset and block size in an AIFF.
    static juce::int64 sampleStart (const juce::MemoryBlock& bytes, bool aiff)
    {
        const juce::String tag = aiff ? "SSND" : "data";
        const auto* data = static_cast<const char*> (bytes.getData());
        for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, tag.toRawUTF8(), 4) == 0)
                return static_cast<juce::int64> (i) + (aiff ? 16 : 8);
        return -1;
    }

    // Keeps the header and `keptBytes` of sample data.
    juce::File cutOff (const juce::File& whole, const juce::String& name, juce::int64 keptBytes)
    {
        juce::MemoryBlock bytes;
        whole.loadFileAsData (bytes);
        const auto start = sampleStart (bytes, whole.hasFileExtension ("aiff"));
        EXPECT_GT (start, 0);
        const auto cut = folder.getChildFile (name);
        cut.replaceWithData (bytes.getData(), static_cast<size_t> (start + keptBytes));
        return cut;
    }
};

TEST_F (DamagedFiles, ACutOffFileIsRenderedToItsRealEndWithAWarning)
{
    // 30 s announced, 4800 frames (0.1 s) present; a half frame at the end is no frame.
    struct Case
    {
        const char* extension;
        int bitsPerSample;
        int extraBytes;
    };
    const Case cases[] = { { "wav", 16, 0 }, { "wav", 32, 3 }, { "aiff", 16, 1 } };
    const double rate = 48000.0;
    const int announced = 30 * 48000;
    const int present = 4800;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + ", " + juce::String (c.bitsPerSample) + " bits, " + juce::String (c.extraBytes) + " extra bytes");
        const juce::String ext (c.extension);
        const bool floating = c.bitsPerSample == 32;
        const int bytesPerFrame = 2 * c.bitsPerSample / 8;
        const auto whole = writeWav ("whole." + ext, rate, 2, announced, floating);
        const auto intact = writeWav ("intact." + ext, rate, 2, present, floating);
        const auto damaged = cutOff (whole, "damaged." + ext, (juce::int64) present * bytesPerFrame + c.extraBytes);

        const auto fromDamaged = folder.getChildFile ("from-damaged.wav");
        const auto fromIntact = folder.getChildFile ("from-intact.wav");
        auto result = run ({ damaged.getFullPathName(), "-o", fromDamaged.getFullPathName(), "--set", "threshold=-30" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("warning")) << result.output;
        EXPECT_TRUE (result.output.contains (juce::String (announced) + " frames (30.000 s)")) << result.output;
        EXPECT_TRUE (result.output.contains (juce::String (present) + " frames (0.100 s)")) << result.output;

        result = run ({ intact.getFullPathName(), "-o", fromIntact.getFullPathName(), "--set", "threshold=-30" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.output.contains ("warning")) << result.output;
        EXPECT_TRUE (fromDamaged.hasIdenticalContentTo (fromIntact)) << "the frames that are there render as from a sound file";
        EXPECT_EQ (read (fromDamaged)->lengthInSamples, present);

        // A cut-off key is read the same way, and said so.
        result = run ({ intact.getFullPathName(), "-s", damaged.getFullPathName(), "--set", "sidechainSource=External" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("The sidechain file " + damaged.getFullPathName() + " is damaged")) << result.output;
    }
}

TEST_F (DamagedFiles, WhatHoldsNoFrameIsRefusedByName)
{
    const auto whole = writeWav ("whole.wav", 48000.0, 2, 48000, false);
    const auto headerOnly = cutOff (whole, "header-only.wav", 3);
    const auto subfolder = folder.getChildFile ("takes.wav");
    ASSERT_TRUE (subfolder.createDirectory());
    const auto output = folder.getChildFile ("out.wav");

    struct Case
    {
        juce::File input;
        const char* message;
    };
    const Case cases[] = {
        { headerOnly, "48000 frames (1.000 s) but the file ends before the first frame" },
        { subfolder, "is a folder, not an audio file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getFileName());
        const auto result = run ({ c.input.getFullPathName(), "-o", output.getFullPathName() });
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.startsWith ("kl24-render: The input " + c.input.getFullPathName())) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (output.exists());
    }
}

TEST_F (RenderTool, SeveralFilesRenderAsSingleRunsAndABrokenOneIsReportedAlone)
{
    const auto drums = writeWav ("drums.wav", 48000.0, 2, 30000, true, 0.8f);
    const auto bass = writeWav ("bass.aiff", 44100.0, 1, 20000, false, 0.5f);
    const auto broken = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really"));
    const auto batchFolder = folder.getChildFile ("batch");
    const auto singleFolder = folder.getChildFile ("single");
    ASSERT_TRUE (singleFolder.createDirectory());
    const juce::StringArray settings { "--preset", "Drums/Bus Glue", "--set", "threshold=-24 dB" };

    auto arguments = juce::StringArray { drums.getFullPathName(), broken.getFullPathName(), bass.getFullPathName(), "-o",
                                         batchFolder.getFullPathName() };
    arguments.addArray (settings);
    const auto batch = run (arguments);
    EXPECT_EQ (batch.exitCode, 1) << batch.output;
    EXPECT_TRUE (batch.output.contains ("broken.wav FAILED: The input " + broken.getFullPathName() + " is not an audio file")) << batch.output;
    EXPECT_TRUE (batch.output.contains ("rendered 2 of 3 files into " + batchFolder.getFullPathName() + "; 1 failed")) << batch.output;
    EXPECT_FALSE (batchFolder.getChildFile ("broken.wav").exists());
    EXPECT_EQ (batchFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2) << "nothing else, no temporary";

    for (const auto& input : { drums, bass })
    {
        SCOPED_TRACE (input.getFileName());
        const auto output = input.getFileNameWithoutExtension() + ".wav";
        EXPECT_TRUE (batch.output.contains (input.getFileName() + " -> " + batchFolder.getChildFile (output).getFullPathName() + "   peak"))
            << "one summary line per file:\n" << batch.output;

        auto single = juce::StringArray { input.getFullPathName(), "-o", singleFolder.getChildFile (output).getFullPathName() };
        single.addArray (settings);
        const auto result = run (single);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (batchFolder.getChildFile (output).hasIdenticalContentTo (singleFolder.getChildFile (output)));
        EXPECT_FALSE (result.output.contains ("max  0.00 dB")) << "the settings compress: " << result.output;
    }
}

TEST_F (RenderTool, RenderingIntoAFolderNeverWritesOverAnInput)
{
    const auto take = writeWav ("take.wav", 48000.0, 2, 4800);
    const auto other = writeWav ("other.aiff", 48000.0, 2, 4800, false);
    const auto twin = writeWav ("other.wav", 48000.0, 1, 2400);
    const auto before = take.loadFileAsString() + other.loadFileAsString() + twin.loadFileAsString();
    const auto out = folder.getChildFile ("out");

    struct Case
    {
        juce::StringArray arguments;
        juce::StringArray messages;
        int exitCode;
    };
    const Case cases[] = {
        // The inputs' own folder: take.wav and other.wav would land on themselves; other.aiff on other.wav.
        { { take.getFullPathName(), other.getFullPathName(), twin.getFullPathName(), "--output-dir", folder.getFullPathName() },
          { "take.wav FAILED: Not rendered: its output " + take.getFullPathName() + " would overwrite an input file",
            "other.aiff FAILED: Not rendered: its output " + twin.getFullPathName() + " would overwrite an input file",
            "rendered 0 of 3 files" },
          1 },
        // Two inputs with one name: the second is refused, the first rendered.
        { { other.getFullPathName(), twin.getFullPathName(), "-o", out.getFullPathName() },
          { "other.wav FAILED: Not rendered: its output " + out.getChildFile ("other.wav").getFullPathName() + " is already the output of other.aiff",
            "rendered 1 of 2 files" },
          1 },
        // A single input into a folder named with a trailing slash, made on the way.
        { { take.getFullPathName(), "-o", folder.getChildFile ("fresh").getFullPathName() + "/" },
          { "take.wav -> " + folder.getChildFile ("fresh/take.wav").getFullPathName(), "rendered 1 of 1 file into" },
          0 },
        { { take.getFullPathName(), take.getFullPathName(), "-o", out.getFullPathName() }, { "is given twice" }, 2 },
        { { take.getFullPathName(), other.getFullPathName(), "-o", out.getFullPathName(), "--gr-plot", "gr.png" },
          { "--gr-plot names one file" }, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        for (const auto& message : c.messages)
            EXPECT_TRUE (result.output.contains (message)) << result.output;
        EXPECT_EQ (take.loadFileAsString() + other.loadFileAsString() + twin.loadFileAsString(), before) << "inputs are never touched";
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp*").size(), 0);
    }
}
// The tool reads, processes and writes a chunk at a time; the file it writes must be what a plain
// processor gives for the whole signal held in memory, processed in the same blocks.
juce::AudioBuffer<float> renderWhole (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                                      const juce::String& preset, const std::vector<std::pair<juce::String, float>>& settings)
{
    KL24Processor processor;
    const int channels = input.getNumChannels();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    EXPECT_TRUE (processor.setBusesLayout (layout));
    juce::String error;
    if (preset.isNotEmpty())
    {
        EXPECT_TRUE (processor.loadPresetNamed (preset, error, nullptr)) << error;
    }
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const int latency = processor.getLatencySamples();
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> padded (channels, length + latency);
    padded.clear();
    for (int c = 0; c < channels; ++c)
        padded.copyFrom (c, 0, input, c, 0, length);

    juce::MidiBuffer midi;
    for (int start = 0; start < padded.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, padded.getNumSamples() - start);
        juce::AudioBuffer<float> block (padded.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (block, midi);
    }
    juce::AudioBuffer<float> result (channels, length);
    for (int c = 0; c < channels; ++c)
        result.copyFrom (c, 0, padded, c, latency, length);
    return result;
}

TEST_F (RenderTool, AStreamedRenderEqualsTheWholeSignalProcessedAtOnce)
{
    struct Case
    {
        int channels;
        int blockSize;
        const char* preset;
        std::vector<std::pair<juce::String, float>> settings;
    };
    const Case cases[] = {
        { 2, 512, "Drums/Bus Glue", { { "drive", 60.0f } } },
        { 2, 4096, "Drums/Bus Glue", { { "drive", 35.0f } } },
        { 1, 333, "", { { "threshold", -30.0f }, { "ratio", 6.0f } } },
    };
    const double rate = 48000.0;
    const int length = 5 * 48000 + 77; // many read chunks, none of them whole at the end
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, blocks of " + juce::String (c.blockSize) + ", preset " + c.preset);
        juce::AudioBuffer<float> signal (c.channels, length);
        juce::Random random (38);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const double t = i / rate;
                const double swell = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * t);
                signal.setSample (ch, i, static_cast<float> (swell * (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * (80.0 + 40.0 * ch) * t)
                                                                     + 0.2 * (random.nextFloat() * 2.0f - 1.0f))));
            }
        const auto input = folder.getChildFile ("long.wav");
        input.deleteFile();
        {
            auto stream = std::make_unique<juce::FileOutputStream> (input);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) c.channels, 32, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release();
            writer->writeFromAudioSampleBuffer (signal, 0, length);
        }

        const auto output = folder.getChildFile ("streamed.wav");
        juce::StringArray arguments { input.getFullPathName(), "-o", output.getFullPathName(), "--block", juce::String (c.blockSize) };
        if (juce::String (c.preset).isNotEmpty())
            arguments.addArray ({ "--preset", c.preset });
        for (const auto& [id, value] : c.settings)
            arguments.addArray ({ "--set", id + "=" + juce::String (value) });
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto expected = renderWhole (signal, rate, c.blockSize, c.preset, c.settings);
        auto reader = read (output);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, length);
        juce::AudioBuffer<float> streamed (c.channels, length);
        reader->read (&streamed, 0, length, 0, true, true);
        int differing = 0;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
                differing += juce::exactlyEqual (streamed.getSample (ch, i), expected.getSample (ch, i)) ? 0 : 1;
        EXPECT_EQ (differing, 0);
        EXPECT_GT (expected.getMagnitude (0, length), 0.1f);
        EXPECT_FALSE (output.hasIdenticalContentTo (input)) << "the settings change the sound";
    }
}
// Rendered files read back by libsndfile, which shares no code with the writers.
struct SoundFile
{
    SF_INFO info {};
    std::vector<double> samples; // interleaved, full scale 1.0
};

SoundFile readWithSndfile (const juce::File& file)
{
    SoundFile result;
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &result.info);
    if (handle == nullptr)
    {
        ADD_FAILURE() << "libsndfile cannot read " << file.getFullPathName() << ": " << sf_strerror (nullptr);
        return result;
    }
    // Integers come back as steps / 2^(bits-1), the scale the tool quantised to.
    sf_command (handle, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    result.samples.resize (static_cast<size_t> (result.info.frames * result.info.channels));
    sf_readf_double (handle, result.samples.data(), result.info.frames);
    sf_close (handle);
    return result;
}

TEST_F (RenderTool, EveryOutputFormatRoundTripsThroughLibsndfile)
{
    // Default settings pass the signal through untouched, so the file holds the input quantised.
    const double rate = 44100.0;
    const int length = 70001;
    const auto input = writeWav ("in.wav", rate, 2, length, true, 0.7f);
    juce::AudioBuffer<float> original (2, length);
    read (input)->read (&original, 0, length, 0, true, true);

    struct Case
    {
        const char* name;
        juce::StringArray options;
        int format;       // SF_FORMAT_ major | subtype
        int bits;         // 0: float
        bool dithered;
    };
    const Case cases[] = {
        { "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, false },
        { "out32.wav", { "--bits", "32f" }, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, false },
        { "out16.wav", { "--bits", "16" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, true },
        { "out24.wav", { "--bits", "24" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, true },
        { "plain16.wav", { "--bits", "16", "--no-dither" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, false },
        { "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, true },
        { "out16.flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, true },
        { "plain16.flac", { "--bits", "16", "--no-dither" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, false },
        { "out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, true },
        { "out16.aif", { "--bits", "16" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.options.joinIntoString (" "));
        const auto output = folder.getChildFile (c.name);
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName() };
        arguments.addArray (c.options);
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.output.contains ("clipped")) << result.output;

        const auto back = readWithSndfile (output);
        EXPECT_EQ (back.info.format, c.format);
        EXPECT_EQ (back.info.samplerate, 44100);
        EXPECT_EQ (back.info.channels, 2);
        ASSERT_EQ (back.info.frames, length);

        // Errors in steps of the last bit.
        const double step = c.bits > 0 ? std::ldexp (1.0, 1 - c.bits) : 1.0;
        double worst = 0.0, sum = 0.0, sumSquares = 0.0;
        int notRounded = 0;
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const double source = original.getSample (ch, i);
                const double error = (back.samples[static_cast<size_t> (i * 2 + ch)] - source) / step;
                worst = std::max (worst, std::abs (error));
                sum += error;
                sumSquares += error * error;
                if (c.bits > 0 && ! juce::exactlyEqual (back.samples[static_cast<size_t> (i * 2 + ch)], std::nearbyint (source / step) * step))
                    ++notRounded;
            }
        const double mean = sum / (2.0 * length), rms = std::sqrt (sumSquares / (2.0 * length));
        if (c.bits == 0)
        {
            EXPECT_EQ (worst, 0.0) << "float is written as it is";
        }
        else if (! c.dithered)
        {
            EXPECT_EQ (notRounded, 0) << "without dither every sample is rounded to the nearest step";
        }
        else
        {
            // Triangular dither of one step to each side, then rounding: never more than a step and
            // a half off, half a step RMS (1/6 + 1/12 step squared), no offset.
            EXPECT_LE (worst, 1.5);
            EXPECT_GT (worst, 0.9) << "the dither reaches past a rounding error";
            EXPECT_NEAR (rms, 0.5, 0.03);
            EXPECT_NEAR (mean, 0.0, 0.02);
        }
    }
}

TEST_F (RenderTool, IntegerOutputsReportTheSamplesClippedAtFullScale)
{
    const int length = 20000;
    const auto input = writeWav ("loud.wav", 48000.0, 2, length, true, 0.9f);
    const auto asFloat = folder.getChildFile ("loud-float.wav");
    const auto as16 = folder.getChildFile ("loud-16.wav");
    const juce::StringArray settings { "--set", "output=+6 dB", "--no-dither" };

    auto arguments = juce::StringArray { input.getFullPathName(), "-o", asFloat.getFullPathName() };
    arguments.addArray (settings);
    auto result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_FALSE (result.output.contains ("clipped")) << "a float file holds what lies above full scale: " << result.output;

    // The count the tool must report: samples that round beyond the 16-bit range.
    const auto rendered = readWithSndfile (asFloat);
    juce::int64 beyond = 0;
    for (const double v : rendered.samples)
        beyond += (std::nearbyint (v * 32768.0) > 32767.0 || std::nearbyint (v * 32768.0) < -32768.0) ? 1 : 0;
    ASSERT_GT (beyond, 0);

    arguments = juce::StringArray { input.getFullPathName(), "-o", as16.getFullPathName(), "--bits", "16" };
    arguments.addArray (settings);
    result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("clipped " + juce::String (beyond) + " samples at full scale")) << result.output;
    const auto clipped = readWithSndfile (as16);
    EXPECT_EQ (*std::max_element (clipped.samples.begin(), clipped.samples.end()), 32767.0 / 32768.0);
    EXPECT_EQ (*std::min_element (clipped.samples.begin(), clipped.samples.end()), -1.0);
}

TEST_F (RenderTool, AFloatWavCarriesTheExtendedFmtChunkAndAFactChunk)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 12345);
    const auto output = folder.getChildFile ("out.wav");
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-30" }).exitCode, 0);

    // Walk the chunks as any reader would.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (output.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    ASSERT_EQ (std::memcmp (data, "RIFF", 4), 0);
    ASSERT_EQ (juce::ByteOrder::littleEndianInt (data + 4) + 8, bytes.getSize());
    int fmtSize = -1, formatTag = -1, cbSize = -1;
    juce::int64 factFrames = -1, dataBytes = -1;
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const juce::String id (reinterpret_cast<const char*> (data + at), 4);
        const auto size = juce::ByteOrder::littleEndianInt (data + at + 4);
        if (id == "fmt ")
        {
            fmtSize = (int) size;
            formatTag = juce::ByteOrder::littleEndianShort (data + at + 8);
            if (size >= 18)
                cbSize = juce::ByteOrder::littleEndianShort (data + at + 8 + 16);
        }
        else if (id == "fact")
            factFrames = juce::ByteOrder::littleEndianInt (data + at + 8);
        else if (id == "data")
            dataBytes = size;
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ (formatTag, 3) << "IEEE float";
    EXPECT_GE (fmtSize, 18);
    EXPECT_EQ (cbSize, fmtSize == 18 ? 0 : 22);
    EXPECT_EQ (factFrames, 12345);
    EXPECT_EQ (dataBytes, 12345 * 2 * 4);

    // sox, when it is there, reads the header without a word of warning.
    juce::ChildProcess sox;
    if (juce::File ("/usr/bin/sox").existsAsFile()
        && sox.start (juce::StringArray { "/usr/bin/sox", "--i", output.getFullPathName() }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        const auto said = sox.readAllProcessOutput();
        EXPECT_TRUE (said.contains ("32-bit Floating Point PCM")) << said;
        EXPECT_FALSE (said.containsIgnoreCase ("warn")) << said;
    }
}

// A 64-bit float WAV as sox and others write it, built here byte by byte.
juce::File writeFloat64Wav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    const int channels = audio.getNumChannels(), length = audio.getNumSamples();
    juce::MemoryOutputStream out;
    const auto dataBytes = static_cast<int> (length * channels * 8);
    out.write ("RIFF", 4);
    out.writeInt (4 + 26 + 12 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (18);
    out.writeShort (3);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * channels * 8);
    out.writeShort ((short) (channels * 8));
    out.writeShort (64);
    out.writeShort (0);
    out.write ("fact", 4);
    out.writeInt (4);
    out.writeInt (length);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < channels; ++c)
            out.writeDouble (audio.getSample (c, i));
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

TEST_F (RenderTool, A64BitFloatWavRendersAsItsSamplesDo)
{
    const int length = 50000;
    const auto asFloat = writeWav ("in32.wav", 48000.0, 2, length, true, 0.6f);
    juce::AudioBuffer<float> samples (2, length);
    read (asFloat)->read (&samples, 0, length, 0, true, true);
    const auto as64 = writeFloat64Wav (folder.getChildFile ("in64.wav"), samples, 48000.0);

    const auto from32 = folder.getChildFile ("from32.wav"), from64 = folder.getChildFile ("from64.wav");
    auto result = run ({ as64.getFullPathName(), "-o", from64.getFullPathName(), "--preset", "Drums/Bus Glue" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("in64.wav: 2 channels, 48000 Hz, 1.04 s")) << result.output;
    ASSERT_EQ (run ({ asFloat.getFullPathName(), "-o", from32.getFullPathName(), "--preset", "Drums/Bus Glue" }).exitCode, 0);
    EXPECT_TRUE (from64.hasIdenticalContentTo (from32));
}

TEST_F (RenderTool, AWavInputsDescriptionIsCarriedToTheOutput)
{
    const auto input = folder.getChildFile ("described.wav");
    {
        juce::StringPairArray metadata = juce::WavAudioFormat::createBWAVMetadata ("Take 3, room mics", "Tolvane", "ref-0042",
                                                                                    juce::Time (2026, 11, 14, 10, 30), 0, {});
        metadata.set (juce::WavAudioFormat::riffInfoTitle, "Night Drive");
        metadata.set (juce::WavAudioFormat::riffInfoArtist, "The Examples");
        metadata.set (juce::WavAudioFormat::riffInfoComment2, juce::String::fromUTF8 ("caf\xc3\xa9 mix"));
        juce::AudioBuffer<float> audio (2, 4800);
        audio.clear();
        auto stream = std::make_unique<juce::FileOutputStream> (input);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, metadata, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, 4800);
    }

    for (const char* name : { "out.wav", "out16.wav" })
    {
        SCOPED_TRACE (name);
        const auto output = folder.getChildFile (name);
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName() };
        if (juce::String (name).contains ("16"))
            arguments.addArray ({ "--bits", "16" });
        ASSERT_EQ (run (arguments).exitCode, 0);

        SF_INFO info {};
        SNDFILE* handle = sf_open (output.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (handle, nullptr);
        const auto text = [&] (int which) { const char* s = sf_get_string (handle, which); return juce::String::fromUTF8 (s != nullptr ? s : ""); };
        EXPECT_EQ (text (SF_STR_TITLE), "Night Drive");
        EXPECT_EQ (text (SF_STR_ARTIST), "The Examples");
        EXPECT_EQ (text (SF_STR_COMMENT), juce::String::fromUTF8 ("caf\xc3\xa9 mix"));
        SF_BROADCAST_INFO bext {};
        EXPECT_EQ (sf_command (handle, SFC_GET_BROADCAST_INFO, &bext, sizeof (bext)), SF_TRUE);
        EXPECT_STREQ (bext.description, "Take 3, room mics");
        EXPECT_STREQ (bext.originator, "Tolvane");
        sf_close (handle);
    }
}
// What the user did wrong or what the system refused, each said with its reason and the way out.
TEST_F (RenderTool, RefusalsSayWhyAndWhatToDo)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 48000);
    const auto other = writeWav ("other.wav", 48000.0, 2, 4800);
    const auto protectedOutput = folder.getChildFile ("protected.wav");
    ASSERT_TRUE (protectedOutput.replaceWithText ("keep me"));
    ASSERT_EQ (chmod (protectedOutput.getFullPathName().toRawUTF8(), 0444), 0);
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto tool = juce::String (KL24_RENDER_TOOL);

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::StringArray messages;
        const char* limitBlocks = nullptr; // run under "ulimit -f" with this many 512-byte blocks
    };
    const Case cases[] = {
        { { input.getFullPathName(), "-o", protectedOutput.getFullPathName() }, 1,
          { "The output " + protectedOutput.getFullPathName() + " is write-protected (mode 0444)", "Give --force to replace it" } },
        { { input.getFullPathName(), "-o", folder.getChildFile ("missing/out.wav").getFullPathName() }, 1,
          { "The output folder " + folder.getChildFile ("missing").getFullPathName() + " does not exist; make it first" } },
        { { input.getFullPathName(), "-o", folder.getFullPathName() + "/takes" }, 2,
          { "The output takes has no extension; it writes .wav, .flac, .aif and .aiff" } },
        { { input.getFullPathName(), "-o", out }, 1, { "Could not write " + out + ": File too large: raise the file size limit" }, "40" },
        { { input.getFullPathName(), other.getFullPathName() }, 2, { "Several inputs are rendered into a folder: give one with -o FOLDER/" } },
        { { input.getFullPathName(), "-o", folder.getChildFile ("out.mp3").getFullPathName() }, 2,
          { "kl24-render cannot write .mp3 files; it writes .wav, .flac, .aif and .aiff" } },
        { { input.getFullPathName(), "-o", folder.getChildFile ("out").getFullPathName() + ".flac", "--bits", "32f" }, 2,
          { "--bits 32f cannot be written as FLAC; FLAC files take 16 or 24." } },
        { { input.getFullPathName(), "-o", out, "--bits", "12" }, 2, { "WAV files take 16, 24 or 32f" } },
        { { input.getFullPathName(), "--bits", "16" }, 2, { "--bits applies to an output file" } },
        { { input.getFullPathName(), other.getFullPathName(), "-o", folder.getChildFile ("batch").getFullPathName(), "-t", "ogg" }, 2,
          { "--type ogg: kl24-render cannot write .ogg files" } },
        { { input.getFullPathName(), "--preset", "Bus Glu", "-o", out }, 2,
          { "No preset named \"Bus Glu\"; the nearest are \"Drums/Bus Glue\"", "kl24-render --list-presets lists them all." } },
        { { "--version" }, 0, { "kl24-render " JucePlugin_VersionString "\n" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        ToolRun result;
        if (c.limitBlocks != nullptr)
        {
            auto arguments = juce::StringArray { "/bin/sh", "-c", juce::String ("ulimit -f ") + c.limitBlocks + "; exec \"$0\" \"$@\"", tool };
            arguments.addArray (c.arguments);
            juce::ChildProcess process;
            ASSERT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
            result.output = process.readAllProcessOutput();
            process.waitForProcessToFinish (60000);
            result.exitCode = (int) process.getExitCode();
        }
        else
            result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        for (const auto& message : c.messages)
            EXPECT_TRUE (result.output.contains (message)) << result.output;
        EXPECT_FALSE (juce::File (out).exists());
        EXPECT_EQ (protectedOutput.loadFileAsString(), "keep me");
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.tmp*").size(), 0) << "no temporary left behind";
    }
}

TEST_F (RenderTool, AReplacedOutputKeepsItsModeAndAProtectedOneNeedsForce)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    const auto output = folder.getChildFile ("out.wav");
    const auto mode = [&] { struct stat info {}; stat (output.getFullPathName().toRawUTF8(), &info); return info.st_mode & 07777; };

    struct Case
    {
        mode_t before;
        bool force;
    };
    for (const auto& c : { Case { 0640, false }, Case { 0600, false }, Case { 0444, true }, Case { 0664, true } })
    {
        SCOPED_TRACE (juce::String::formatted ("mode %o, force %d", (unsigned) c.before, (int) c.force));
        output.setReadOnly (false);
        ASSERT_TRUE (output.replaceWithText ("an earlier take"));
        ASSERT_EQ (chmod (output.getFullPathName().toRawUTF8(), c.before), 0);
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName() };
        if (c.force)
            arguments.add ("--force");
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (mode(), c.before);
        ASSERT_NE (read (output), nullptr) << "the render replaced the file";
    }
}

// A folder without write permission refuses the file; root, who may write anywhere, runs the
// tool as nobody for this.
TEST_F (RenderTool, AFolderWithoutWritePermissionIsNamedWithTheSystemsReason)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (chmod (input.getFullPathName().toRawUTF8(), 0644), 0);
    juce::StringArray arguments { KL24_RENDER_TOOL, input.getFullPathName(), "-o", locked.getChildFile ("out.wav").getFullPathName() };
    if (geteuid() == 0)
    {
        if (! juce::File ("/usr/bin/setpriv").existsAsFile())
            GTEST_SKIP() << "root may write into any folder, and setpriv is not there to drop that";
        juce::StringArray asNobody { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
        asNobody.addArray (arguments);
        arguments = asNobody;
    }
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    chmod (locked.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (process.getExitCode(), 1u) << output;
    EXPECT_TRUE (output.contains ("Could not write " + locked.getChildFile ("out.wav").getFullPathName()
                                  + ": Permission denied: check the permissions")) << output;
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (RenderTool, BatchLinesCarryFileNamesAsTheFileSystemHasThem)
{
    const juce::StringArray names { juce::String::fromUTF8 ("caf\xc3\xa9.wav"), juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac.wav"), "plain.wav" };
    juce::StringArray arguments;
    for (const auto& name : names)
        arguments.add (writeWav (name, 48000.0, 1, 4800).getFullPathName());
    const auto into = folder.getChildFile ("rendered");
    arguments.addArray ({ "-o", into.getFullPathName(), "-t", "flac" });
    const auto result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    for (const auto& name : names)
    {
        const auto flac = into.getChildFile (name.upToLastOccurrenceOf (".", false, false) + ".flac");
        EXPECT_TRUE (result.output.contains (name + " -> " + flac.getFullPathName() + "   peak")) << result.output;
        EXPECT_TRUE (flac.existsAsFile());
    }
}
TEST (GainPlotTimeAxis, TicksFallOnRoundTimesInTheUnitsOfTheFilesLength)
{
    struct Case
    {
        double totalSeconds;
        double step;
        double tick;
        const char* label;
    };
    const Case cases[] = {
        { 0.05, 0.005, 0.035, "0.035 s" },
        { 1.0, 0.1, 0.3, "0.3 s" },
        { 8.0, 1.0, 3.0, "3 s" },
        { 10.0, 1.0, 10.0, "10 s" },
        { 45.0, 5.0, 40.0, "40 s" },
        { 59.0, 10.0, 50.0, "50 s" },
        { 90.0, 10.0, 70.0, "1:10" },
        { 600.0, 60.0, 540.0, "9:00" },
        { 601.0, 120.0, 600.0, "10:00" },
        { 2700.0, 300.0, 2700.0, "45:00" },
        { 3600.0, 600.0, 3000.0, "0:50:00" },
        { 5400.0, 600.0, 4200.0, "1:10:00" },
        { 7200.0, 900.0, 6300.0, "1:45:00" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.totalSeconds);
        EXPECT_DOUBLE_EQ (kl24::render::timeTickStep (c.totalSeconds), c.step);
        EXPECT_LE (c.totalSeconds / c.step, 10.0);
        EXPECT_GE (c.totalSeconds / c.step, 4.0) << "enough ticks to read the time off";
        EXPECT_EQ (kl24::render::timeTickLabel (c.tick, c.step, c.totalSeconds), c.label);
    }
}

TEST_F (RenderTool, ALongFilesPlotShowsTheSpreadOfEachPixelColumn)
{
    // Two minutes that pump at 4 Hz: each pixel column spans many pumps, so the gain reduction
    // must show as a band the height of the pumping, at 1x and 2x.
    const double rate = 8000.0;
    const int length = 120 * 8000;
    const auto input = folder.getChildFile ("pumping.wav");
    {
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            audio.setSample (0, i, static_cast<float> ((std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * t) > 0.0 ? 0.9 : 0.02)
                                                       * std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * t)));
        }
        auto stream = std::make_unique<juce::FileOutputStream> (input);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }
    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        const auto plot = folder.getChildFile ("gr" + juce::String (scale) + ".png");
        const auto result = run ({ input.getFullPathName(), "--set", "threshold=-30", "--set", "ratio=8", "--set", "attack=1", "--set", "release=20",
                                   "--gr-plot", plot.getFullPathName(), "--gr-plot-scale", juce::String (scale) });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto image = juce::ImageFileFormat::loadFrom (plot);
        ASSERT_EQ (image.getWidth(), 1400 * scale);
        ASSERT_EQ (image.getHeight(), 700 * scale);

        // In the middle of the gain panel (logical x 700, y 420 to 600) count the rows the trace colours.
        int painted = 0;
        for (int y = 420 * scale; y < 600 * scale; ++y)
        {
            const auto pixel = image.getPixelAt (700 * scale, y);
            painted += (pixel.getRed() > pixel.getBlue() + 30) ? 1 : 0;
        }
        EXPECT_GT (painted, 40 * scale) << "a band, not a line";
    }
}
// Tags written by libsndfile into a WAV's LIST/INFO, a FLAC's Vorbis comments or an AIFF's text
// chunks, read back by it from whatever the tool wrote.
TEST_F (RenderTool, TitleArtistAndCommentTravelBetweenWavFlacAndAiff)
{
    const auto title = juce::String::fromUTF8 ("Nacht\xc3\xa4nde"), artist = juce::String ("The Examples"), comment = juce::String ("second take");
    const auto writeTagged = [&] (const juce::String& name, int format)
    {
        const auto file = folder.getChildFile (name);
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = format;
        SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        EXPECT_NE (handle, nullptr) << sf_strerror (nullptr);
        sf_set_string (handle, SF_STR_TITLE, title.toRawUTF8());
        sf_set_string (handle, SF_STR_ARTIST, artist.toRawUTF8());
        sf_set_string (handle, SF_STR_COMMENT, comment.toRawUTF8());
        std::vector<short> frames (2 * 9600);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<short> (8000.0 * std::sin (0.01 * static_cast<double> (i)));
        sf_writef_short (handle, frames.data(), 9600);
        sf_close (handle);
        return file;
    };
    const auto wav = writeTagged ("tagged.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto flac = writeTagged ("tagged.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

    struct Case
    {
        juce::File input;
        const char* output;
    };
    const auto aiff = writeTagged ("tagged.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    for (const auto& c : { Case { flac, "flac-to.flac" }, Case { wav, "wav-to.flac" }, Case { flac, "flac-to.wav" },
                           Case { wav, "wav-to.wav" }, Case { flac, "flac-to-16.wav" }, Case { wav, "wav-to.aiff" },
                           Case { aiff, "aiff-to.flac" }, Case { flac, "flac-to-16.aif" } })
    {
        SCOPED_TRACE (c.output);
        const auto output = folder.getChildFile (c.output);
        auto arguments = juce::StringArray { c.input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-20" };
        if (juce::String (c.output).contains ("16"))
            arguments.addArray ({ "--bits", "16" });
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        SF_INFO info {};
        SNDFILE* handle = sf_open (output.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);
        const auto text = [&] (int which) { const char* t = sf_get_string (handle, which); return juce::String::fromUTF8 (t != nullptr ? t : ""); };
        EXPECT_EQ (text (SF_STR_TITLE), title);
        EXPECT_EQ (text (SF_STR_ARTIST), artist);
        EXPECT_EQ (text (SF_STR_COMMENT), comment);
        EXPECT_EQ (info.frames, 9600) << "the audio is all there after the tags";
        std::vector<double> samples (static_cast<size_t> (info.frames * info.channels));
        EXPECT_EQ (sf_readf_double (handle, samples.data(), info.frames), info.frames);
        sf_close (handle);
    }
}
} // namespace
