/*
 * Gives the audio thread a lock-free view of the host parameters. The constructor looks up each
 * parameter ID once and keeps the atomic raw value that the value-tree state holds for it. read()
 * then loads each atomic with relaxed order into a CompressorParameters record. The loads are
 * independent, so one record can mix values from before and after a concurrent host change.
 */
#include "ParameterReader.h"

namespace kl24
{
namespace
{
    // The IDs passed here must match those that makeLayout registers. An unknown ID gives nullptr,
    // and only the assertion in debug builds catches it.
    std::atomic<float>* raw (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        auto* value = state.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    }

    // Raw values are not normalised, so each number is in the parameter's own unit, for example
    // threshold in dB from -60 to 0.
    double number (const std::atomic<float>* value) noexcept
    {
        return static_cast<double> (value->load (std::memory_order_relaxed));
    }

    // Bools store 0 or 1 and two-entry choices store their index, so 0.5 splits both kinds. The
    // second choice (External source, 12 dB/oct slope) therefore reads as true.
    bool flag (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed) >= 0.5f; }
} // namespace

ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& state)
    : threshold (raw (state, "threshold")),
      ratio (raw (state, "ratio")),
      attack (raw (state, "attack")),
      release (raw (state, "release")),
      knee (raw (state, "knee")),
      makeup (raw (state, "makeup")),
      sidechainHPF (raw (state, "sidechainHPF")),
      drive (raw (state, "drive")),
      contour (raw (state, "contour")),
      air (raw (state, "air")),
      sidechainGain (raw (state, "sidechainGain")),
      warmth (raw (state, "warmth")),
      output (raw (state, "output")),
      mix (raw (state, "mix")),
      bypass (raw (state, "bypass")),
      sidechainSource (raw (state, "sidechainSource")),
      adaptiveRecovery (raw (state, "adaptiveRecovery")),
      inputTrim (raw (state, "inputTrim")),
      link (raw (state, "link")),
      safetyClip (raw (state, "safetyClip")),
      smoothPeak (raw (state, "smoothPeak")),
      driveComp (raw (state, "driveComp")),
      sidechainSlope (raw (state, "sidechainSlope"))
{
}

// sidechainListen is not a host parameter: the caller passes the processor's own flag so the
// engine gets it in the same record.
tolvane::dynamics::CompressorParameters ParameterReader::read (bool sidechainListen) const noexcept
{
    tolvane::dynamics::CompressorParameters p;
    p.threshold = number (threshold);
    p.ratio = number (ratio);
    p.attack = number (attack);
    p.release = number (release);
    p.knee = number (knee);
    p.makeup = number (makeup);
    p.sidechainHPF = number (sidechainHPF);
    p.bypass = flag (bypass);
    p.drive = number (drive);
    p.contour = number (contour);
    p.air = number (air);
    p.sidechainGain = number (sidechainGain);
    p.sidechainExternal = flag (sidechainSource);
    p.warmth = number (warmth);
    p.output = number (output);
    p.adaptiveRecovery = flag (adaptiveRecovery);
    p.inputTrim = number (inputTrim);
    p.mix = number (mix);
    p.link = number (link);
    p.safetyClip = flag (safetyClip);
    p.smoothPeak = flag (smoothPeak);
    p.driveComp = flag (driveComp);
    p.sidechainListen = sidechainListen;
    p.sidechainSlope12 = flag (sidechainSlope);
    return p;
}

bool ParameterReader::bypassed() const noexcept { return flag (bypass); }
} // namespace kl24
