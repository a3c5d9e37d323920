#pragma once

#include "dynamics/Lanes.h"

namespace tolvane::dynamics
{
/** tanh(x) as numerator / denominator, accurate to a few units in the last place of a double.
    Branch-free, so it runs on a pair of lanes as fast as on one; the caller folds its own
    scaling into the single division. */
template <typename V>
inline void tanhParts (V x, V& numerator, V& denominator) noexcept
{
    using namespace lanes;
    // Beyond 20 tanh rounds to 1 in double precision.
    const V ax = minimum (absolute (x), broadcast<V> (20.0));

    // |x| < 0.625: x + x^3 P(x^2) / Q(x^2).
    const V z = ax * ax;
    const V p = (broadcast<V> (-9.64399179425052238628e-1) * z + broadcast<V> (-9.92877231001918586564e1)) * z
                + broadcast<V> (-1.61468768441708447952e3);
    const V q = ((z + broadcast<V> (1.12811678491632931402e2)) * z + broadcast<V> (2.23548839060100448583e3)) * z
                + broadcast<V> (4.84406305325125486048e3);
    const V smallNumerator = ax * q + ax * z * p;

    // Otherwise (e - 1) / (e + 1) with e = exp(2|x|) = 2^n (Q + P) / (Q - P) after range reduction.
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const V y = ax + ax;
    const V shifted = y * broadcast<V> (1.4426950408889634073599) + broadcast<V> (roundingShift);
    const V n = shifted - broadcast<V> (roundingShift);
    const V r = (y - n * broadcast<V> (6.93145751953125e-1)) - n * broadcast<V> (1.42860682030941723212e-6);
    const V rr = r * r;
    const V px = r * ((broadcast<V> (1.26177193074810590878e-4) * rr + broadcast<V> (3.02994407707441961300e-2)) * rr
                      + broadcast<V> (9.99999999999999999910e-1));
    const V qx = ((broadcast<V> (3.00198505138664455042e-6) * rr + broadcast<V> (2.52448340349684104192e-3)) * rr
                  + broadcast<V> (2.27265548208155028766e-1)) * rr
                 + broadcast<V> (2.00000000000000000009e0);
    const V scale = fromBits ((bitsOf (shifted) - bitsOf (broadcast<V> (roundingShift)) + 1023) << 52);
    const V grow = scale * (qx + px);
    const V shrink = qx - px;

    const auto small = ax < broadcast<V> (0.625);
    numerator = withSign (select (small, smallNumerator, grow - shrink), signOf (x));
    denominator = select (small, q, grow + shrink);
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
