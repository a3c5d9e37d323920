#pragma once

#include <bit>
#include <cstdint>

namespace tolvane::dynamics::fastmath
{
/** e^r for |r| <= 0.35 as a rational function, accurate to about one unit in the last place. */
inline double expReduced (double r) noexcept
{
    const double rr = r * r;
    const double p = r * ((1.26177193074810590878e-4 * rr + 3.02994407707441961300e-2) * rr + 9.99999999999999999910e-1);
    const double q = ((3.00198505138664455042e-6 * rr + 2.52448340349684104192e-3) * rr + 2.27265548208155028766e-1) * rr
                     + 2.00000000000000000009e0;
    return (q + p) / (q - p);
}

/** 2^n for an integral n in the normal range. */
inline double powerOfTwo (double n) noexcept
{
    constexpr double shift = 6755399441055744.0; // 1.5 * 2^52
    return std::bit_cast<double> ((std::bit_cast<std::int64_t> (n + shift) - std::bit_cast<std::int64_t> (shift) + 1023) << 52);
}

/** 10^x for |x| <= 300, within a few units in the last place of std::pow (10, x); exactly 1 at 0. */
inline double exp10 (double x) noexcept
{
    constexpr double shift = 6755399441055744.0;
    const double n = (x * 3.32192809488736234787 + shift) - shift; // nearest integer to x log2(10)
    // x - n log10(2), with log10(2) split so that n times the first part (32 bits) is exact
    const double r = (x - n * 0.3010299955494702) - n * 1.1451100898021838e-10;
    return powerOfTwo (n) * expReduced (r * 2.30258509299404568402);
}

/** log10(x) for positive normal x, within a few units in the last place of std::log10. */
inline double log10 (double x) noexcept
{
    // x = 2^e m with m in [sqrt(1/2), sqrt(2)); log(m) = 2 atanh(z), z = (m - 1) / (m + 1)
    const auto bits = std::bit_cast<std::int64_t> (x);
    std::int64_t e = (bits >> 52) - 1023;
    double m = std::bit_cast<double> ((bits & 0x000fffffffffffffll) | 0x3ff0000000000000ll);
    if (m > 1.41421356237309504880)
    {
        m *= 0.5;
        e += 1;
    }
    const double z = (m - 1.0) / (m + 1.0);
    const double w = z * z;
    // atanh series: 2z (1 + w/3 + w^2/5 + ...), |z| <= 0.1716, w <= 0.02944
    const double series =
        ((((((((w * (2.0 / 19.0) + 2.0 / 17.0) * w + 2.0 / 15.0) * w + 2.0 / 13.0) * w + 2.0 / 11.0) * w + 2.0 / 9.0) * w
            + 2.0 / 7.0) * w + 2.0 / 5.0) * w + 2.0 / 3.0) * w;
    const double lnM = 2.0 * z + z * series; // z series < 2z/34: the small tail carries the rounding
    const double de = static_cast<double> (e);
    return de * 0.3010299955494702 + (lnM * 0.43429448190325182765 + de * 1.1451100898021838e-10);
}
} // namespace tolvane::dynamics::fastmath
