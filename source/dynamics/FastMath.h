#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace tolvane::dynamics::fastmath
{
/** Tables of the short-latency logarithm and exponential. */
struct Tables
{
    static constexpr int logBits = 7;
    static constexpr int expBits = 6;
    std::array<double, 1 << logBits> inverse {};      // 1 / c rounded, c the centre of each mantissa interval
    std::array<double, 1 << logBits> log10Centre {};  // -log10 (inverse)
    std::array<double, 1 << expBits> powerOfTwo {};   // 2^(j / 64)

    static const Tables& get() noexcept;
};

// Built before main, so the audio thread never meets a first-use guard; defined with the functions.
extern const Tables tables;

// Inline, so that the scalar functions in other files reach the tables without a call.
inline const Tables& Tables::get() noexcept { return tables; }

/** 10^x for |x| <= 300, within a few units in the last place of std::pow (10, x); exactly 1 at 0. */
inline double exp10 (double x) noexcept
{
    const auto& t = Tables::get();
    constexpr double shift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const double shifted = x * (64.0 * 3.32192809488736234787) + shift;
    const double n = shifted - shift; // nearest integer to 64 x log2(10)
    const auto bits = std::bit_cast<std::int64_t> (shifted) - std::bit_cast<std::int64_t> (shift);
    // x - n log10(2) / 64, with the constant split so that n times the first part (32 bits) is exact
    const double r = (x - n * (0.3010299955494702 / 64.0)) - n * (1.1451100898021838e-10 / 64.0);
    const double y = r * 2.30258509299404568402; // |y| <= 0.0055
    const double y2 = y * y;
    const double p = (1.0 + y) + y2 * ((0.5 + y * (1.0 / 6.0)) + y2 * ((1.0 / 24.0 + y * (1.0 / 120.0)) + y2 * (1.0 / 720.0)));
    const double scale = std::bit_cast<double> (((bits >> 6) + 1023) << 52);
    return scale * (t.powerOfTwo[static_cast<std::size_t> (bits & 63)] * p);
}

/** log10(x) for positive normal x, within a few units in the last place of std::log10. */
inline double log10 (double x) noexcept
{
    const auto& t = Tables::get();
    const auto bits = std::bit_cast<std::int64_t> (x);
    const double e = static_cast<double> ((bits >> 52) - 1023);
    const auto j = static_cast<std::size_t> ((bits >> (52 - Tables::logBits)) & ((1 << Tables::logBits) - 1));
    const double m = std::bit_cast<double> ((bits & 0x000fffffffffffffll) | 0x3ff0000000000000ll); // 1 <= m < 2
    const double r = m * t.inverse[j] - 1.0; // |r| <= 1 / 256
    const double r2 = r * r;
    // log(1 + r) to r^7
    const double lnRest = r2 * ((-0.5 + r * (1.0 / 3.0)) + r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6.0 + r * (1.0 / 7.0))));
    return e * 0.3010299955494702
           + (t.log10Centre[j] + ((r + lnRest) * 0.43429448190325182765 + e * 1.1451100898021838e-10));
}

/** out[i] = log10 (in[i]) for count positive normal values, bit for bit as log10 gives, several at a time. */
void log10Block (const double* in, double* out, int count) noexcept;

/** out[i] = exp10 (in[i]) for count values from -300 to 300, bit for bit as exp10 gives, several at a time. */
void exp10Block (const double* in, double* out, int count) noexcept;
} // namespace tolvane::dynamics::fastmath
