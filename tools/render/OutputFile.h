#pragma once

#include "Description.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace kl24::render
{
/** How a rendered file is stored, chosen by its extension and --bits. */
struct OutputFormat
{
    juce::String name;     // "WAV", "FLAC", "AIFF"
    int bits = 32;
    bool floating = true;  // 32-bit float; otherwise integer samples, dithered unless switched off
    bool dither = true;

    /** "WAV, 32-bit float" or "FLAC, 24-bit, dithered". */
    juce::String describe() const;
};

/** The extensions kl24-render writes, for messages: ".wav, .flac, .aif and .aiff". */
juce::String writableExtensions();

/** The format `file`'s extension and `bits` ("16", "24", "32f"; empty: the format's default) ask
    for; false with a message when the extension or the depth cannot be written. */
bool chooseOutputFormat (const juce::File& file, const juce::String& bits, bool dither, OutputFormat& format, juce::String& error);

/** A rendered file written a chunk at a time into a temporary sibling and moved into place by
    `finish`; dropped without a trace when destroyed unfinished. */
class OutputFile
{
public:
    /** Throws RenderFailure when the file cannot be started. What the output format can hold of
        the input's `description` is carried over. */
    OutputFile (const juce::File& file, const OutputFormat& format, double sampleRate, int channels,
                const Description& description, bool force);
    ~OutputFile();
    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    /** Appends `numSamples` frames of the first channels of `buffer`, from `startSample`. */
    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Writes what is left and moves the file into place; throws RenderFailure. */
    void finish();

    /** Samples that lay beyond full scale and were clipped to it (integer formats only). */
    juce::int64 getClippedSamples() const { return clipped; }

private:
    static constexpr int chunkFrames = 32768;

    void flush();
    void quantise();
    [[noreturn]] void fail (const juce::String& reason) const;

    juce::File target;
    OutputFormat format;
    Description description;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> stream; // the writer is handed a stream that forwards to it
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> chunk;
    juce::HeapBlock<int> integers;
    std::vector<const int*> integerChannels;
    int fill = 0;
    juce::int64 frames = 0, clipped = 0;
    juce::Random random { 38 }; // the same dither on every run, so a render can be repeated byte for byte
};

/** Why `file` may not be written over, as a message with what to do; empty when it may (a
    write-protected file is refused unless `force`, as cp would). */
juce::String checkReplaceable (const juce::File& file, bool force);

/** A system error as a sentence with the step that helps: "No space left on device: free some
    space or write to another disk." */
juce::String explainSystemError (const juce::String& systemMessage);

/** Gives a 32-bit float WAV written by JUCE (16-byte fmt chunk, no fact chunk) the 18-byte fmt
    chunk and the fact chunk that other readers look for, in the room of its padding chunk; false
    when the header is not laid out as expected (it is then left as it is). */
bool addFloatWavFactChunk (const juce::File& file);
} // namespace kl24::render
