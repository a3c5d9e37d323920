/*
 * Derives the air shelf's biquad coefficients for one sample rate from the standard high-shelf
 * formulas. Each coefficient is divided by a0 so the filter runs with an implied leading
 * coefficient of 1, and c1 and c2 are precomputed for the header's step.
 */
#include "dynamics/AirShelf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvane::dynamics
{
AirShelf AirShelf::forSampleRate (double sampleRate) noexcept
{
    constexpr double A = 1.6788040181225603; // 10^(9/40): +9 dB
    // At 44.1 kHz, 0.38 fs is 16758 Hz, so the 10 kHz cap applies; at 16 kHz the corner is 6080
    // Hz.
    const double f0 = std::min (0.38 * sampleRate, 10000.0);
    const double w0 = 2.0 * std::numbers::pi * f0 / sampleRate;
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / 0.65 - 1.0) + 2.0);
    const double twoRootAAlpha = 2.0 * std::sqrt (A) * alpha;
    const double a0 = (A + 1.0) - (A - 1.0) * cs + twoRootAAlpha;

    AirShelf s;
    s.b0 = A * ((A + 1.0) + (A - 1.0) * cs + twoRootAAlpha) / a0;
    s.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0;
    s.b2 = A * ((A + 1.0) + (A - 1.0) * cs - twoRootAAlpha) / a0;
    s.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0;
    s.a2 = ((A + 1.0) - (A - 1.0) * cs - twoRootAAlpha) / a0;
    s.c1 = s.b1 - s.a1 * s.b0;
    s.c2 = s.b2 - s.a2 * s.b0;
    return s;
}
} // namespace tolvane::dynamics
