#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace kl24
{
/** Description of one continuous parameter: identity, range, default and the value at mid-travel. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    const char* unit;
    float minimum;
    float maximum;
    float interval;
    float defaultValue;
    float centre;
};

/** The fourteen rotary controls; the index into this table is the knob index everywhere. */
inline constexpr std::array<ParameterSpec, 14> controls { {
    { "threshold", "Threshold", "dB", -60.0f, 0.0f, 0.1f, 0.0f, -30.0f },
    { "ratio", "Ratio", ":1", 1.0f, 20.0f, 0.01f, 4.0f, 4.0f },
    { "attack", "Attack", "ms", 0.1f, 100.0f, 0.01f, 10.0f, 10.0f },
    { "release", "Release", "ms", 10.0f, 2000.0f, 1.0f, 100.0f, 200.0f },
    { "knee", "Knee", "dB", 0.0f, 24.0f, 0.1f, 6.0f, 12.0f },
    { "makeup", "Makeup", "dB", -12.0f, 24.0f, 0.1f, 0.0f, 6.0f },
    { "sidechainHPF", "SC HPF", "Hz", 0.0f, 400.0f, 1.0f, 0.0f, 100.0f },
    { "drive", "Drive", "%", 0.0f, 100.0f, 0.1f, 0.0f, 50.0f },
    { "contour", "Contour", "%", -100.0f, 100.0f, 0.1f, 0.0f, 0.0f },
    { "air", "Air", "%", 0.0f, 100.0f, 0.1f, 0.0f, 50.0f },
    { "sidechainGain", "SC Gain", "dB", -24.0f, 24.0f, 0.1f, 0.0f, 0.0f },
    { "warmth", "Warmth", "%", 0.0f, 100.0f, 0.1f, 0.0f, 50.0f },
    { "output", "Output", "dB", -24.0f, 12.0f, 0.1f, 0.0f, 0.0f },
    { "mix", "Mix", "%", 0.0f, 100.0f, 0.1f, 100.0f, 50.0f },
} };

/** The input trim fader. */
inline constexpr ParameterSpec inputTrimSpec { "inputTrim", "Input Trim", "dB", -24.0f, 12.0f, 0.1f, 0.0f, 0.0f };

/** The stereo link. */
inline constexpr ParameterSpec linkSpec { "link", "Stereo Link", "%", 0.0f, 100.0f, 1.0f, 100.0f, 100.0f };

/** Builds the 23 host parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout();

/** Host attributes of a continuous parameter: no label, value text through formatValue/parseEnteredValue. */
juce::AudioParameterFloatAttributes hostText (const ParameterSpec& spec);

/** Skew factor that puts the spec's centre at half of the normalised travel. */
float skewFor (const ParameterSpec& spec);
} // namespace kl24
