#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace tolvane::dynamics::lanes
{
/** Two doubles processed together (left and right channel); every operation is lane by lane. */
using Pair = double __attribute__ ((vector_size (16)));
using PairBits = std::int64_t __attribute__ ((vector_size (16)));

/** The same small set of operations for one double and for a pair, so one kernel serves both. */
inline double select (bool mask, double a, double b) noexcept { return mask ? a : b; }
// Masks are comparisons' results, all ones or all zeros per lane. The conditional operator rather
// than the same written with bit operations: GCC then sees a maximum or minimum where a select
// gives one, and uses a single instruction for it.
inline Pair select (PairBits mask, Pair a, Pair b) noexcept { return mask ? a : b; }

/** True when the mask is set in either lane: one sign-bit gather where there is one, rather than
    moving both lanes to integer registers. */
inline bool anyLane (PairBits mask) noexcept
{
#if defined(__SSE2__)
    return __builtin_ia32_movmskpd (reinterpret_cast<Pair> (mask)) != 0;
#else
    return (mask[0] | mask[1]) != 0;
#endif
}

inline double absolute (double x) noexcept { return std::fabs (x); }
inline Pair absolute (Pair x) noexcept
{
    return reinterpret_cast<Pair> (reinterpret_cast<PairBits> (x) & PairBits { INT64_MAX, INT64_MAX });
}

inline double signOf (double x) noexcept { return std::bit_cast<double> (std::bit_cast<std::uint64_t> (x) & 0x8000000000000000ull); }
inline Pair signOf (Pair x) noexcept
{
    return reinterpret_cast<Pair> (reinterpret_cast<PairBits> (x) & PairBits { INT64_MIN, INT64_MIN });
}

/** x with the sign bit of s added (x must be positive or +0). */
inline double withSign (double x, double s) noexcept
{
    return std::bit_cast<double> (std::bit_cast<std::uint64_t> (x) | std::bit_cast<std::uint64_t> (s));
}
inline Pair withSign (Pair x, Pair s) noexcept
{
    return reinterpret_cast<Pair> (reinterpret_cast<PairBits> (x) | reinterpret_cast<PairBits> (s));
}

inline double minimum (double a, double b) noexcept { return b < a ? b : a; }
inline Pair minimum (Pair a, Pair b) noexcept { return select (b < a, b, a); }

inline std::int64_t bitsOf (double x) noexcept { return std::bit_cast<std::int64_t> (x); }
inline PairBits bitsOf (Pair x) noexcept { return reinterpret_cast<PairBits> (x); }
inline double fromBits (std::int64_t b) noexcept { return std::bit_cast<double> (b); }
inline Pair fromBits (PairBits b) noexcept { return reinterpret_cast<Pair> (b); }

/** Four doubles (two pairs), for code compiled for 256-bit registers; every operation is lane by lane. */
// Quad code is only ever inlined into functions built for 256-bit registers, so the calling
// convention of a 256-bit argument never comes into play.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using Quad = double __attribute__ ((vector_size (32)));
using QuadBits = std::int64_t __attribute__ ((vector_size (32)));

// Written with bit operations: the baseline kernels use quads too, in pairs of SSE2 registers, and
// there GCC builds the conditional operator on 256-bit vectors lane by lane.
[[gnu::always_inline]] inline Quad select (QuadBits mask, Quad a, Quad b) noexcept
{
    return reinterpret_cast<Quad> ((mask & reinterpret_cast<QuadBits> (a)) | (~mask & reinterpret_cast<QuadBits> (b)));
}
[[gnu::always_inline]] inline Quad absolute (Quad x) noexcept
{
    return reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (x) & QuadBits { INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX });
}
[[gnu::always_inline]] inline Quad signOf (Quad x) noexcept
{
    return reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (x) & QuadBits { INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN });
}
[[gnu::always_inline]] inline Quad withSign (Quad x, Quad s) noexcept
{
    return reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (x) | reinterpret_cast<QuadBits> (s));
}
[[gnu::always_inline]] inline Quad minimum (Quad a, Quad b) noexcept { return select (b < a, b, a); }
[[gnu::always_inline]] inline QuadBits bitsOf (Quad x) noexcept { return reinterpret_cast<QuadBits> (x); }
[[gnu::always_inline]] inline Quad fromBits (QuadBits b) noexcept { return reinterpret_cast<Quad> (b); }

#pragma GCC diagnostic pop

/** a x b + c with the product and the sum rounded separately: the same bits on every processor.
    Code that may fuse them takes the multiply-add as a parameter with this default. */
struct Separate
{
    template <typename V>
    [[gnu::always_inline]] static inline V mulAdd (V a, V b, V c) noexcept
    {
        return a * b + c;
    }
};

template <typename V>
[[gnu::always_inline]] constexpr V broadcast (double x) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        return x;
    else if constexpr (sizeof (V) == 16)
        return V { x, x };
    else
        return V { x, x, x, x };
}
} // namespace tolvane::dynamics::lanes
