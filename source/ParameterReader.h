#pragma once

#include "dynamics/CompressorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kl24
{
/** The audio thread's only way to the parameters: one raw-value atomic per parameter. */
struct ParameterReader
{
    explicit ParameterReader (juce::AudioProcessorValueTreeState& state);

    /** Loads every parameter once and fills the engine's settings record. */
    tolvane::dynamics::CompressorParameters read (bool sidechainListen) const noexcept;

    /** True when the bypass parameter is on. */
    bool bypassed() const noexcept;

    std::atomic<float>* threshold;
    std::atomic<float>* ratio;
    std::atomic<float>* attack;
    std::atomic<float>* release;
    std::atomic<float>* knee;
    std::atomic<float>* makeup;
    std::atomic<float>* sidechainHPF;
    std::atomic<float>* drive;
    std::atomic<float>* contour;
    std::atomic<float>* air;
    std::atomic<float>* sidechainGain;
    std::atomic<float>* warmth;
    std::atomic<float>* output;
    std::atomic<float>* mix;
    std::atomic<float>* bypass;
    std::atomic<float>* sidechainSource;
    std::atomic<float>* adaptiveRecovery;
    std::atomic<float>* inputTrim;
    std::atomic<float>* link;
    std::atomic<float>* safetyClip;
    std::atomic<float>* smoothPeak;
    std::atomic<float>* driveComp;
    std::atomic<float>* sidechainSlope;
};
} // namespace kl24
