#pragma once

#include "dynamics/Exactly.h"

namespace tolvane::dynamics
{
/** Two cascaded first-order trapezoidal high-pass stages of the detector key. */
struct SidechainHighPass
{
    double s1 = 0.0, s2 = 0.0;

    /** Filters x with integrator gain g (0 = off) and slope blend twelve (0: 6 dB/oct, 1: 12 dB/oct). */
    double process (double x, double g, double twelve) noexcept
    {
        double h1, h2;
        if (g > 0.0)
        {
            const double onePlusG = 1.0 + g;
            const double w1 = (x - s1) * g / onePlusG;
            const double l1 = s1 + w1;
            h1 = x - l1;
            s1 = flushed (l1 + w1);
            const double w2 = (h1 - s2) * g / onePlusG;
            const double l2 = s2 + w2;
            h2 = h1 - l2;
            s2 = flushed (l2 + w2);
        }
        else
        {
            // Tracking the input lets the filter switch on without a step.
            h1 = h2 = x;
            s1 = s2 = x;
        }
        return isExactly (twelve, 0.0) ? h1 : h1 + (h2 - h1) * twelve;
    }

private:
    static double flushed (double x) noexcept { return x < 1e-30 && x > -1e-30 ? 0.0 : x; }
};
} // namespace tolvane::dynamics
