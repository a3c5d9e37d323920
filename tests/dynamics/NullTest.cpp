/*
 * Runs the engine on stereo noise with settings that should leave the signal alone. Every output
 * sample must exactly equal the input from latencySamples earlier, times the trim gain where the
 * case expects it. Parameters are set again before each 100-sample block, and no sidechain is
 * passed.
 */
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tolvane::dynamics;
using namespace kl24test;

namespace
{
// Neutral settings: nothing above the threshold, no colour, nothing added.
CompressorParameters neutral() { return uncompressed(); }

struct NullCase
{
    const char* name;
    CompressorParameters parameters;
    bool trimmed; // expected output is the trimmed input (else the untrimmed one)
};

class Nulls : public ::testing::TestWithParam<NullCase>
{
};

TEST_P (Nulls, OutputIsInputDelayedExactly32Samples)
{
    const auto& c = GetParam();
    // 5 ms at 48 kHz is 240 samples, so 400 leaves margin beyond the ramps.
    constexpr int n = 4000, skip = 400; // skip: past every 5 ms switch ramp
    const double trimGain = std::pow (10.0, c.parameters.inputTrim / 20.0);
    auto left = noise (n, 1, 0.9), right = noise (n, 2, 0.9);
    // Copies are taken before processing, because process writes its output over left and right in
    // place.
    const auto inLeft = left, inRight = right;

    Compressor engine;
    engine.prepare (48000.0, 2, c.parameters);
    double* channels[] = { left.data(), right.data() };
    for (int start = 0; start < n; start += 100)
    {
        double* block[] = { channels[0] + start, channels[1] + start };
        engine.setParameters (c.parameters, false);
        engine.process (block, 2, 100, static_cast<const double* const*> (nullptr), 0);
    }
    for (int i = skip; i < n; ++i)
    {
        const auto src = static_cast<size_t> (i - Compressor::latencySamples);
        const double g = c.trimmed ? trimGain : 1.0;
        ASSERT_EQ (left[static_cast<size_t> (i)], inLeft[src] * g) << c.name << " sample " << i;
        ASSERT_EQ (right[static_cast<size_t> (i)], inRight[src] * g) << c.name << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, Nulls,
    ::testing::Values (
        NullCase { "neutral", neutral(), true },
        NullCase { "neutral trimmed", with (neutral(), [] (auto& p) { p.inputTrim = -7.5; }), true },
        NullCase { "bypass", with (neutral(), [] (auto& p) { p.bypass = true; p.inputTrim = 6.0; p.makeup = 12.0; }), false }),
    [] (const auto& testInfo) {
        // GoogleTest parameter names allow only letters, digits and underscores, so "neutral
        // trimmed" becomes "neutral_trimmed".
        std::string s = testInfo.param.name;
        for (auto& ch : s)
            if (! std::isalnum (static_cast<unsigned char> (ch)))
                ch = '_';
        return s;
    });
} // namespace
