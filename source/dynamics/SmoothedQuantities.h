#pragma once

#include "dynamics/CompressorParameters.h"

#include <array>

namespace tolvane::dynamics
{
/** Indices of the engine's ramped working quantities. */
namespace smoothed
{
    enum Index : int
    {
        threshold,      // dB
        slope,          // 1 - 1 / ratio
        knee,           // effective knee width, dB
        attack,         // one-pole coefficient
        release,        // one-pole coefficient
        makeup,         // dB
        highPassGain,   // trapezoidal integrator gain, 0 = off
        active,         // 1 processing, 0 bypassed
        sidechainGain,  // dB
        external,       // 1 external key
        contourRms,     // share of RMS in the detector
        drive,          // 0 to 1
        air,            // 0 to 1
        warmth,         // 0 to 1
        output,         // dB
        inputTrim,      // dB
        adaptive,       // 1 adaptive recovery on
        mix,            // 0 to 1 wet
        link,           // 0 to 1
        safety,         // 1 safety clip on
        smoothPeak,     // 1 smooth-peak detection on
        driveComp,      // 1 drive compensation on
        listen,         // 1 play the key
        slope12,        // 1 for 12 dB/oct key high-pass
        count
    };

    /** Ramp time of each quantity in seconds. */
    constexpr std::array<double, count> rampSeconds { 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.005,
                                                      0.02, 0.01, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02,
                                                      0.02, 0.02, 0.02, 0.005, 0.02, 0.02, 0.02, 0.02 };

    /** Ramp length in samples of quantity q at sampleRate (at least 1). */
    int rampLength (Index q, double sampleRate) noexcept;

    /** The working value of every quantity for sanitised settings at sampleRate. */
    std::array<double, count> targets (const CompressorParameters& sanitisedParameters, double sampleRate,
                                       bool hostBypassed) noexcept;
} // namespace smoothed

/** The contour control's mapping; c runs from -1 (tight) to +1 (smooth). */
namespace contour
{
    /** Knee width in dB actually used for the set knee at contour c. */
    double effectiveKnee (double kneeDb, double c) noexcept;
    /** Factor applied to the attack time at contour c. */
    double attackScale (double c) noexcept;
    /** Factor applied to the release time at contour c. */
    double releaseScale (double c) noexcept;
    /** Share of RMS (against peak) in the detector at contour c. */
    double rmsShare (double c) noexcept;
} // namespace contour
} // namespace tolvane::dynamics
