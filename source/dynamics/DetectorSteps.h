#pragma once

#include "dynamics/Exactly.h"
#include "dynamics/SampleSteps.h"

#include <algorithm>
#include <cmath>

/** The detector's per-sample steps, shared by the engine's steady and ramp loops. */
namespace tolvane::dynamics::detectorSteps
{
/** The detector's settings for one sample, or for a run of samples while no ramp moves. */
struct Settings
{
    int holdLength = 0;
    double holdRelease = 0.0, smoothPeak = 0.0, rmsShare = 0.0;
    double threshold = 0.0, slope = 0.0, knee = 0.0;
    double adaptiveCoefficient = 0.0, adaptiveAmount = 0.0, attack = 0.0, release = 0.0, releaseCap = 0.0;
};

/** The level before the logarithm: peak hold, smooth peak and RMS share of one sample. noRms: the
    caller knows that the RMS share is 0, and its test is left out (the result is the same); sharp:
    likewise for a smooth peak of 0. */
template <bool noRms = false, bool sharp = false>
[[gnu::always_inline]] inline double followLevel (const Settings& s, double peak, double meanSquare, double& peakHold,
                                                  int& holdCounter) noexcept
{
    using namespace sampleSteps;
    if (peak >= peakHold)
    {
        peakHold = peak;
        holdCounter = s.holdLength;
    }
    else if (holdCounter > 0)
    {
        --holdCounter;
    }
    else
    {
        peakHold = peak + (peakHold - peak) * s.holdRelease;
    }
    peakHold = floored (peakHold, stateFloor);
    double level = sharp || isExactly (s.smoothPeak, 0.0) ? peak : peak + (peakHold - peak) * s.smoothPeak;
    if constexpr (noRms)
        return level;
    // Without an RMS share the blend gives the peak value exactly (every level is finite and >= 0).
    if (! isExactly (s.rmsShare, 0.0))
    {
        const double rms = std::sqrt (std::max (meanSquare, 0.0));
        level = level + (rms - level) * s.rmsShare;
    }
    return level;
}

/** The soft-knee gain computer: dB of reduction for a level overshoot dB above the threshold. */
[[gnu::always_inline]] inline double gainReduction (const Settings& s, double overshoot) noexcept
{
    if (s.knee <= 0.0)
        return s.slope * std::max (overshoot, 0.0);
    const double half = s.knee / 2.0;
    const double inKnee = s.slope * (overshoot + half) * (overshoot + half) / (2.0 * s.knee);
    return overshoot <= -half ? 0.0 : overshoot >= half ? s.slope * overshoot : inKnee;
}

/** One sample of the adaptive average and the envelope (dB of reduction) towards target. adaptiveOff:
    the caller knows that the adaptive amount is 0, and its test is left out (the result is the same). */
template <bool adaptiveOff = false>
[[gnu::always_inline]] inline void followEnvelope (const Settings& s, double target, double& average, double& envelope) noexcept
{
    using namespace sampleSteps;
    average = target + (average - target) * s.adaptiveCoefficient;
    average = floored (average, stateFloor);
    double releaseCoefficient = s.release;
    if (! adaptiveOff && ! isExactly (s.adaptiveAmount, 0.0))
    {
        const double m = 1.0 + 2.0 * s.adaptiveAmount * std::min (average / 12.0, 1.0);
        releaseCoefficient = std::min (std::pow (releaseCoefficient, 1.0 / m), s.releaseCap);
    }
    const double coefficient = envelope < target ? s.attack : releaseCoefficient;
    envelope = target + (envelope - target) * coefficient;
    envelope = floored (envelope, levelFloor);
}
} // namespace tolvane::dynamics::detectorSteps
