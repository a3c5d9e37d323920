/*
 * Tests how settings enter the engine. sanitised() replaces non-finite numbers with defaults or
 * zero and clamps the rest to fixed ranges. prepare() clamps sample rate and channel count, maps
 * knee, contour, attack and release into smoothed values, and sets ramp lengths. setParameters()
 * moves values along linear ramps whose length depends on the parameter. getSmoother exposes the
 * current value, length and ramp state of a named smoother, and the last test checks
 * LinearSmoother on its own.
 */
#include "dynamics/Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace tolvane::dynamics;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Sets all sixteen numeric fields to v and leaves every switch at its default.
CompressorParameters allDoubles (double v)
{
    CompressorParameters p;
    for (double* f : { &p.threshold, &p.ratio, &p.attack, &p.release, &p.knee, &p.makeup, &p.sidechainHPF,
                       &p.drive, &p.contour, &p.air, &p.sidechainGain, &p.warmth, &p.output, &p.inputTrim,
                       &p.mix, &p.link })
        *f = v;
    return p;
}

TEST (Sanitising, NotANumberFallsBackToDefaultsOrZero)
{
    const auto s = allDoubles (nan).sanitised();
    EXPECT_EQ (s.threshold, -18.0);
    EXPECT_EQ (s.ratio, 4.0);
    EXPECT_EQ (s.attack, 10.0);
    EXPECT_EQ (s.release, 100.0);
    EXPECT_EQ (s.knee, 6.0);
    EXPECT_EQ (s.mix, 100.0);
    EXPECT_EQ (s.link, 100.0);
    for (double v : { s.makeup, s.sidechainHPF, s.drive, s.contour, s.air, s.sidechainGain, s.warmth, s.output,
                      s.inputTrim })
        EXPECT_EQ (v, 0.0);
}

TEST (Sanitising, ClampsToRangesAndKeepsSwitches)
{
    auto high = allDoubles (1e9);
    // Sanitising clamps only numbers: switches set here stay set, and those left alone stay false.
    high.bypass = high.safetyClip = high.sidechainListen = true;
    const auto h = high.sanitised();
    EXPECT_EQ (h.threshold, 0.0);
    EXPECT_EQ (h.ratio, 20.0);
    EXPECT_EQ (h.attack, 100.0);
    EXPECT_EQ (h.release, 2000.0);
    EXPECT_EQ (h.knee, 24.0);
    EXPECT_EQ (h.makeup, 24.0);
    EXPECT_EQ (h.sidechainHPF, 400.0);
    EXPECT_EQ (h.drive, 100.0);
    EXPECT_EQ (h.contour, 100.0);
    EXPECT_EQ (h.sidechainGain, 24.0);
    EXPECT_EQ (h.output, 12.0);
    EXPECT_EQ (h.inputTrim, 12.0);
    EXPECT_TRUE (h.bypass && h.safetyClip && h.sidechainListen);
    EXPECT_FALSE (h.smoothPeak || h.driveComp || h.sidechainSlope12);

    const auto l = allDoubles (-inf).sanitised();
    EXPECT_EQ (l.threshold, -18.0); // infinite is replaced before clamping
    const auto low = allDoubles (-1e9).sanitised();
    EXPECT_EQ (low.threshold, -60.0);
    EXPECT_EQ (low.ratio, 1.0);
    EXPECT_EQ (low.attack, 0.1);
    EXPECT_EQ (low.release, 10.0);
    EXPECT_EQ (low.makeup, -12.0);
    EXPECT_EQ (low.contour, -100.0);
    EXPECT_EQ (low.sidechainGain, -24.0);
    EXPECT_EQ (low.output, -24.0);
    EXPECT_EQ (low.inputTrim, -24.0);
    EXPECT_EQ (low.mix, 0.0);
    EXPECT_EQ (low.link, 0.0);
}

struct ContourCase
{
    double knee, contour, attack, release;
    double expectedKnee, expectedAttackMs, expectedReleaseMs, expectedRmsShare;
};

class ContourMapping : public ::testing::TestWithParam<ContourCase>
{
};

// Preparing snaps each smoother to its target, so current already holds the mapped values. Attack
// and release are stored as one-pole coefficients exp(-1/(ms·fs/1000)); for example, 10 ms at 48
// kHz is 480 samples, giving exp(-1/480) ≈ 0.99792.
TEST_P (ContourMapping, GivesKneeTimeConstantsAndRmsShare)
{
    const auto& c = GetParam();
    const double fs = 48000.0;
    CompressorParameters p;
    p.knee = c.knee;
    p.contour = c.contour;
    p.attack = c.attack;
    p.release = c.release;
    Compressor engine;
    engine.prepare (fs, 2, p);
    EXPECT_NEAR (engine.getSmoother (smoothed::knee).current, c.expectedKnee, 1e-12);
    EXPECT_NEAR (engine.getSmoother (smoothed::attack).current, std::exp (-1.0 / (c.expectedAttackMs * 0.001 * fs)), 1e-14);
    EXPECT_NEAR (engine.getSmoother (smoothed::release).current, std::exp (-1.0 / (c.expectedReleaseMs * 0.001 * fs)), 1e-14);
    EXPECT_EQ (engine.getSmoother (smoothed::contourRms).current, c.expectedRmsShare);
}

// In these cases attack scales by 2, and release by 2.5, raised to contour/100; -50 gives 10/√2
// and 100/√2.5 ms. The knee rises 6 dB at +100 and drops 3 dB at -100, stopping at 0. The RMS
// share is 1 at +100 and 0 at or below 0.
INSTANTIATE_TEST_SUITE_P (Cases, ContourMapping,
                          ::testing::Values (ContourCase { 6, -100, 10, 100, 3, 5, 40, 0 },
                                             ContourCase { 6, 100, 10, 100, 12, 20, 250, 1 },
                                             ContourCase { 24, 100, 10, 100, 30, 20, 250, 1 },
                                             ContourCase { 0, -50, 10, 100, 0, 10 / std::numbers::sqrt2, 100 / std::sqrt (2.5), 0 },
                                             ContourCase { 0, 100, 1, 1000, 6, 2, 2500, 1 },
                                             ContourCase { 6, 0, 10, 100, 6, 10, 100, 0 }));

TEST (Preparing, ClampsSampleRateAndChannels)
{
    Compressor engine;
    // Rates are clamped to 8 kHz through 768 kHz, with NaN going to 48 kHz, and channels to one or
    // two. The 20, 10 and 5 ms ramps of slope, key source and bypass give 160 samples at 8 kHz and
    // 960, 480 and 240 at 48 kHz.
    engine.prepare (4000.0, 1, {});
    EXPECT_EQ (engine.getSampleRate(), 8000.0);
    EXPECT_EQ (engine.getSmoother (smoothed::slope).length, 160);
    engine.prepare (nan, 6, {});
    EXPECT_EQ (engine.getSampleRate(), 48000.0);
    EXPECT_EQ (engine.getNumChannels(), 2);
    EXPECT_EQ (engine.getSmoother (smoothed::slope).length, 960);
    EXPECT_EQ (engine.getSmoother (smoothed::external).length, 480);
    EXPECT_EQ (engine.getSmoother (smoothed::active).length, 240);
    engine.prepare (1e7, 0, {});
    EXPECT_EQ (engine.getSampleRate(), 768000.0);
    EXPECT_EQ (engine.getNumChannels(), 1);
}

TEST (Preparing, HighPassGainIsZeroWhenOffAndTangentOtherwise)
{
    Compressor engine;
    CompressorParameters p;
    engine.prepare (48000.0, 2, p);
    EXPECT_EQ (engine.getSmoother (smoothed::highPassGain).current, 0.0);
    p.sidechainHPF = 100.0;
    engine.prepare (48000.0, 2, p);
    // With the high-pass off the gain is 0. When on, it is tan(π·fc/fs), the prewarped coefficient
    // of a bilinear-transform filter: 100 Hz at 48 kHz gives about 0.006545, and 400 Hz at 8 kHz
    // gives tan(π/20) ≈ 0.1584.
    EXPECT_DOUBLE_EQ (engine.getSmoother (smoothed::highPassGain).current, std::tan (std::numbers::pi * 100.0 / 48000.0));
    p.sidechainHPF = 400.0;
    engine.prepare (8000.0, 2, p);
    EXPECT_DOUBLE_EQ (engine.getSmoother (smoothed::highPassGain).current, std::tan (std::numbers::pi * 400.0 / 8000.0));
}

// Runs n samples of silence through the engine.
void run (Compressor& engine, int n)
{
    std::vector<double> l (static_cast<size_t> (n)), r (static_cast<size_t> (n));
    double* ch[] = { l.data(), r.data() };
    engine.process (ch, 2, n, static_cast<const double* const*> (nullptr), 0);
}

struct RampCase
{
    double sampleRate;
    int blockSize;
};

class Ramps : public ::testing::TestWithParam<RampCase>
{
};

TEST_P (Ramps, RatioChangeMovesSlopeLinearlyThenHoldsExactly)
{
    const auto [fs, blockSize] = GetParam();
    Compressor engine;
    CompressorParameters p;
    p.ratio = 2.0;
    engine.prepare (fs, 2, p);
    // The slope stored is 1 - 1/ratio: ratio 2 gives 0.5, and ratio 4 gives 0.75.
    EXPECT_EQ (engine.getSmoother (smoothed::slope).current, 0.5);

    p.ratio = 4.0;
    // The ramp length is 20 ms truncated to whole samples: 960 at 48 kHz, 882 at 44.1 kHz, 1920 at
    // 96 kHz.
    const int length = static_cast<int> (std::trunc (0.02 * fs));
    std::vector<double> slopes;
    while (static_cast<int> (slopes.size()) < length + 50)
    {
        engine.setParameters (p, false); // the same settings every block never restart the ramp
        for (int i = 0; i < blockSize; ++i)
        {
            run (engine, 1);
            slopes.push_back (engine.getSmoother (smoothed::slope).current);
        }
    }
    // Sample i of the ramp, counted from 0, sits at 0.5 + 0.25·(i+1)/length; after the first
    // sample at 48 kHz that is 0.5 + 0.25/960.
    for (int i = 0; i < length - 1; ++i)
        ASSERT_NEAR (slopes[static_cast<size_t> (i)], 0.5 + 0.25 * (i + 1) / length, 1e-12) << i;
    // The sample before the last must still fall short of the target. From sample length-1 on, the
    // slope must be exactly 0.75, not a value left off by accumulated steps.
    EXPECT_LT (slopes[static_cast<size_t> (length - 2)], 0.75);
    for (size_t i = static_cast<size_t> (length - 1); i < slopes.size(); ++i)
        ASSERT_EQ (slopes[i], 0.75) << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, Ramps,
                          ::testing::Values (RampCase { 48000.0, 64 }, RampCase { 44100.0, 1 }, RampCase { 96000.0, 500 }));

TEST (Ramps, BypassAndSourceUseShortRamps)
{
    Compressor engine;
    CompressorParameters p;
    engine.prepare (48000.0, 2, p);
    p.bypass = true;
    p.sidechainExternal = true;
    engine.setParameters (p, false);
    // Bypass uses a 240-sample ramp: still above 0 after 239 samples and exactly 0 after 240.
    run (engine, 239);
    EXPECT_GT (engine.getSmoother (smoothed::active).current, 0.0);
    run (engine, 1);
    EXPECT_EQ (engine.getSmoother (smoothed::active).current, 0.0);
    // The key-source ramp is 480 samples, so it is still short of 1 after 240 and reaches exactly
    // 1 after 480.
    EXPECT_LT (engine.getSmoother (smoothed::external).current, 1.0);
    run (engine, 240);
    EXPECT_EQ (engine.getSmoother (smoothed::external).current, 1.0);
}

TEST (Ramps, HostBypassAffectsOnlyActiveAndListen)
{
    Compressor engine;
    CompressorParameters p;
    p.sidechainListen = true;
    engine.prepare (48000.0, 2, p);
    EXPECT_EQ (engine.getSmoother (smoothed::listen).current, 1.0);
    // The second argument is the host's bypass. After a full 960 samples it has closed active and
    // listen, while mix stays at 1.
    engine.setParameters (p, true);
    run (engine, 960);
    EXPECT_EQ (engine.getSmoother (smoothed::active).current, 0.0);
    EXPECT_EQ (engine.getSmoother (smoothed::listen).current, 0.0);
    EXPECT_EQ (engine.getSmoother (smoothed::mix).current, 1.0);
}

TEST (Ramps, RetargetingMidRampRestartsFromPresentValue)
{
    LinearSmoother s;
    s.length = 4;
    s.snap (0.0);
    s.setTarget (4.0);
    EXPECT_EQ (s.next(), 1.0);
    EXPECT_EQ (s.next(), 2.0);
    // Setting the same target again does not restart the ramp, so it keeps its step of 1 and
    // reaches 3.
    s.setTarget (4.0);
    EXPECT_EQ (s.next(), 3.0);
    // A new target restarts a full four-step ramp from the present value 3. Steps of (-1 - 3)/4 =
    // -1 give 2, 1, 0 and -1, and then -1 holds.
    s.setTarget (-1.0);
    EXPECT_EQ (s.remaining, 4);
    EXPECT_EQ (s.next(), 2.0);
    EXPECT_EQ (s.next(), 1.0);
    EXPECT_EQ (s.next(), 0.0);
    EXPECT_EQ (s.next(), -1.0);
    EXPECT_EQ (s.next(), -1.0);
}
} // namespace
