#pragma once

#include "dynamics/Lanes.h"

namespace tolvane::dynamics
{
/** tanh(x) as numerator / denominator, accurate to a few units in the last place of a double.
    Branch-free, so it runs on several lanes as fast as on one; the caller folds its own scaling
    into the single division. Arithmetic::mulAdd does its multiply-adds (lanes::Separate for the
    same bits everywhere). */
template <typename Arithmetic = lanes::Separate, typename V>
[[gnu::always_inline]] inline void tanhParts (V x, V& numerator, V& denominator) noexcept
{
    using namespace lanes;
    // Beyond 20 tanh rounds to 1 in double precision.
    const V ax = minimum (absolute (x), broadcast<V> (20.0));

    // tanh|x| = (e - 1) / (e + 1) with e = exp(2|x|) = 2^n (Q + P) / (Q - P) after range reduction,
    // that is ((2^n - 1) Q + (2^n + 1) P) / ((2^n + 1) Q + (2^n - 1) P). Written so, the numerator
    // never subtracts nearly equal values: for small |x| (n = 0) it is 2 P, as accurate as P itself.
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const V y = ax + ax;
    const auto madd = [] (V a, V b, V c) { return Arithmetic::mulAdd (a, b, c); };
    const V shifted = madd (y, broadcast<V> (1.4426950408889634073599), broadcast<V> (roundingShift));
    const V n = shifted - broadcast<V> (roundingShift);
    // y - n c as -n c + y: the same value, rounded once when fused.
    const V r = madd (-n, broadcast<V> (1.42860682030941723212e-6), madd (-n, broadcast<V> (6.93145751953125e-1), y));
    const V rr = r * r;
    const V px = r * madd (madd (broadcast<V> (1.26177193074810590878e-4), rr, broadcast<V> (3.02994407707441961300e-2)), rr,
                           broadcast<V> (9.99999999999999999910e-1));
    const V qx = madd (madd (madd (broadcast<V> (3.00198505138664455042e-6), rr, broadcast<V> (2.52448340349684104192e-3)), rr,
                             broadcast<V> (2.27265548208155028766e-1)),
                       rr, broadcast<V> (2.00000000000000000009e0));
    const V scale = fromBits ((bitsOf (shifted) - bitsOf (broadcast<V> (roundingShift)) + 1023) << 52);
    const V up = scale + broadcast<V> (1.0);
    const V down = scale - broadcast<V> (1.0);
    numerator = withSign (madd (down, qx, up * px), signOf (x));
    denominator = madd (up, qx, down * px);
}

/** tanh(x) to within a few units in the last place. */
template <typename V>
inline V fastTanh (V x) noexcept
{
    V numerator, denominator;
    tanhParts (x, numerator, denominator);
    return numerator / denominator;
}
} // namespace tolvane::dynamics
