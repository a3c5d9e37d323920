#pragma once

#include "dynamics/Exactly.h"
#include "dynamics/Lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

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

/** True when every one of count samples is +0.0, bit for bit (a -0.0 or any other value gives false). */
template <typename Sample>
inline bool allPositiveZero (const Sample* samples, int count) noexcept
{
    // One OR over the bit patterns, with no early exit, so that it runs several samples per instruction.
    using Bits = std::conditional_t<sizeof (Sample) == 4, std::uint32_t, std::uint64_t>;
    static_assert (sizeof (Bits) == sizeof (Sample));
    Bits any = 0;
    for (int i = 0; i < count; ++i)
        any |= std::bit_cast<Bits> (samples[i]);
    return any == 0;
}

// The floors below are almost never reached while a signal plays. They are tested with a branch
// rather than a select: a select would put the comparison on the recursion's critical path, where
// the next sample waits for it.

/** x, or 0 when x is below floor. */
[[gnu::always_inline]] inline double floored (double x, double floor) noexcept
{
    if (__builtin_expect (x < floor, 0))
    {
        // An empty statement the compiler cannot see through: without it, GCC turns the branch into
        // a compare and a blend, on the critical path after all. The register class of a double:
        // "x" on x86, "w" on AArch64; elsewhere no statement, the same bits.
        double zero = 0.0;
#if defined(__x86_64__) || defined(__i386__)
        asm ("" : "+x"(zero));
#elif defined(__aarch64__)
        asm ("" : "+w"(zero));
#endif
        return zero;
    }
    return x;
}

/** Each lane of x, or 0 where it is below floor. */
[[gnu::always_inline]] inline lanes::Pair floored (lanes::Pair x, double floor) noexcept
{
    const auto below = x < floor;
    if (__builtin_expect (lanes::anyLane (below), 0))
        return lanes::select (below, lanes::Pair {}, x);
    return x;
}

/** Each lane of a and of b, or 0 where its magnitude is below floor; one test for both pairs. */
[[gnu::always_inline]] inline void flushedPairs (lanes::Pair& a, lanes::Pair& b, double floor) noexcept
{
    const auto smallA = lanes::absolute (a) < floor;
    const auto smallB = lanes::absolute (b) < floor;
    if (__builtin_expect (lanes::anyLane (smallA | smallB), 0))
    {
        a = lanes::select (smallA, lanes::Pair {}, a);
        b = lanes::select (smallB, lanes::Pair {}, b);
    }
}

/** readSample on both channels of a pair. */
inline lanes::Pair readSample (lanes::Pair x) noexcept
{
    using lanes::Pair;
    const Pair limit { sampleLimit, sampleLimit };
    // as std::clamp: the lower bound, else the upper bound, else the value
#if defined(__SSE2__)
    // The processor's minimum and maximum give the first operand where it compares below (above)
    // the second and the second otherwise: the selects below, one instruction each.
    const Pair clamped = __builtin_ia32_maxpd (-limit, __builtin_ia32_minpd (limit, x));
#else
    const Pair clamped = lanes::select (x < -limit, -limit, lanes::select (limit < x, limit, x));
#endif
    const auto finite = lanes::absolute (x) <= std::numeric_limits<double>::max();
    return lanes::select (finite, clamped, Pair {});
}

/** std::max lane by lane: b where a < b, else a. */
inline lanes::Pair larger (lanes::Pair a, lanes::Pair b) noexcept
{
#if defined(__SSE2__)
    return __builtin_ia32_maxpd (b, a); // b where b > a, else a: the same
#else
    return lanes::select (a < b, b, a);
#endif
}

/** The larger lane of a pair as std::max (std::max (0.0, lane 0), lane 1) gives it. */
inline double largerLane (lanes::Pair a) noexcept { return std::max (std::max (0.0, a[0]), a[1]); }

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

/** blend on both lanes of a pair, towards one value or towards another pair. */
template <typename B>
inline lanes::Pair blend (lanes::Pair a, B b, double t) noexcept
{
    if (isExactly (t, 0.0))
        return a;
    if (isExactly (t, 1.0))
    {
        if constexpr (std::is_same_v<B, double>)
            return lanes::Pair { b, b };
        else
            return b;
    }
    return a + (b - a) * t;
}
} // namespace tolvane::dynamics::sampleSteps
