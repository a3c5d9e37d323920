#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kl24::render
{
/** A generated stereo drum-and-bass-like loop at 174 BPM: kick, snare, hats and a sub bass line. */
juce::AudioBuffer<float> makeDefaultSignal (double sampleRate, double seconds);
} // namespace kl24::render
