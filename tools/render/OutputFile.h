#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace kl24::render
{
/** A rendered file written a chunk at a time into a temporary sibling and moved into place by
    `finish`; dropped without a trace when destroyed unfinished. */
class OutputFile
{
public:
    /** Throws RenderFailure when the file cannot be started. */
    OutputFile (const juce::File& file, double sampleRate, int channels);
    ~OutputFile();
    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    /** Appends `numSamples` frames of the first channels of `buffer`, from `startSample`. */
    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Writes what is left and moves the file into place; throws RenderFailure. */
    void finish();

private:
    static constexpr int chunkFrames = 32768;

    void flush();
    [[noreturn]] void fail (const juce::String& reason) const;

    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> chunk;
    int fill = 0;
};
} // namespace kl24::render
