#pragma once

#include "dynamics/Lanes.h"
#include "dynamics/SampleSteps.h"

#include <type_traits>

namespace tolvane::dynamics
{
/** The fixed +9 dB high shelf that the air control blends in (transposed direct form II). */
struct AirShelf
{
    // The identity until prepared. c1 = b1 - a1 b0 and c2 = b2 - a2 b0 feed the input into the
    // states directly (see step).
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double c1 = 0.0, c2 = 0.0;

    /** Computes the coefficients for sampleRate (corner min(0.38 fs, 10 kHz), slope 0.65). */
    static AirShelf forSampleRate (double sampleRate) noexcept;

    struct State
    {
        double z1 = 0.0, z2 = 0.0;
    };

    /** Filters one sample. */
    double process (double y, State& s) const noexcept { return step (y, s.z1, s.z2); }

    /** One sample of one channel, or of two channels side by side in a pair. */
    template <typename V>
    V step (V y, V& z1, V& z2) const noexcept
    {
        // b1 y - a1 yf + z2 with yf = b0 y + z1 written out, so that the new states wait only for
        // a multiply and an add after the old z1, not for the output first: the recursion is what
        // every sample waits for.
        const V yf = b0 * y + z1;
        const V z1Before = z1;
        z1 = (c1 * y + z2) - a1 * z1Before;
        z2 = c2 * y - a2 * z1Before;
        if constexpr (std::is_same_v<V, double>)
        {
            z1 = flushed (z1);
            z2 = flushed (z2);
        }
        else
        {
            sampleSteps::flushedPairs (z1, z2, 1e-30);
        }
        return yf;
    }

    /** Filters count samples of two channels side by side; the same as process on each, sample by sample. */
    void processPairs (const double* const (&y)[2], double* const (&out)[2], int count, State& left, State& right) const noexcept
    {
        using lanes::Pair;
        Pair z1 { left.z1, right.z1 }, z2 { left.z2, right.z2 };
        for (int i = 0; i < count; ++i)
        {
            const Pair yf = step (Pair { y[0][i], y[1][i] }, z1, z2);
            out[0][i] = yf[0];
            out[1][i] = yf[1];
        }
        left = { z1[0], z2[0] };
        right = { z1[1], z2[1] };
    }

private:
    static double flushed (double x) noexcept { return x < 1e-30 && x > -1e-30 ? 0.0 : x; }
};
} // namespace tolvane::dynamics
