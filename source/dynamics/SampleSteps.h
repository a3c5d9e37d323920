#pragma once

#include "dynamics/Exactly.h"

#include <algorithm>
#include <cmath>

/** Small steps the engine's sample loops share. */
namespace tolvane::dynamics::sampleSteps
{
inline constexpr double sampleLimit = 1000000.0;
inline constexpr double levelFloor = 1e-12; // -240 dB
inline constexpr double stateFloor = 1e-30;
inline constexpr int steadyLength = 64; // samples the steady loop handles per pass

/** A host sample as the engine reads it: finite and within plus or minus 1000000. */
inline double readSample (double x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -sampleLimit, sampleLimit) : 0.0;
}

inline double decibelsToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }
inline double gainToDecibels (double gain) noexcept { return 20.0 * std::log10 (std::max (gain, levelFloor)); }

/** a when t is 0, b when t is 1, the straight line between otherwise. */
inline double blend (double a, double b, double t) noexcept
{
    if (isExactly (t, 0.0))
        return a;
    if (isExactly (t, 1.0))
        return b;
    return a + (b - a) * t;
}
} // namespace tolvane::dynamics::sampleSteps
