#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kl24::render
{
/** A reason a file cannot be rendered, in words for the user. */
struct RenderFailure
{
    juce::String message;
};

/** An audio file read whole, with a note for the user when it was damaged but still readable. */
struct InputAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::String warning; // empty when the file is sound
};

/** Frames of sample data really present in a WAV or AIFF file, counted from its data chunk's start
    to the end of the file; -1 for other formats or when the chunks cannot be walked. */
juce::int64 framesPresentInFile (const juce::File& file, int numChannels, int bitsPerSample);

/** Reads a mono or stereo file whole; `what` names it in messages ("The input"). A data chunk that
    claims more than the file holds is read up to the real end with a warning; throws RenderFailure
    when nothing can be rendered. */
InputAudio readAudioFile (juce::AudioFormatManager& formats, const juce::File& file, const juce::String& what);
} // namespace kl24::render
