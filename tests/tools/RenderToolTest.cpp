// Runs the built kl24-render as a user would, on files made here: settings, reports, batches and
// the streamed render against the whole signal.
#include "RenderToolFixture.h"
#include "PluginProcessor.h"

#include <cstring>

namespace
{
using kl24::render::test::RenderTool;
using kl24::render::test::ToolRun;

// Renders with the default settings in blocks of 333, which do not divide 10000 (30 × 333 + 10),
// so the last block is short. The tool reports 32 samples of latency, yet the output must have the
// input's length and match it sample for sample. That means the delay is taken out of the written
// file rather than showing as a shift or a lost tail.
TEST_F (RenderTool, QuietFilesComeBackUnchangedAndAligned)
{
    const auto input = writeWav ("in.wav", 44100.0, 2, 10000);
    const auto output = folder.getChildFile ("out.wav");
    const auto result = run ({ input.getFullPathName(), "-o", output.getFullPathName(), "--block", "333" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The latency figure is checked only for this 44.1 kHz stereo input; other tests do not check
    // it.
    EXPECT_TRUE (result.output.contains ("latency 32 samples")) << result.output;

    auto original = read (input);
    auto rendered = read (output);
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rendered->sampleRate, 44100.0);
    EXPECT_EQ (rendered->numChannels, 2u);
    // The output is 32-bit float here even though nothing on the command line asks for a format.
    EXPECT_EQ (rendered->bitsPerSample, 32u);
    EXPECT_TRUE (rendered->usesFloatingPointData);
    ASSERT_EQ (rendered->lengthInSamples, original->lengthInSamples);

    // Both files are read whole into buffers and compared with exact float equality. A gain change
    // or a one-sample shift fails at the first differing sample, and the failure reports its
    // channel and index.
    juce::AudioBuffer<float> a (2, 10000), b (2, 10000);
    original->read (&a, 0, 10000, 0, true, true);
    rendered->read (&b, 0, 10000, 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << ", " << i;
}

// Settings are given as the plug-in shows them: a level with its unit, a ratio as "8:1", a choice
// by name and a switch as "on". Exit 0 and a nonzero maximum gain reduction together show that all
// five were read and that they compress this one-second mono file.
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
    // A report of "max  0.00 dB" would mean no gain reduction at all, so the settings would have
    // had no effect.
    EXPECT_FALSE (result.output.contains ("max  0.00 dB")) << result.output;
    EXPECT_TRUE (plot.existsAsFile());
    // loadFrom gives an invalid image of width 0 when it cannot decode the file, so a nonzero
    // width shows the plot is a real picture and not merely a file.
    EXPECT_NE (juce::ImageFileFormat::loadFrom (plot).getWidth(), 0);
}

// With no input file, the tool renders its generated loop for the given number of seconds and
// still prints the input peak line of its report.
TEST_F (RenderTool, RendersTheGeneratedLoopWithoutAnInput)
{
    const auto result = run ({ "--seconds", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("generated loop")) << result.output;
    EXPECT_TRUE (result.output.contains ("input    peak")) << result.output;
}

// A render from a preset plus a threshold override saves its state, and a second render from that
// saved state alone must be byte-identical. So the state holds both the preset's values and the
// override. The last run shows that the category-qualified name is accepted and that -o may be
// left out.
TEST_F (RenderTool, PresetsAndSavedStatesRenderTheSameSound)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 24000);
    const auto viaPreset = folder.getChildFile ("preset.wav");
    const auto viaState = folder.getChildFile ("state.wav");
    const auto state = folder.getChildFile ("session.state");

    auto result = run ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The listing shows the preset's source, its category and its name on one line.
    EXPECT_TRUE (result.output.contains ("factory  Drums/Bus Glue")) << result.output;

    result = run ({ input.getFullPathName(), "--preset", "Bus Glue", "--set", "threshold=-30", "--save-state",
                    state.getFullPathName(), "-o", viaPreset.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    result = run ({ input.getFullPathName(), "--state", state.getFullPathName(), "-o", viaState.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (viaPreset.hasIdenticalContentTo (viaState));
    // This guards against the identical pair being two plain copies of the input.
    EXPECT_FALSE (viaPreset.hasIdenticalContentTo (input));

    result = run ({ input.getFullPathName(), "--preset", "Drums/Bus Glue" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
}

// Each case is a different mistake: a missing file, text named .wav, a key at another rate, an
// unknown or unreadable setting, output onto the input, a zero block, an unknown option or preset,
// and a state or preset file that is neither. Every case must fail with the tool-name prefix and
// leave no output, no changed input and no temporary file.
TEST_F (RenderTool, BadInputEndsWithOneMessageAndWritesNothing)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    // This key file is at 44100 Hz against the 48000 Hz input, for the rate-mismatch case.
    const auto key44 = writeWav ("key.wav", 44100.0, 1, 4800);
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio"));
    // The input is captured before any run and compared after each case.
    const auto inputBefore = input.loadFileAsString();
    const auto output = folder.getChildFile ("out.wav");
    const auto out = output.getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Messages are matched as substrings, so some cases check only a keyword such as "state" or
    // "block size".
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
    // Every case names the same output path. A file left behind by one case would therefore also
    // fail the exists check of every later case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = run (c.arguments);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_TRUE (result.output.startsWith ("kl24-render: ")) << result.output;
        EXPECT_FALSE (output.exists());
        EXPECT_EQ (input.loadFileAsString(), inputBefore) << "the input is never touched";
        // The search is not recursive and matches any name containing ".tmp" followed by anything.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp*").size(), 0) << "no temporary left behind";
    }
}

// A value the plug-in cannot take is refused like an unreadable one, never brought into range.
TEST_F (RenderTool, ValuesOutsideTheirRangeAreRefusedByNameValueAndRange)
{
    // A value beyond either end is refused, never clamped, whether it is written bare or with a
    // unit or percent sign. Words, "nan", a choice given by number and a switch given as an
    // unknown word fail as unreadable instead. Every case here must end with exit code 2, and the
    // message names the parameter, the value as typed and the range.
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

// The report's settings line lists only values that differ from the default, in parameter order
// and in the plug-in's own format. In the second case, ratio=4:1 is absent from the expected line,
// so 4:1 must be the default. In the slope case, contour comes first although it was typed last,
// so command-line order does not decide the listing.
TEST_F (RenderTool, TheReportListsEverySettingThatDiffersFromTheDefaultAsThePlugInShowsIt)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    struct Case
    {
        juce::StringArray arguments;
        const char* settings;
        const char* note;
    };
    // Notes appear only for mix=0.5, which may be meant as a fraction, and for the hand-edited
    // preset. In that preset, threshold -80 and ratio 50 are brought to -60.0 dB and 20.0:1,
    // unlike a --set value, which is refused.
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
    // The preset file is written before this loop; the case table built above holds only its path.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        auto arguments = c.arguments;
        // Each case's arguments follow the input path, which is inserted at the front.
        arguments.insert (0, input.getFullPathName());
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // Appending "\n" makes the expected list the whole rest of the line, not a prefix of a
        // longer list.
        EXPECT_TRUE (result.output.contains (juce::String (c.settings) + "\n")) << result.output;
        // When no note is expected, "note:" must not appear anywhere in the output.
        if (c.note != nullptr)
            EXPECT_TRUE (result.output.contains (juce::String ("kl24-render: note: ") + c.note)) << result.output;
        else
            EXPECT_FALSE (result.output.contains ("note:")) << result.output;
    }

    // "50%" and "50" are one value.
    const auto withSign = folder.getChildFile ("sign.wav"), without = folder.getChildFile ("plain.wav");
    // Two renders differ only in how mix is written, "50%" against "50". Their files must be
    // byte-identical, which shows that both spellings give one parameter value.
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
        // This looks for the first four-byte match of the tag anywhere in the file and skips the
        // fields after it. In a WAV that is the tag and a 4-byte size, so a tag found at byte 36
        // gives 44. In an AIFF it is 16 bytes: tag, size, offset and block size, 4 bytes each. It
        // returns -1 when the tag is not found.
        const juce::String tag = aiff ? "SSND" : "data";
        const auto* data = static_cast<const char*> (bytes.getData());
        // The bound i + 4 <= size keeps the four-byte compare inside the buffer.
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
        // The AIFF layout is chosen from the file's extension alone.
        const auto start = sampleStart (bytes, whole.hasFileExtension ("aiff"));
        EXPECT_GT (start, 0);
        const auto cut = folder.getChildFile (name);
        // The header is copied as written, so it still announces the full length while only
        // keptBytes of samples follow it.
        cut.replaceWithData (bytes.getData(), static_cast<size_t> (start + keptBytes));
        return cut;
    }
};

// Each case writes a 30 s file and a 0.1 s file in the same format. The long one is cut to its
// header plus 4800 frames plus a few extra bytes. The damaged render must warn, giving both the
// announced and the real length, and must match the intact render byte for byte. The same damaged
// file, used as a sidechain key, must be named in its own message.
TEST_F (DamagedFiles, ACutOffFileIsRenderedToItsRealEndWithAWarning)
{
    // 30 s announced, 4800 frames (0.1 s) present; a half frame at the end is no frame.
    struct Case
    {
        const char* extension;
        int bitsPerSample;
        int extraBytes;
    };
    // The extra bytes (0, 3 and 1) are each less than a frame of 4 or 8 bytes, so the partial
    // frame they form is dropped.
    const Case cases[] = { { "wav", 16, 0 }, { "wav", 32, 3 }, { "aiff", 16, 1 } };
    const double rate = 48000.0;
    const int announced = 30 * 48000;
    const int present = 4800;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + ", " + juce::String (c.bitsPerSample) + " bits, " + juce::String (c.extraBytes) + " extra bytes");
        const juce::String ext (c.extension);
        const bool floating = c.bitsPerSample == 32;
        // Two channels times bits over 8 gives the bytes per frame: 4 at 16 bits and 8 at 32 bits.
        const int bytesPerFrame = 2 * c.bitsPerSample / 8;
        const auto whole = writeWav ("whole." + ext, rate, 2, announced, floating);
        const auto intact = writeWav ("intact." + ext, rate, 2, present, floating);
        // In the 32-bit case this keeps 4800 × 8 + 3 = 38403 bytes after the sample start.
        const auto damaged = cutOff (whole, "damaged." + ext, (juce::int64) present * bytesPerFrame + c.extraBytes);

        const auto fromDamaged = folder.getChildFile ("from-damaged.wav");
        const auto fromIntact = folder.getChildFile ("from-intact.wav");
        auto result = run ({ damaged.getFullPathName(), "-o", fromDamaged.getFullPathName(), "--set", "threshold=-30" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("warning")) << result.output;
        // 30 × 48000 = 1440000 announced frames are shown as 30.000 s, and the 4800 present frames
        // as 0.100 s.
        EXPECT_TRUE (result.output.contains (juce::String (announced) + " frames (30.000 s)")) << result.output;
        EXPECT_TRUE (result.output.contains (juce::String (present) + " frames (0.100 s)")) << result.output;

        result = run ({ intact.getFullPathName(), "-o", fromIntact.getFullPathName(), "--set", "threshold=-30" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.output.contains ("warning")) << result.output;
        EXPECT_TRUE (fromDamaged.hasIdenticalContentTo (fromIntact)) << "the frames that are there render as from a sound file";
        // The output ends at the frames actually present, not at the announced length.
        EXPECT_EQ (read (fromDamaged)->lengthInSamples, present);

        // A cut-off key is read the same way, and said so.
        result = run ({ intact.getFullPathName(), "-s", damaged.getFullPathName(), "--set", "sidechainSource=External" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("The sidechain file " + damaged.getFullPathName() + " is damaged")) << result.output;
    }
}

// Keeping only 3 bytes of 16-bit stereo data leaves less than one 4-byte frame. A folder with a
// .wav name is the other input that holds no frame. Both must exit with 1, not 2, and the message
// must begin with the input's full path.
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

// Three inputs are rendered into a folder that does not yet exist, with a broken file between the
// two good ones. The batch goes on past the failure, reports 2 of 3 and exits with 1. Each good
// output, named after its input's stem with .wav, must be byte-identical to rendering that input
// alone with the same settings.
TEST_F (RenderTool, SeveralFilesRenderAsSingleRunsAndABrokenOneIsReportedAlone)
{
    const auto drums = writeWav ("drums.wav", 48000.0, 2, 30000, true, 0.8f);
    const auto bass = writeWav ("bass.aiff", 44100.0, 1, 20000, false, 0.5f);
    const auto broken = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really"));
    const auto batchFolder = folder.getChildFile ("batch");
    const auto singleFolder = folder.getChildFile ("single");
    ASSERT_TRUE (singleFolder.createDirectory());
    // The batch and the single runs share these settings, so batching is the only difference
    // between them.
    const juce::StringArray settings { "--preset", "Drums/Bus Glue", "--set", "threshold=-24 dB" };

    auto arguments = juce::StringArray { drums.getFullPathName(), broken.getFullPathName(), bass.getFullPathName(), "-o",
                                         batchFolder.getFullPathName() };
    arguments.addArray (settings);
    const auto batch = run (arguments);
    EXPECT_EQ (batch.exitCode, 1) << batch.output;
    EXPECT_TRUE (batch.output.contains ("broken.wav FAILED: The input " + broken.getFullPathName() + " is not an audio file")) << batch.output;
    EXPECT_TRUE (batch.output.contains ("rendered 2 of 3 files into " + batchFolder.getFullPathName() + "; 1 failed")) << batch.output;
    EXPECT_FALSE (batchFolder.getChildFile ("broken.wav").exists());
    // The non-recursive listing must hold exactly drums.wav and bass.wav.
    EXPECT_EQ (batchFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2) << "nothing else, no temporary";

    for (const auto& input : { drums, bass })
    {
        SCOPED_TRACE (input.getFileName());
        // bass.aiff is written as bass.wav; the output name is always the stem plus .wav.
        const auto output = input.getFileNameWithoutExtension() + ".wav";
        EXPECT_TRUE (batch.output.contains (input.getFileName() + " -> " + batchFolder.getChildFile (output).getFullPathName() + "   peak"))
            << "one summary line per file:\n" << batch.output;

        auto single = juce::StringArray { input.getFullPathName(), "-o", singleFolder.getChildFile (output).getFullPathName() };
        single.addArray (settings);
        const auto result = run (single);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (batchFolder.getChildFile (output).hasIdenticalContentTo (singleFolder.getChildFile (output)));
        // This check reads the single run's own report, so the override to -24 dB must still
        // produce gain reduction.
        EXPECT_FALSE (result.output.contains ("max  0.00 dB")) << "the settings compress: " << result.output;
    }
}

// other.aiff and other.wav share a stem, so both map to other.wav in any output folder. Cases that
// fail while rendering exit with 1, and mistakes on the command line exit with 2. After each case,
// all three inputs must be unchanged and no temporary may remain.
TEST_F (RenderTool, RenderingIntoAFolderNeverWritesOverAnInput)
{
    const auto take = writeWav ("take.wav", 48000.0, 2, 4800);
    const auto other = writeWav ("other.aiff", 48000.0, 2, 4800, false);
    const auto twin = writeWav ("other.wav", 48000.0, 1, 2400);
    // The three inputs are joined into one string so that a single comparison after each case
    // covers them all.
    const auto before = take.loadFileAsString() + other.loadFileAsString() + twin.loadFileAsString();
    // This folder is not created beforehand; the second case's run makes it.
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
    // The processor is set up the way the tool would be. Then the whole input, padded with zeros,
    // is processed in place in blocks of blockSize, and the first latency samples are cut from the
    // result.
    KL24Processor processor;
    const int channels = input.getNumChannels();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    // The second input bus is disabled, so no external key is fed into the processor.
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    // EXPECT rather than ASSERT, because gtest's ASSERT needs a void function. A refused layout is
    // reported, but the render still runs.
    EXPECT_TRUE (processor.setBusesLayout (layout));
    juce::String error;
    if (preset.isNotEmpty())
    {
        EXPECT_TRUE (processor.loadPresetNamed (preset, error, nullptr)) << error;
    }
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Values come in plain units and are converted through each parameter's own range. They
        // are applied after the preset, so they override it, as --set does after --preset on the
        // command line.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Latency is read after prepareToPlay, once the processor has its rate and block size.
    const int latency = processor.getLatencySamples();
    const int length = input.getNumSamples();
    // The zero tail of latency samples lets the last input samples come out of the delay. For
    // example, with a latency of 32, an input of 240077 samples becomes 240109.
    juce::AudioBuffer<float> padded (channels, length + latency);
    padded.clear();
    for (int c = 0; c < channels; ++c)
        padded.copyFrom (c, 0, input, c, 0, length);

    juce::MidiBuffer midi;
    for (int start = 0; start < padded.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, padded.getNumSamples() - start);
        // This buffer refers to the padded data from start onward without copying it, so
        // processBlock writes straight into padded.
        juce::AudioBuffer<float> block (padded.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (block, midi);
    }
    juce::AudioBuffer<float> result (channels, length);
    // Output sample i is taken from padded at i + latency, which removes the delay and restores
    // the input's length.
    for (int c = 0; c < channels; ++c)
        result.copyFrom (c, 0, padded, c, latency, length);
    return result;
}

// Three cases compare the tool's file with renderWhole on the same signal, rate, block size,
// preset and settings. They are stereo with the preset at 512 and 4096, and mono without a preset
// at 333. Every sample must be exactly equal.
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
    // The signal is 240077 frames: 468 blocks of 512 plus 461, 58 of 4096 plus 2509, or 720 of 333
    // plus 317.
    const int length = 5 * 48000 + 77; // many read chunks, none of them whole at the end
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, blocks of " + juce::String (c.blockSize) + ", preset " + c.preset);
        juce::AudioBuffer<float> signal (c.channels, length);
        // A fresh generator with the same seed in each case makes the noise repeat from case to
        // case.
        juce::Random random (38);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const double t = i / rate;
                const double swell = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * t);
                // A 1.3 Hz swell between 0 and 1 scales an 80 Hz sine (120 Hz on the second
                // channel) plus noise within ±0.2, so no sample exceeds 0.8 in size.
                signal.setSample (ch, i, static_cast<float> (swell * (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * (80.0 + 40.0 * ch) * t)
                                                                     + 0.2 * (random.nextFloat() * 2.0f - 1.0f))));
            }
        const auto input = folder.getChildFile ("long.wav");
        // A juce::FileOutputStream on an existing file writes at its end, so the file from the
        // previous case must be deleted first.
        input.deleteFile();
        {
            // The writer is destroyed at the end of this block, before the tool reads the file.
            auto stream = std::make_unique<juce::FileOutputStream> (input);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) c.channels, 32, {}, 0));
            ASSERT_NE (writer, nullptr);
            // Once createWriterFor succeeds, the writer owns the stream, so the stream is released
            // only after that check. If the assert returns early, stream still deletes it.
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

        // Computed in-process from the same float buffer that was written at 32 bits, so both
        // sides start from the same samples.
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
        // A near-silent expected signal would make the equality check weak, so its peak must
        // exceed 0.1.
        EXPECT_GT (expected.getMagnitude (0, length), 0.1f);
        EXPECT_FALSE (output.hasIdenticalContentTo (input)) << "the settings change the sound";
    }
}
} // namespace
