#pragma once

#include "dynamics/Lanes.h"

namespace tolvane::dynamics
{
/** tanh(x) as numerator / denominator, to within 1e-14 relative, for the colour stage. Branch-free,
    so it runs on several lanes as fast as on one; the caller folds its own scaling into the single
    division. Arithmetic::mulAdd does its multiply-adds (lanes::Separate for the same bits
    everywhere). */
template <typename Arithmetic = lanes::Separate, typename V>
[[gnu::always_inline]] inline void shortTanhParts (V x, V& numerator, V& denominator) noexcept
{
    using namespace lanes;
    // Beyond 20 tanh rounds to 1 in double precision.
    V ax;
#if defined(__AVX__)
    // The processor's minimum where the file is built for it: (20 < |x|) ? 20 : |x|, NaN kept, as
    // minimum gives it, in one instruction instead of a comparison and a blend.
    if constexpr (sizeof (V) == 32)
        ax = __builtin_ia32_minpd256 (broadcast<V> (20.0), absolute (x));
    else
#endif
        ax = minimum (absolute (x), broadcast<V> (20.0));

    // exp(2|x|) = 2^n exp(2h), with n the nearest integer to 2|x| / ln 2 and |h| <= ln 2 / 4; the
    // [5/5] Pade approximant of exp(2h) is (Q + P) / (Q - P), within 1e-15 of it there. One
    // constant for ln 2 / 2 suffices: n is at most 58, so h is off by less than 2e-15, and only
    // where tanh is so close to 1 that the error vanishes in its rounding.
    // tanh|x| = (e - 1) / (e + 1) = ((2^n - 1) Q + (2^n + 1) P) / ((2^n + 1) Q + (2^n - 1) P): for
    // small |x| (n = 0) the numerator is 2 P, as accurate relative to |x| as P itself.
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const auto madd = [] (V a, V b, V c) { return Arithmetic::mulAdd (a, b, c); };
    const V shifted = madd (ax, broadcast<V> (2.0 * 1.4426950408889634073599), broadcast<V> (roundingShift));
    const V n = shifted - broadcast<V> (roundingShift);
    const V h = madd (-n, broadcast<V> (0.5 * 0.6931471805599453094172), ax);
    const V hh = h * h;
    const V p = h * madd (madd (hh, broadcast<V> (1.0 / 945.0), broadcast<V> (1.0 / 9.0)), hh, broadcast<V> (1.0));
    const V q = madd (madd (hh, broadcast<V> (1.0 / 63.0), broadcast<V> (4.0 / 9.0)), hh, broadcast<V> (1.0));
    const V scale = fromBits ((bitsOf (shifted) - bitsOf (broadcast<V> (roundingShift)) + 1023) << 52);
    const V up = scale + broadcast<V> (1.0);
    const V down = scale - broadcast<V> (1.0);
    numerator = withSign (madd (down, q, up * p), signOf (x));
    denominator = madd (up, q, down * p);
}

/** tanh(x) to within 1e-14 relative, from shortTanhParts. */
template <typename V>
inline V shortTanh (V x) noexcept
{
    V numerator, denominator;
    shortTanhParts (x, numerator, denominator);
    return numerator / denominator;
}
} // namespace tolvane::dynamics
