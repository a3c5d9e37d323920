#include "dynamics/FastMath.h"

#include "dynamics/Lanes.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
    #include <immintrin.h>
#endif

// The 256-bit kernels below pass 256-bit vectors only between functions built for them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tolvane::dynamics::fastmath
{
namespace
{
    Tables build()
    {
        Tables t;
        for (std::size_t j = 0; j < t.inverse.size(); ++j)
        {
            const double centre = 1.0 + (static_cast<double> (j) + 0.5) / static_cast<double> (t.inverse.size());
            t.inverse[j] = 1.0 / centre;
            t.log10Centre[j] = -std::log10 (t.inverse[j]);
        }
        for (std::size_t j = 0; j < t.powerOfTwo.size(); ++j)
            t.powerOfTwo[j] = std::exp2 (static_cast<double> (j) / static_cast<double> (t.powerOfTwo.size()));
        return t;
    }
} // namespace

const Tables tables = build();

namespace
{
    // The lane versions perform the scalar functions' operations in the same order, lane by lane.
    // They differ only where integers meet doubles: a logical shift where the scalar code shifts a
    // value that is never negative there, and exact small integers converted through the magic number.
    /** What log10 computes of x before its table lookups, and the table row j. */
    template <typename V, typename Bits>
    struct Log10Parts
    {
        V e, m;
        Bits j;
    };

    template <typename V, typename Bits, typename Unsigned>
    [[gnu::always_inline]] inline Log10Parts<V, Bits> log10Before (V x) noexcept
    {
        constexpr double magic = 6755399441055744.0; // 1.5 * 2^52
        const Bits bits = reinterpret_cast<Bits> (x);
        const Bits exponent = reinterpret_cast<Bits> (reinterpret_cast<Unsigned> (bits) >> 52) - 1023;
        const V e = reinterpret_cast<V> (exponent + std::bit_cast<std::int64_t> (magic)) - magic;
        const Bits j = reinterpret_cast<Bits> (reinterpret_cast<Unsigned> (bits) >> (52 - Tables::logBits)) & ((1 << Tables::logBits) - 1);
        const V m = reinterpret_cast<V> ((bits & 0x000fffffffffffffll) | 0x3ff0000000000000ll);
        return { e, m, j };
    }

    /** log10 from its parts and the rows of the tables it looked up. */
    template <typename V, typename Bits>
    [[gnu::always_inline]] inline V log10After (const Log10Parts<V, Bits>& parts, V inverse, V centre) noexcept
    {
        const V e = parts.e;
        const V r = parts.m * inverse - 1.0;
        const V r2 = r * r;
        const V lnRest = r2 * ((-0.5 + r * (1.0 / 3.0)) + r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6.0 + r * (1.0 / 7.0))));
        return e * 0.3010299955494702 + (centre + ((r + lnRest) * 0.43429448190325182765 + e * 1.1451100898021838e-10));
    }

    /** What exp10 computes of x before its table lookup, and the table row. */
    template <typename V, typename Bits>
    struct Exp10Parts
    {
        V scale, p;
        Bits row;
    };

    template <typename V, typename Bits, typename Unsigned>
    [[gnu::always_inline]] inline Exp10Parts<V, Bits> exp10Before (V x) noexcept
    {
        constexpr double shift = 6755399441055744.0;
        const V shifted = x * (64.0 * 3.32192809488736234787) + shift;
        const V n = shifted - shift;
        const Bits bits = reinterpret_cast<Bits> (shifted) - std::bit_cast<std::int64_t> (shift);
        const V r = (x - n * (0.3010299955494702 / 64.0)) - n * (1.1451100898021838e-10 / 64.0);
        const V y = r * 2.30258509299404568402;
        const V y2 = y * y;
        const V p = (1.0 + y) + y2 * ((0.5 + y * (1.0 / 6.0)) + y2 * ((1.0 / 24.0 + y * (1.0 / 120.0)) + y2 * (1.0 / 720.0)));
        // floor (bits / 64) + 1023 as (bits + 1023 x 64) / 64: not negative for x above -307
        const Bits biased = reinterpret_cast<Bits> (reinterpret_cast<Unsigned> (bits + 1023 * 64) >> 6);
        const V scale = reinterpret_cast<V> (biased << 52);
        return { scale, p, bits & 63 };
    }

    /** exp10 from its parts and the row of the table it looked up. */
    template <typename V, typename Bits>
    [[gnu::always_inline]] inline V exp10After (const Exp10Parts<V, Bits>& parts, V power) noexcept
    {
        return parts.scale * (power * parts.p);
    }

    /** table[j] in each lane. */
    template <typename V, typename Bits>
    [[gnu::always_inline]] inline V lookUp (const double* table, Bits j) noexcept
    {
        V v;
        for (int l = 0; l < static_cast<int> (sizeof (V) / sizeof (double)); ++l)
            v[l] = table[static_cast<std::size_t> (j[l])];
        return v;
    }

    template <typename V, typename Bits, typename Unsigned>
    [[gnu::always_inline]] inline V log10Lanes (V x) noexcept
    {
        const auto parts = log10Before<V, Bits, Unsigned> (x);
        return log10After (parts, lookUp<V> (tables.inverse.data(), parts.j), lookUp<V> (tables.log10Centre.data(), parts.j));
    }

    template <typename V, typename Bits, typename Unsigned>
    [[gnu::always_inline]] inline V exp10Lanes (V x) noexcept
    {
        const auto parts = exp10Before<V, Bits, Unsigned> (x);
        return exp10After (parts, lookUp<V> (tables.powerOfTwo.data(), parts.row));
    }

    using PairUnsigned = std::uint64_t __attribute__ ((vector_size (16)));
    using QuadUnsigned = std::uint64_t __attribute__ ((vector_size (32)));

    enum class Function
    {
        log10,
        exp10
    };

    template <Function f, typename V, typename Bits, typename Unsigned>
    [[gnu::always_inline]] inline void block (const double* in, double* out, int count) noexcept
    {
        constexpr int laneCount = static_cast<int> (sizeof (V) / sizeof (double));
        int i = 0;
        for (; i + laneCount <= count; i += laneCount)
        {
            V x;
            std::memcpy (&x, in + i, sizeof (x));
            const V y = f == Function::log10 ? log10Lanes<V, Bits, Unsigned> (x) : exp10Lanes<V, Bits, Unsigned> (x);
            std::memcpy (out + i, &y, sizeof (y));
        }
        for (; i < count; ++i)
            out[i] = f == Function::log10 ? log10 (in[i]) : exp10 (in[i]);
    }

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(KL24_NO_WIDE_KERNELS)
    // With 256-bit registers the tables are read by gathers, one per table and four values, rather
    // than a load and an insert per lane. The gathers are written here: a function inlined into
    // these is built for the baseline processor, and GCC would not inline the intrinsic into it.
    using lanes::Quad, lanes::QuadBits;
    [[gnu::target ("avx2")]] void log10Wide (const double* in, double* out, int count) noexcept
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            Quad x;
            std::memcpy (&x, in + i, sizeof (x));
            const auto parts = log10Before<Quad, QuadBits, QuadUnsigned> (x);
            const auto j = reinterpret_cast<__m256i> (parts.j);
            const Quad y = log10After (parts, reinterpret_cast<Quad> (_mm256_i64gather_pd (tables.inverse.data(), j, 8)),
                                       reinterpret_cast<Quad> (_mm256_i64gather_pd (tables.log10Centre.data(), j, 8)));
            std::memcpy (out + i, &y, sizeof (y));
        }
        for (; i < count; ++i)
            out[i] = log10 (in[i]);
    }
    [[gnu::target ("avx2")]] void exp10Wide (const double* in, double* out, int count) noexcept
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            Quad x;
            std::memcpy (&x, in + i, sizeof (x));
            const auto parts = exp10Before<Quad, QuadBits, QuadUnsigned> (x);
            const Quad y = exp10After (parts, reinterpret_cast<Quad> (
                                                  _mm256_i64gather_pd (tables.powerOfTwo.data(), reinterpret_cast<__m256i> (parts.row), 8)));
            std::memcpy (out + i, &y, sizeof (y));
        }
        for (; i < count; ++i)
            out[i] = exp10 (in[i]);
    }
    const bool wide = __builtin_cpu_supports ("avx2");
#else
    constexpr bool wide = false;
    void log10Wide (const double*, double*, int) noexcept {}
    void exp10Wide (const double*, double*, int) noexcept {}
#endif
} // namespace

void log10Block (const double* in, double* out, int count) noexcept
{
    if (wide)
        return log10Wide (in, out, count);
    block<Function::log10, lanes::Pair, lanes::PairBits, PairUnsigned> (in, out, count);
}

void exp10Block (const double* in, double* out, int count) noexcept
{
    if (wide)
        return exp10Wide (in, out, count);
    block<Function::exp10, lanes::Pair, lanes::PairBits, PairUnsigned> (in, out, count);
}
} // namespace tolvane::dynamics::fastmath
