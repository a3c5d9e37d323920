/*
 * Turns sanitised settings into the working value of each ramped quantity: contour, percent mapped
 * to -1..+1, reshapes knee and time constants, millisecond times become one-pole coefficients at
 * the sample rate, and switches become 1 or 0.
 */
#include "dynamics/SmoothedQuantities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvane::dynamics
{
namespace contour
{
    double effectiveKnee (double kneeDb, double c) noexcept
    {
        // Positive c widens the knee 6 dB per unit, up to 30 dB; negative c narrows it, to half at
        // c = -1: a 10 dB knee gives 16 dB or 5 dB.
        return c >= 0.0 ? std::min (kneeDb + 6.0 * c, 30.0) : kneeDb * (1.0 + c / 2.0);
    }

    double attackScale (double c) noexcept { return std::exp2 (c); }
    double releaseScale (double c) noexcept { return std::pow (2.5, c); }
    double rmsShare (double c) noexcept { return std::max (c, 0.0); }
} // namespace contour

namespace smoothed
{
    int rampLength (Index q, double sampleRate) noexcept
    {
        // At least 1 sample; 0.005 s at 44100 Hz truncates to 220.
        return std::max (1, static_cast<int> (rampSeconds[static_cast<size_t> (q)] * sampleRate));
    }

    std::array<double, count> targets (const CompressorParameters& p, double fs, bool hostBypassed) noexcept
    {
        const double c = p.contour / 100.0;
        const bool bypassed = p.bypass || hostBypassed;
        auto flag = [] (bool on) { return on ? 1.0 : 0.0; };

        std::array<double, count> t {};
        t[threshold] = p.threshold;
        t[slope] = 1.0 - 1.0 / p.ratio;
        t[knee] = contour::effectiveKnee (p.knee, c);
        // exp(-1/samples): 10 ms at 48 kHz and c = 0 spans 480 samples, a coefficient of about
        // 0.9979.
        t[attack] = std::exp (-1.0 / (contour::attackScale (c) * p.attack * 0.001 * fs));
        t[release] = std::exp (-1.0 / (contour::releaseScale (c) * p.release * 0.001 * fs));
        t[makeup] = p.makeup;
        // Prewarped gain tan(pi f / fs); capping f at 0.45 fs keeps the tangent finite.
        t[highPassGain] = p.sidechainHPF > 0.0
                            ? std::tan (std::numbers::pi * std::min (0.45 * fs, p.sidechainHPF) / fs)
                            : 0.0;
        t[active] = flag (! bypassed);
        t[sidechainGain] = p.sidechainGain;
        t[external] = flag (p.sidechainExternal);
        t[contourRms] = contour::rmsShare (c);
        t[drive] = p.drive / 100.0;
        t[air] = p.air / 100.0;
        t[warmth] = p.warmth / 100.0;
        t[output] = p.output;
        t[inputTrim] = p.inputTrim;
        t[adaptive] = flag (p.adaptiveRecovery);
        t[mix] = p.mix / 100.0;
        t[link] = p.link / 100.0;
        t[safety] = flag (p.safetyClip);
        t[smoothPeak] = flag (p.smoothPeak);
        t[driveComp] = flag (p.driveComp);
        t[listen] = flag (p.sidechainListen && ! bypassed);
        t[slope12] = flag (p.sidechainSlope12);
        return t;
    }
} // namespace smoothed
} // namespace tolvane::dynamics
