#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kl24::render
{
/** A generated stereo drum-and-bass-like loop at 174 BPM: kick, snare, hats and a sub bass line,
    made a block at a time so that any length fits in a few kilobytes. */
class DefaultSignal
{
public:
    explicit DefaultSignal (double sampleRate);

    /** Writes the next `numSamples` frames into channels `firstChannel` and `firstChannel + 1` of `buffer`. */
    void generate (juce::AudioBuffer<float>& buffer, int firstChannel, int startSample, int numSamples);

private:
    double sampleRate;
    juce::Random random { 174 };
    double bassPhase = 0.0;
    juce::int64 position = 0;
};

/** The loop's first `seconds`, whole. */
juce::AudioBuffer<float> makeDefaultSignal (double sampleRate, double seconds);
} // namespace kl24::render
