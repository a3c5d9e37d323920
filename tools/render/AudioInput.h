#pragma once

#include "DefaultSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace kl24::render
{
/** A reason a file cannot be rendered, in words for the user. */
struct RenderFailure
{
    juce::String message;
    int exitCode = 1; // 2 for a command line that asks for something impossible
};

/** Frames of sample data really present in a WAV or AIFF file, counted from its data chunk's start
    to the end of the file; -1 for other formats or when the chunks cannot be walked. */
juce::int64 framesPresentInFile (const juce::File& file, int numChannels, int bitsPerSample);

/** Where a render's samples come from: a file or the generated loop, handed out in order. */
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    int getNumChannels() const { return channels; }
    double getSampleRate() const { return sampleRate; }
    juce::int64 getLength() const { return length; }

    /** Copies the next `numSamples` frames into `buffer` from channel `firstChannel` on; zeros past the end. */
    virtual void readNext (juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples) = 0;

protected:
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0;
};

/** A mono or stereo file read a chunk at a time; `what` names it in messages ("The input"). A data
    chunk that claims more than the file holds is read up to the real end with a warning; the
    constructor throws RenderFailure when nothing can be rendered. */
class FileSource final : public AudioSource
{
public:
    FileSource (juce::AudioFormatManager& formats, const juce::File& file, const juce::String& what);

    void readNext (juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples) override;

    /** A note for the user when the file was damaged but still readable; empty when it is sound. */
    const juce::String& getWarning() const { return warning; }

    /** The reader's descriptive metadata (INFO, bext and the like), as JUCE names it. */
    const juce::StringPairArray& getMetadata() const { return reader->metadataValues; }

    /** The format's name as its reader gives it ("WAV file", "FLAC file"). */
    juce::String getFormatName() const { return reader->getFormatName(); }

private:
    static constexpr int chunkFrames = 32768;

    juce::File file;
    juce::String what;
    juce::String warning;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> chunk;
    juce::int64 chunkStart = 0; // file frame of chunk's first sample
    int chunkFill = 0, chunkPosition = 0;
};

/** The generated drum-and-bass loop as a source. */
class GeneratedSource final : public AudioSource
{
public:
    GeneratedSource (double sampleRate, double seconds);

    void readNext (juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples) override;

private:
    DefaultSignal signal;
    juce::int64 position = 0;
};
} // namespace kl24::render
