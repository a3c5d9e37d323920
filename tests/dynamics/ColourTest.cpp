#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <complex>
#include <numbers>
#include <string>

using namespace tolvane::dynamics;
using namespace kl24test;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = std::numbers::pi;

// The level compensation that gives the symmetric curve the RMS of a -9 dBFS sine, from its definition.
double expectedCompensation (int percent)
{
    if (percent == 0)
        return 1.0;
    const double a = percent / 100.0, g = std::pow (10.0, 12.0 * a * std::sqrt (a) / 20.0);
    double in = 0.0, out = 0.0;
    for (int j = 0; j < 256; ++j)
    {
        const double s = std::pow (10.0, -9.0 / 20.0) * std::sin (2.0 * pi * (j + 0.5) / 256.0);
        const double y = (1.0 - a) * s + a * std::tanh (g * s) / g;
        in += s * s;
        out += y * y;
    }
    return std::sqrt (in / out);
}

TEST (DriveStage, CompensationTableMatchesItsDefinition)
{
    Compressor engine;
    engine.prepare (fs, 2, {});
    const auto& stage = engine.getDriveStage();
    EXPECT_EQ (stage.getCompensation (0), 1.0);
    for (int i : { 1, 25, 50, 77, 100 })
        EXPECT_NEAR (stage.getCompensation (i), expectedCompensation (i), 1e-12) << i;
    EXPECT_NEAR (stage.getCompensation (50), 1.0390, 5e-5);
    EXPECT_NEAR (stage.getCompensation (100), 1.4262, 5e-5);
}

TEST (DriveStage, FilterHasUnitDcGainAndIsSymmetric)
{
    Compressor engine;
    engine.prepare (44100.0, 2, {});
    const auto& stage = engine.getDriveStage();
    double sum = 0.0;
    for (int i = 0; i < DriveStage::numTaps; ++i)
    {
        sum += stage.getTap (i);
        EXPECT_NEAR (stage.getTap (i), stage.getTap (128 - i), 1e-16);
    }
    EXPECT_NEAR (sum, 1.0, 1e-15);
    // The prototype cuts off at 0.1125 of the oversampled rate: its centre tap is 0.225 before normalising.
    double raw = 0.0;
    for (int i = 0; i <= 128; ++i)
    {
        const int n = i - 64;
        const double sinc = n == 0 ? 0.225 : std::sin (0.225 * pi * n) / (pi * n);
        raw += sinc * (0.42 - 0.5 * std::cos (2 * pi * i / 128.0) + 0.08 * std::cos (4 * pi * i / 128.0));
    }
    EXPECT_NEAR (stage.getTap (64), 0.225 / raw, 1e-16);
    EXPECT_NEAR (stage.getDcCoefficient(), std::exp (-2.0 * pi * 5.0 / (4.0 * 44100.0)), 1e-15);
}

TEST (Drive, FullDriveSaturatesAFullScaleSineTowardsMinusTwelveDecibels)
{
    const auto p = with (uncompressed(), [] (auto& q) { q.drive = 100.0; });
    const auto in = sine (24000, 100.0, 1.0);
    const auto out = processed (p, { in });
    const double g = std::pow (10.0, 12.0 / 20.0);
    EXPECT_NEAR (peakOf (out[0], 12000, 24000), std::tanh (g) / g, 0.01 * std::tanh (g) / g);

    const auto compensated = processed (with (p, [] (auto& q) { q.driveComp = true; }), { in });
    for (size_t i = 12000; i < 24000; ++i)
        ASSERT_NEAR (compensated[0][i], out[0][i] * expectedCompensation (100), 1e-12) << i;
}

TEST (Drive, WarmthSaturatesHalfWavesDifferentlyWithoutLastingDc)
{
    const auto p = with (uncompressed(), [] (auto& q) { q.drive = 100.0; q.warmth = 100.0; });
    const int n = 96000;
    const auto in = sine (n, 100.0, 0.8);
    const auto out = processed (p, { in });
    double top = 0.0, bottom = 0.0, mean = 0.0;
    for (size_t i = 72000; i < static_cast<size_t> (n); ++i)
    {
        top = std::max (top, out[0][i]);
        bottom = std::min (bottom, out[0][i]);
        mean += out[0][i];
    }
    mean /= 24000.0;
    EXPECT_GT (std::abs (top + bottom), 0.02 * top); // asymmetric
    EXPECT_LT (std::abs (mean), 1e-4 * top);          // yet centred

    const auto symmetric = processed (with (p, [] (auto& q) { q.warmth = 0.0; }), { in });
    EXPECT_NEAR (peakOf (symmetric[0], 72000, 96000), -*std::min_element (symmetric[0].begin() + 72000, symmetric[0].end()), 1e-3);
}

TEST (Drive, WarmthWithoutDriveChangesNothing)
{
    const auto p = with (uncompressed(), [] (auto& q) { q.warmth = 100.0; q.driveComp = true; });
    const auto in = noise (4800, 9, 0.9);
    const auto out = processed (p, { in, in });
    for (size_t i = 32; i < in.size(); ++i)
        ASSERT_EQ (out[1][i], in[i - 32]) << i;
}

// Magnitude of the +9 dB cookbook shelf at f, computed from its definition.
double shelfGainDb (double f)
{
    const double A = std::pow (10.0, 9.0 / 40.0), w0 = 2.0 * pi * 10000.0 / fs, S = 0.65;
    const double alpha = std::sin (w0) / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0), c = std::cos (w0);
    const double b0 = A * ((A + 1) + (A - 1) * c + 2 * std::sqrt (A) * alpha), b1 = -2 * A * ((A - 1) + (A + 1) * c),
                 b2 = A * ((A + 1) + (A - 1) * c - 2 * std::sqrt (A) * alpha), a0 = (A + 1) - (A - 1) * c + 2 * std::sqrt (A) * alpha,
                 a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - 2 * std::sqrt (A) * alpha;
    const auto z = std::polar (1.0, -2.0 * pi * f / fs);
    return 20.0 * std::log10 (std::abs ((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z)));
}

struct AirCase
{
    double frequency;
    double air;
};

class Air : public ::testing::TestWithParam<AirCase>
{
};

TEST_P (Air, BlendsInANineDecibelHighShelf)
{
    const auto& c = GetParam();
    const auto p = with (uncompressed(), [&] (auto& q) { q.air = c.air; });
    const auto in = sine (48000, c.frequency, 0.25);
    const auto out = processed (p, { in });
    const double measured = 20.0 * std::log10 (rmsOf (out[0], 24000, 48000) / rmsOf (in, 24000 - 32, 48000 - 32));
    // The blend mixes the shelf's output with its input, which at high frequencies are nearly in phase.
    if (c.air == 100.0)
    {
        EXPECT_NEAR (measured, shelfGainDb (c.frequency), 0.01);
    }
    if (c.frequency >= 20000.0 && c.air == 100.0)
    {
        EXPECT_NEAR (measured, 9.0, 0.5);
    }
    if (c.frequency <= 100.0)
    {
        EXPECT_NEAR (measured, 0.0, 0.01);
    }
    if (c.air == 0.0)
    {
        EXPECT_EQ (measured, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Frequencies, Air,
                          ::testing::Values (AirCase { 100.0, 100.0 }, AirCase { 20000.0, 100.0 }, AirCase { 18000.0, 100.0 },
                                             AirCase { 5000.0, 100.0 }, AirCase { 20000.0, 0.0 }, AirCase { 100.0, 50.0 }));

TEST (Air, HalfAirLiesBetween)
{
    const auto in = sine (48000, 20000.0, 0.25);
    const auto half = processed (with (uncompressed(), [] (auto& q) { q.air = 50.0; }), { in });
    const double gain = rmsOf (half[0], 24000, 48000) / rmsOf (in, 24000 - 32, 48000 - 32);
    EXPECT_GT (gain, 1.2);
    EXPECT_LT (gain, std::pow (10.0, 9.0 / 20.0));
}

TEST (SafetyClip, PassesUpToMinusOneDecibelAndStaysBelowFullScale)
{
    const auto p = with (uncompressed(), [] (auto& q) { q.safetyClip = true; });
    const double knee = std::pow (10.0, -1.0 / 20.0);
    const std::vector<double> values { 0.5, 0.8912509381337456, 2.0, -2.0, -0.25, 1e6 };
    Channels in { {} };
    for (double v : values)
        in[0].insert (in[0].end(), 40, v);
    const auto out = processed (p, in);
    for (size_t k = 0; k < values.size(); ++k)
    {
        const double v = values[k], o = out[0][k * 40 + 39];
        const double expected = std::abs (v) <= 0.8912509381337456
                                    ? v
                                    : std::copysign (knee + (1 - knee) * std::tanh ((std::abs (v) - knee) / (1 - knee)), v);
        EXPECT_NEAR (o, expected, 1e-15) << v;
        EXPECT_LE (std::abs (o), 1.0) << v;
    }
    EXPECT_EQ (out[0][39], 0.5);
    EXPECT_EQ (out[0][79], 0.8912509381337456);
    EXPECT_NEAR (out[0][119], 0.9999999997, 1e-10);
    EXPECT_LT (out[0][119], 1.0);
    EXPECT_EQ (out[0][159], -out[0][119]);

    // Single-precision buffers round the clipped peak to full scale.
    Compressor engine;
    engine.prepare (fs, 1, p);
    std::vector<float> buffer (64, 2.0f);
    float* ch[] = { buffer.data() };
    engine.setParameters (p, false);
    engine.process (ch, 1, 64, static_cast<const float* const*> (nullptr), 0);
    EXPECT_EQ (buffer[63], 1.0f);
}

// Mix 0 gives the dry side exactly: the trimmed input, delayed with the wet path.
TEST (Mix, ZeroGivesTheTrimmedInputDelayedWhateverTheSettings)
{
    CompressorParameters p;
    p.mix = 0.0;
    p.threshold = -50.0;
    p.drive = 100.0;
    p.warmth = 60.0;
    p.air = 100.0;
    p.makeup = 12.0;
    p.inputTrim = -4.0;
    const auto in = noise (9600, 4, 1.0);
    const auto out = processed (p, { in, in });
    const double trim = std::pow (10.0, -4.0 / 20.0);
    for (size_t i = 32; i < in.size(); ++i)
        ASSERT_EQ (out[0][i], in[i - 32] * trim) << i;
}

TEST (Mix, HalfMixIsTheAverageOfDryAndWet)
{
    auto p = with (uncompressed(), [] (auto& q) { q.drive = 80.0; q.output = -6.0; });
    const auto in = sine (9600, 300.0, 0.9);
    const auto wet = processed (with (p, [] (auto& q) { q.output = 0.0; }), { in });
    p.mix = 50.0;
    const auto half = processed (p, { in });
    const double og = std::pow (10.0, -6.0 / 20.0);
    for (size_t i = 32; i < in.size(); ++i)
        ASSERT_NEAR (half[0][i], (in[i - 32] + (wet[0][i] - in[i - 32]) * 0.5) * og, 1e-15) << i;
}

TEST (Bypass, CrossfadesInFiveMillisecondsToTheUntrimmedDelayedInput)
{
    CompressorParameters p;
    p.threshold = -40.0;
    p.drive = 50.0;
    p.inputTrim = 6.0;
    const auto in = noise (9600, 8, 0.7);
    Compressor engine;
    engine.prepare (fs, 2, p);
    runEngine (engine, p, { noise (4800, 1, 0.7), noise (4800, 2, 0.7) });
    p.bypass = true;
    const auto out = runEngine (engine, p, { in, in }, {}, 100);
    EXPECT_NE (out[0][239 - 1], in[239 - 33]); // still fading
    for (size_t i = 240; i < in.size(); ++i)
        ASSERT_EQ (out[0][i], in[i - 32]) << i;
    EXPECT_EQ (engine.getGainReductionDb(), 0.0);
}
} // namespace

namespace
{
using InstructionSet = DriveStage::InstructionSet;

// Prepares stage to run on set; false when this processor cannot.
bool prepareOn (DriveStage& stage, InstructionSet set)
{
    stage.prepare (fs, 2);
    return stage.useInstructionSet (set);
}

// Both channels of a stage over left and right, one pair of samples at a time, with drive, warmth
// and the pre-gain changing along the way (and drive off long enough for the stage to fall quiet).
std::vector<double> runPairs (DriveStage& stage, const std::vector<double>& left, const std::vector<double>& right)
{
    std::vector<double> out;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double drive = i < 1500 ? 0.8 : i < 4000 ? 0.0 : i < 5000 ? 0.3 : 1.0;
        const double warmth = i < 2500 ? 0.6 : i < 5500 ? 0.0 : 1.0;
        double pair[2];
        stage.processPair ({ left[i], right[i] }, pair, drive, 1.0 + 3.0 * drive, warmth);
        out.insert (out.end(), pair, pair + 2);
    }
    return out;
}

class EveryInstructionSet : public testing::TestWithParam<InstructionSet>
{
};
} // namespace

TEST (DriveStage, StartsOnTheBestInstructionSetItCanRun)
{
    const DriveStage stage;
    // The best set unless the environment names another (KL24_KERNELS, for the benchmarks).
    EXPECT_EQ (stage.getInstructionSet(), DriveStage::instructionSetFor (std::getenv ("KL24_KERNELS")));
    EXPECT_EQ (stage.getInstructionSet(), DriveStage::startingInstructionSet());
    if (std::getenv ("KL24_KERNELS") == nullptr)
    {
        EXPECT_EQ (stage.getInstructionSet(), DriveStage::bestInstructionSet());
    }
    EXPECT_TRUE (DriveStage::canRun (stage.getInstructionSet()));
    EXPECT_TRUE (DriveStage::canRun (InstructionSet::baseline));
    // The fused kernels are chosen whenever they can run, those with 32 registers first, and each
    // set needs the processor of the sets below it.
    const auto best = DriveStage::bestInstructionSet();
    if (DriveStage::canRun (InstructionSet::fused32))
    {
        EXPECT_EQ (best, InstructionSet::fused32);
        EXPECT_TRUE (DriveStage::canRun (InstructionSet::fused));
    }
    else if (DriveStage::canRun (InstructionSet::fused))
    {
        EXPECT_EQ (best, InstructionSet::fused);
    }
    if (DriveStage::canRun (InstructionSet::fused))
    {
        EXPECT_TRUE (DriveStage::canRun (InstructionSet::wide));
    }
}

// A named set is taken when the processor can run it; a set it cannot run, an unknown name or none
// gives the best set instead, so that a benchmark's choice never stops a processor lacking it.
TEST (DriveStage, NamedInstructionSetIsTakenOnlyWhereItRuns)
{
    const auto best = DriveStage::bestInstructionSet();
    const struct
    {
        const char* name;
        InstructionSet named;
    } known[] = { { "baseline", InstructionSet::baseline },
                  { "wide", InstructionSet::wide },
                  { "fused", InstructionSet::fused },
                  { "fused32", InstructionSet::fused32 } };
    for (const auto& c : known)
    {
        const auto expected = DriveStage::canRun (c.named) ? c.named : best;
        EXPECT_EQ (DriveStage::instructionSetFor (c.name), expected) << c.name;
        DriveStage stage;
        ASSERT_EQ (stage.useInstructionSet (DriveStage::instructionSetFor (c.name)), true) << c.name;
        EXPECT_EQ (std::string (DriveStage::nameOf (c.named)), c.name);
    }
    EXPECT_EQ (DriveStage::instructionSetFor ("baseline"), InstructionSet::baseline);
    for (const char* unknown : { "", "FUSED", "fused ", "avx512", "fused3", "baseline\n", "1" })
        EXPECT_EQ (DriveStage::instructionSetFor (unknown), best) << '"' << unknown << '"';
    EXPECT_EQ (DriveStage::instructionSetFor (nullptr), best);
}

// The baseline and 256-bit kernels give the same bits.
TEST (DriveStage, BaselineAndWideKernelsAgreeBitForBit)
{
    DriveStage wide, baseline;
    if (! prepareOn (wide, InstructionSet::wide) || ! prepareOn (baseline, InstructionSet::baseline))
        GTEST_SKIP() << "this processor has no 256-bit kernels";
    const auto left = noise (6000, 31, 0.9), right = noise (6000, 32, 0.5);
    const auto expected = runPairs (baseline, left, right), out = runPairs (wide, left, right);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (std::bit_cast<std::uint64_t> (out[i]), std::bit_cast<std::uint64_t> (expected[i])) << i;
}

// The fused kernels round each filter product once instead of twice: they differ from the others by
// less than 1e-12 of the signal's peak, and the signal is still coloured the same way.
TEST (DriveStage, FusedKernelsAgreeWithTheOthersWithinRounding)
{
    DriveStage fused, separate;
    if (! prepareOn (fused, InstructionSet::fused) || ! prepareOn (separate, InstructionSet::wide))
        GTEST_SKIP() << "this processor has no fused multiply-add";
    const auto left = noise (6000, 33, 0.9), right = noise (6000, 34, 0.5);
    const auto expected = runPairs (separate, left, right), out = runPairs (fused, left, right);
    double peak = 0.0, largest = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        peak = std::max (peak, std::abs (expected[i]));
        largest = std::max (largest, std::abs (out[i] - expected[i]));
    }
    EXPECT_LE (largest, 1e-12 * peak);
    EXPECT_GT (largest, 0.0); // the fused kernels did run
    EXPECT_NE (out[2 * 1000], left[1000 - 32]); // coloured
}

namespace
{
// Three stages on set over left and right: one sample of one channel at a time, one pair at a
// time, and runs of irregular lengths that never straddle a change of drive. Expects the same bits
// from all three and returns them; false when this processor cannot run set.
bool agreeBitForBit (InstructionSet set, const std::vector<double>& left, const std::vector<double>& right,
                     double (*driveAt) (int), double preGain, double warmth, std::vector<double> (&expected)[2])
{
    const int length = static_cast<int> (left.size());
    DriveStage single, paired, runs;
    for (auto* s : { &single, &paired, &runs })
        if (! prepareOn (*s, set))
            return false;

    std::vector<double> pairedOut[2];
    for (int i = 0; i < length; ++i)
    {
        const auto k = static_cast<size_t> (i);
        expected[0].push_back (single.process (left[k], 0, driveAt (i), preGain, warmth));
        expected[1].push_back (single.process (right[k], 1, driveAt (i), preGain, warmth));
        double out[2];
        paired.processPair ({ left[k], right[k] }, out, driveAt (i), preGain, warmth);
        pairedOut[0].push_back (out[0]);
        pairedOut[1].push_back (out[1]);
    }

    std::vector<double> runOut[2] = { std::vector<double> (left.size()), std::vector<double> (left.size()) };
    const int lengths[] = { 1, 3, 64, 5, 2, 17, 63, 4, 100, 7 };
    for (int i = 0, r = 0; i < length; ++r)
    {
        int n = std::min (lengths[r % 10], length - i);
        while (n > 1 && driveAt (i + n - 1) != driveAt (i))
            --n;
        std::vector<double> clean[2] = { std::vector<double> (static_cast<size_t> (n)), std::vector<double> (static_cast<size_t> (n)) };
        std::vector<double> deviation[2] = { clean[0], clean[1] };
        runs.processPairs ({ left.data() + i, right.data() + i }, { clean[0].data(), clean[1].data() },
                           { deviation[0].data(), deviation[1].data() }, n, driveAt (i), preGain, warmth);
        for (size_t c = 0; c < 2; ++c)
            for (size_t j = 0; j < static_cast<size_t> (n); ++j)
                runOut[c][static_cast<size_t> (i) + j] = clean[c][j] + deviation[c][j];
        i += n;
    }

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < left.size(); ++i)
        {
            EXPECT_EQ (std::bit_cast<std::uint64_t> (pairedOut[c][i]), std::bit_cast<std::uint64_t> (expected[c][i])) << c << " " << i;
            EXPECT_EQ (std::bit_cast<std::uint64_t> (runOut[c][i]), std::bit_cast<std::uint64_t> (expected[c][i])) << c << " " << i;
            if (testing::Test::HasFailure())
                return true;
        }
    return true;
}
} // namespace

// The stage computes runs of samples four at a time; one sample at a time, a channel alone and
// runs of any length must give the same bits, across drive switched off (until the stage is quiet)
// and on again, on every instruction set.
TEST_P (EveryInstructionSet, SampleByPairAndRunsAgreeBitForBit)
{
    constexpr int length = 6000;
    const auto left = noise (length, 21, 0.9), right = noise (length, 22, 0.5);
    auto driveAt = [] (int i) { return i < 1500 ? 0.8 : i < 4000 ? 0.0 : i < 5000 ? 0.3 : 1.0; };
    std::vector<double> expected[2];
    if (! agreeBitForBit (GetParam(), left, right, driveAt, 2.5, 0.6, expected))
        GTEST_SKIP() << "this processor cannot run the " << DriveStage::nameOf (GetParam()) << " kernels";

    EXPECT_NE (expected[0][1000], left[1000 - 32]); // coloured
    EXPECT_NE (expected[1][1000], right[1000 - 32]);
    // Drive off long enough: the output is the input delayed by 32 samples exactly.
    EXPECT_EQ (expected[0][3999], left[3999 - 32]);
}

// Driven, digital silence makes oversampled values of exactly zero (no warmth, so no DC to decay):
// the stage counts them and stops filtering once its window holds nothing else, then colours the
// signal again, the same in every way the samples arrive. Each channel falls silent at its own
// time, so that groups of four samples are partly silent.
TEST_P (EveryInstructionSet, DrivenSilenceAgreesBitForBit)
{
    constexpr int length = 2500;
    auto left = noise (length, 23, 0.9), right = noise (length, 24, 0.7);
    std::fill (left.begin() + 1000, left.begin() + 1600, 0.0);
    std::fill (right.begin() + 1003, right.begin() + 1450, 0.0);
    auto driveAt = [] (int) { return 0.7; };
    std::vector<double> expected[2];
    if (! agreeBitForBit (GetParam(), left, right, driveAt, 3.0, 0.0, expected))
        GTEST_SKIP() << "this processor cannot run the " << DriveStage::nameOf (GetParam()) << " kernels";

    for (const auto& out : expected)
    {
        EXPECT_EQ (std::bit_cast<std::uint64_t> (out[1300]), 0u); // silent: +0 exactly
        EXPECT_NE (out[2400], 0.0);
    }
    EXPECT_NE (expected[0][2400], left[2400 - 32]); // coloured again
}

// Without warmth the stage's deviation is drive x (tanh(g u) / g - u) of the input interpolated to
// four times the rate, filtered back down: here each step is computed directly from its definition
// (the windowed-sinc prototype, zeros stuffed between the input samples, each convolution summed
// in full) and the stage, run in blocks, must agree on every instruction set.
TEST_P (EveryInstructionSet, ColoursAsItsFiltersAndCurveComputedDirectly)
{
    if (! DriveStage::canRun (GetParam()))
        GTEST_SKIP() << "this processor cannot run the " << DriveStage::nameOf (GetParam()) << " kernels";
    constexpr int length = 1200, taps = 129;
    constexpr double drive = 0.9, gain = 3.0;
    const auto left = noise (length, 27, 0.9), right = noise (length, 28, 0.4);

    std::vector<double> h (taps);
    double sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        const int n = i - 64;
        const double sinc = n == 0 ? 0.225 : std::sin (0.225 * pi * n) / (pi * n);
        h[static_cast<size_t> (i)] = sinc * (0.42 - 0.5 * std::cos (2 * pi * i / 128.0) + 0.08 * std::cos (4 * pi * i / 128.0));
        sum += h[static_cast<size_t> (i)];
    }
    for (auto& t : h)
        t /= sum;

    // Drive from the start, and drive turned on after a long stretch without it (the stage quiet
    // over a playing signal), whose first driven samples interpolate from the undriven ones.
    for (const int driveFrom : { 0, 686 })
    {
        SCOPED_TRACE (driveFrom);
        DriveStage stage;
        prepareOn (stage, GetParam());
        const auto expectedOf = [&] (const std::vector<double>& x) {
            std::vector<double> shaped (4 * x.size());
            for (size_t i = 4 * static_cast<size_t> (driveFrom); i < shaped.size(); ++i)
            {
                double u = 0.0;
                for (size_t j = 0; j <= std::min<size_t> (i, taps - 1); ++j)
                    if ((i - j) % 4 == 0)
                        u += 4.0 * h[j] * x[(i - j) / 4];
                shaped[i] = drive * (std::tanh (gain * u) / gain - u);
            }
            std::vector<double> out (x.size());
            for (size_t n = 0; n < x.size(); ++n)
                for (size_t j = 0; j <= std::min<size_t> (4 * n, taps - 1); ++j)
                    out[n] += h[j] * shaped[4 * n - j];
            return out;
        };
        const std::vector<double> expected[2] = { expectedOf (left), expectedOf (right) };

        std::vector<double> deviation[2] = { std::vector<double> (length), std::vector<double> (length) };
        std::vector<double> clean[2] = { deviation[0], deviation[1] };
        const int blocks[] = { 64, 7, 100, 1, 33 }; // 686 is where a block starts
        for (int i = 0, b = 0; i < length; ++b)
        {
            const int n = std::min (blocks[b % 5], length - i);
            const auto at = static_cast<size_t> (i);
            stage.processPairs ({ left.data() + i, right.data() + i }, { clean[0].data() + i, clean[1].data() + i },
                                { deviation[0].data() + i, deviation[1].data() + i }, n, i >= driveFrom ? drive : 0.0, gain, 0.0);
            for (size_t j = at; j < at + static_cast<size_t> (n); ++j)
            {
                ASSERT_EQ (clean[0][j], j >= 32 ? left[j - 32] : 0.0) << j;
                ASSERT_EQ (clean[1][j], j >= 32 ? right[j - 32] : 0.0) << j;
            }
            i += n;
        }
        for (size_t c = 0; c < 2; ++c)
        {
            double peak = 0.0;
            for (double y : expected[c])
                peak = std::max (peak, std::abs (y));
            EXPECT_GT (peak, 0.01);
            for (size_t i = 0; i < static_cast<size_t> (length); ++i)
                ASSERT_NEAR (deviation[c][i], expected[c][i], 1e-12 * peak) << c << " " << i;
        }
    }
}

// The fused kernels built for 32 registers do the same operations as those built for 16: the same
// bits, one sample at a time and in runs (which agreeBitForBit holds to the single samples).
TEST (DriveStage, FusedKernelsGiveTheSameBitsWithMoreRegisters)
{
    constexpr int length = 3000;
    const auto left = noise (length, 25, 0.9), right = noise (length, 26, 0.6);
    auto driveAt = [] (int i) { return i < 1000 ? 1.0 : i < 1500 ? 0.0 : 0.4; };
    std::vector<double> sixteen[2], thirtyTwo[2];
    if (! agreeBitForBit (InstructionSet::fused32, left, right, driveAt, 3.5, 0.5, thirtyTwo))
        GTEST_SKIP() << "this processor has no AVX-512VL";
    ASSERT_TRUE (agreeBitForBit (InstructionSet::fused, left, right, driveAt, 3.5, 0.5, sixteen));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ (std::bit_cast<std::uint64_t> (thirtyTwo[c][i]), std::bit_cast<std::uint64_t> (sixteen[c][i])) << c << " " << i;
    EXPECT_NE (thirtyTwo[0][800], left[800 - 32]); // coloured
}

INSTANTIATE_TEST_SUITE_P (DriveStage, EveryInstructionSet,
                          testing::Values (InstructionSet::baseline, InstructionSet::wide, InstructionSet::fused,
                                           InstructionSet::fused32),
                          [] (const testing::TestParamInfo<InstructionSet>& set) { return std::string (DriveStage::nameOf (set.param)); });
