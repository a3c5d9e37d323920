/*
 * Gives each render tool test a fresh, randomly named temporary folder, sets it as HOME, and
 * removes it after the test. run() launches the built kl24-render with the given arguments and
 * captures its combined stdout and stderr and exit code. writeWav makes sine inputs in that
 * folder, and read() opens WAV files for checking. The JUCE initialiser and the folder are set up
 * as members before SetUp, which creates the folder and must succeed before any file is written.
 */
#pragma once
// The render tool's test fixture: runs the built kl24-render as a user would, on files made here.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace kl24::render::test
{
struct ToolRun
{
    // Stays at -1 when the process could not be started, so every exit-code check then fails.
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
        // Removed so a setting in the caller's environment cannot point the tool elsewhere.
        unsetenv ("XDG_CONFIG_HOME");
    }
    void TearDown() override { folder.deleteRecursively(); }

    ToolRun run (juce::StringArray arguments)
    {
        // The built binary's path is put first, so callers pass only the tool's arguments.
        arguments.insert (0, KL24_RENDER_TOOL);
        juce::ChildProcess process;
        ToolRun result;
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        result.output = process.readAllProcessOutput();
        // Output is read to the end first, then the exit is awaited for at most 60 s.
        process.waitForProcessToFinish (60000);
        result.exitCode = static_cast<int> (process.getExitCode());
        return result;
    }

    // Each channel holds level × sin(0.05 i + c); the phase offset of c radians makes the channels
    // differ. The data is 32-bit float unless floatingPoint is false, which gives 16-bit.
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
        // Once the writer exists it owns the stream, so the unique_ptr must let go. On failure it
        // stays owned and is freed on return.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return file;
    }

    // Always reads as WAV, whatever the extension; it returns null if the file cannot be parsed as
    // WAV.
    static std::unique_ptr<juce::AudioFormatReader> read (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    // Keeps JUCE's GUI side initialised for the whole test, for the parts of JUCE the tests use,
    // such as loading images.
    juce::ScopedJuceInitialiser_GUI juce;
    // A random 64-bit hex suffix keeps runs that share the temporary folder from colliding.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kl24-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};
} // namespace kl24::render::test
