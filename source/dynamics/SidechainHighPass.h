#pragma once

#include "dynamics/Exactly.h"
#include "dynamics/Lanes.h"

namespace tolvane::dynamics
{
/** Two cascaded first-order trapezoidal high-pass stages of the detector key. */
struct SidechainHighPass
{
    double s1 = 0.0, s2 = 0.0;

    /** Filters x with integrator gain g (0 = off) and slope blend twelve (0: 6 dB/oct, 1: 12 dB/oct). */
    double process (double x, double g, double twelve) noexcept { return step (x, s1, s2, g, twelve); }

    /** The filter step on one value or on a pair of channels (lane by lane the same arithmetic). */
    template <typename V>
    static V step (V x, V& state1, V& state2, double g, double twelve) noexcept
    {
        V h1, h2;
        if (g > 0.0)
        {
            const double onePlusG = 1.0 + g;
            const V w1 = (x - state1) * g / onePlusG;
            const V l1 = state1 + w1;
            h1 = x - l1;
            state1 = flushed (l1 + w1);
            const V w2 = (h1 - state2) * g / onePlusG;
            const V l2 = state2 + w2;
            h2 = h1 - l2;
            state2 = flushed (l2 + w2);
        }
        else
        {
            // Tracking the input lets the filter switch on without a step.
            h1 = h2 = x;
            state1 = state2 = x;
        }
        return isExactly (twelve, 0.0) ? h1 : h1 + (h2 - h1) * twelve;
    }

    /** True when both states are zero: then a silent input gives exactly 0 and leaves them at zero,
        so the filter of a key channel that is not connected need not run. */
    bool isAtRest() const noexcept { return isExactly (s1, 0.0) && isExactly (s2, 0.0); }

private:
    static double flushed (double x) noexcept { return x < 1e-30 && x > -1e-30 ? 0.0 : x; }
    static lanes::Pair flushed (lanes::Pair x) noexcept
    {
        return lanes::select (lanes::absolute (x) < 1e-30, lanes::Pair {}, x);
    }
};
} // namespace tolvane::dynamics
