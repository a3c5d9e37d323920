/*
 * Checks the block forms of fastmath::log10 and exp10 against their scalar forms bit for bit, and
 * the scalar forms against the standard library to a few ulps. It also checks shortTanh against
 * std::tanh from subnormals to infinity. Inputs are fixed edge values plus draws from fixed-seed
 * generators, so every run tests the same numbers.
 */
#include "dynamics/FastMath.h"
#include "dynamics/ShortTanh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace tolvane::dynamics;

namespace
{
// Values the detector meets: the level floor, powers of two and the edges of the table intervals, and a
// spread of random levels. An odd count leaves a tail for the one-at-a-time path.
std::vector<double> levels()
{
    // 1 + 1/128 and the double just below it straddle an interval edge, and 1.9999999999 sits just
    // under the next power of two.
    std::vector<double> v { 1e-12, 1.0, 2.0, 0.5, 1e6, 1.0 + 1.0 / 128.0, std::nextafter (1.0 + 1.0 / 128.0, 0.0), 1.9999999999 };
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> exponent (-12.0, 7.0);
    for (int i = 0; i < 1001; ++i)
        v.push_back (std::pow (10.0, exponent (rng)));
    return v;
}

std::vector<double> exponents()
{
    // Covers both signed zeros, the ends of the ±300 range, a 1/64 step each way and small values.
    // The random draws alternate between the full range and ±2.
    std::vector<double> v { 0.0, -0.0, 1.0, -1.0, 300.0, -300.0, 1.0 / 64.0, -1.0 / 64.0, 0.05, -12.0 };
    std::mt19937 rng (8);
    std::uniform_real_distribution<double> u (-300.0, 300.0), small (-2.0, 2.0);
    for (int i = 0; i < 1001; ++i)
        v.push_back (i % 2 == 0 ? u (rng) : small (rng));
    return v;
}

bool withinUlps (double a, double b, std::int64_t ulps)
{
    // Subtracting bit patterns as integers counts the doubles between a and b when both have the
    // same sign, which holds for the positive powers of ten compared here.
    return std::abs (std::bit_cast<std::int64_t> (a) - std::bit_cast<std::int64_t> (b)) <= ulps;
}
} // namespace

TEST (FastMath, BlocksGiveTheScalarResultsBitForBit)
{
    for (const bool isLog : { true, false })
    {
        const auto in = isLog ? levels() : exponents();
        // Small counts around 4, zero, and the full odd length of the input list.
        for (const int count : { 0, 1, 3, 4, 5, static_cast<int> (in.size()) })
        {
            // Slots past count keep -7.0, so the loop after the comparison catches any write
            // beyond count.
            std::vector<double> out (in.size(), -7.0);
            if (isLog)
                fastmath::log10Block (in.data(), out.data(), count);
            else
                fastmath::exp10Block (in.data(), out.data(), count);
            for (int i = 0; i < count; ++i)
            {
                const double expected = isLog ? fastmath::log10 (in[static_cast<size_t> (i)]) : fastmath::exp10 (in[static_cast<size_t> (i)]);
                ASSERT_EQ (std::bit_cast<std::uint64_t> (out[static_cast<size_t> (i)]), std::bit_cast<std::uint64_t> (expected))
                    << (isLog ? "log10 of " : "exp10 of ") << in[static_cast<size_t> (i)] << " (count " << count << ")";
            }
            for (size_t i = static_cast<size_t> (count); i < out.size(); ++i)
                ASSERT_EQ (out[i], -7.0) << "wrote past the count";
        }
    }
}

TEST (FastMath, AgreesWithTheLibraryToAFewUlps)
{
    // The log10 bound is absolute (4e-16) for results near zero and relative for larger ones,
    // since it scales by max(1, |log10 x|).
    for (const double x : levels())
        EXPECT_TRUE (std::abs (fastmath::log10 (x) - std::log10 (x)) <= 4e-16 * std::max (1.0, std::abs (std::log10 (x))))
            << "log10 of " << x;
    for (const double x : exponents())
        EXPECT_TRUE (withinUlps (fastmath::exp10 (x), std::pow (10.0, x), 4)) << "exp10 of " << x;
    // exp10 of zero must be exactly 1, not merely within the ulp bound.
    EXPECT_EQ (fastmath::exp10 (0.0), 1.0);
}

// The colour stage's tanh: 1e-14 relative is its stated bound, well inside what the stage's output
// needs, over the whole line from subnormal to saturated and for values that are not numbers.
TEST (ShortTanh, WithinItsBoundOfTheLibraryEverywhere)
{
    std::vector<double> v { 0.0, 4.9e-324, 1e-310, 1e-300, 0.1733, 0.17123460191375983, 0.3466, 0.625, 1.0, 19.06, 20.0, 21.0, 1e300,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity() };
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> exponent (-30.0, 1.5), linear (0.0, 25.0);
    for (int i = 0; i < 4001; ++i)
    {
        v.push_back (std::pow (10.0, exponent (rng)));
        v.push_back (linear (rng));
    }
    for (const double magnitude : v)
        for (const double x : { magnitude, -magnitude })
        {
            const double t = shortTanh (x);
            const double expected = std::tanh (x);
            // At zero the bound is zero, so shortTanh must return zero exactly, and the sign check
            // makes -0.0 map to -0.0.
            EXPECT_TRUE (std::abs (t - expected) <= 1e-14 * std::abs (expected)) << "tanh of " << x << ": " << t << " against " << expected;
            EXPECT_EQ (std::signbit (t), std::signbit (x)) << x;
        }
    // NaN must stay NaN, and -infinity must saturate to exactly -1.
    EXPECT_TRUE (std::isnan (shortTanh (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (shortTanh (-std::numeric_limits<double>::infinity()), -1.0);
}
