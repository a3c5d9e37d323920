/*
 * Drives Compressor through the TestSignals helpers and checks its detector and gain computer
 * against closed-form numbers. It covers the static curve and knee, contour-shaped attack and
 * release, adaptive recovery, the smooth-peak hold, stereo link, external and silent sidechain
 * keys, key listening and the key high-pass. Each test fills a CompressorParameters, prepares an
 * engine at 48 kHz, runs signals through runEngine or processed, and reads the dB readouts or the
 * output samples. Timing tests read the readouts one sample at a time through reductionTrace and
 * time how long a step takes to cover 1 - 1/e of its way.
 */
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

using namespace tolvane::dynamics;
using namespace kl24test;

namespace
{
constexpr double fs = 48000.0;

double db (double gain) { return 20.0 * std::log10 (gain); }

// One point on the static curve: a constant key at levelDb, and the reduction in dB that the curve
// should give it.
struct StaticCase
{
    double levelDb, thresholdDb, ratio, kneeDb;
    double expectedReductionDb;
};

class StaticCurve : public ::testing::TestWithParam<StaticCase>
{
};

// A constant key holds the detector at its level, so the envelope settles on the static curve.
TEST_P (StaticCurve, EnvelopeSettlesOnTheCurve)
{
    const auto& c = GetParam();
    CompressorParameters p;
    p.threshold = c.thresholdDb;
    p.ratio = c.ratio;
    p.knee = c.kneeDb;
    p.attack = 1.0;
    p.release = 10.0;
    // Converts the dB level to a constant linear amplitude. 24000 samples is half a second, dozens
    // of the 1 ms attack and 10 ms release, so the envelope has settled when the readouts are
    // taken.
    const double level = std::pow (10.0, c.levelDb / 20.0);
    Compressor engine;
    engine.prepare (fs, 2, p);
    const auto out = runEngine (engine, p, { constant (24000, level), constant (24000, level) });

    EXPECT_NEAR (engine.getGainReductionDb(), c.expectedReductionDb, 1e-9);
    EXPECT_NEAR (engine.getDetectorLevelDb(), c.levelDb, 1e-9);
    // With the envelope settled, the output is the input scaled by the reduction: 0 dB in with 15
    // dB of reduction gives 10^(-0.75), about 0.178.
    const double expectedOut = level * std::pow (10.0, -c.expectedReductionDb / 20.0);
    EXPECT_NEAR (out[0].back(), expectedOut, 1e-12);
    EXPECT_NEAR (out[1].back(), expectedOut, 1e-12);
}

// Outside the knee the reduction is slope x overshoot with slope 1 - 1/ratio, 0.75 at ratio 4.
// Inside a 6 dB knee it is slope x (overshoot + 3)^2 / 12: at the threshold 0.75 x 9/12 = 0.5625,
// and at -17 dB 0.75 x 36/12 = 2.25, which meets the straight line.
INSTANTIATE_TEST_SUITE_P (Curve, StaticCurve,
                          ::testing::Values (StaticCase { 0.0, -20.0, 4.0, 0.0, 15.0 },   // 0.75 x 20
                                             StaticCase { -23.0, -20.0, 4.0, 6.0, 0.0 },  // below the knee
                                             StaticCase { -20.0, -20.0, 4.0, 6.0, 0.5625 },
                                             StaticCase { -17.0, -20.0, 4.0, 6.0, 2.25 }, // top of the knee
                                             StaticCase { -10.0, -20.0, 4.0, 6.0, 7.5 },  // above it
                                             StaticCase { 0.0, -60.0, 1.0, 0.0, 0.0 },    // ratio 1
                                             StaticCase { 0.0, -20.0, 20.0, 0.0, 19.0 })); // slope 0.95

// Samples after the step until the readout crosses fraction of the way from start to end.
int samplesToCross (const std::vector<double>& readout, size_t from, double start, double end, double fraction)
{
    // The target is measured from start toward end, so falling traces work too: fraction 1 - 1/e
    // from 0 to 20 dB gives about 12.64 dB. The comparison flips with the direction, and -1 means
    // the trace never reached the target.
    const double target = start + (end - start) * fraction;
    for (size_t i = from; i < readout.size(); ++i)
        if ((end > start) ? readout[i] >= target : readout[i] <= target)
            return static_cast<int> (i - from);
    return -1;
}

// Per-sample gain-reduction readout for a signal (block size 1).
std::vector<double> reductionTrace (Compressor& engine, const CompressorParameters& p, const Channels& main,
                                    const Channels& side = {})
{
    std::vector<double> trace;
    const size_t n = main[0].size();
    for (size_t i = 0; i < n; ++i)
    {
        // Each sample becomes its own one-sample block on every main and sidechain channel, so the
        // readout after each call forms a per-sample trace. An empty side gives an empty sidechain
        // set.
        Channels one, oneSide;
        for (auto& ch : main)
            one.push_back ({ ch[i] });
        for (auto& ch : side)
            oneSide.push_back ({ ch[i] });
        runEngine (engine, p, one, oneSide, 1);
        trace.push_back (engine.getGainReductionDb());
    }
    return trace;
}

// A contour with attack and release settings, and the time constants in ms those settings should
// produce.
struct TimingCase
{
    double contour, attackMs, releaseMs;
    double expectedAttackMs, expectedReleaseMs;
};

class Envelope : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P (Envelope, AttackAndReleaseFollowTheirTimeConstants)
{
    const auto& c = GetParam();
    CompressorParameters p;
    p.threshold = -40.0;
    p.ratio = 2.0;
    p.knee = 0.0;
    p.contour = c.contour;
    p.attack = c.attackMs;
    p.release = c.releaseMs;
    Compressor engine;
    engine.prepare (fs, 2, p);

    // One second at 0 dB, then one second of silence. At threshold -40 and ratio 2, the 40 dB
    // overshoot gives the 20 dB reduction the crossings are measured against.
    const int on = 48000, off = 48000;
    auto sig = constant (on + off, 1.0);
    std::fill (sig.begin() + on, sig.end(), 0.0);
    const auto trace = reductionTrace (engine, p, { sig, sig });

    // Reduction 20 dB; a one-pole reaches 1 - 1/e of a step after one time constant. The readout
    // is delayed by the engine's 32 samples.
    const double reduction = 20.0;
    // Measuring from latencySamples skips the readout's delay. A 10 ms time constant is 480
    // samples, and 1.5 samples either way is allowed.
    const int attack = samplesToCross (trace, Compressor::latencySamples, 0.0, reduction, 1.0 - std::exp (-1.0));
    EXPECT_NEAR (attack, c.expectedAttackMs * 0.001 * fs, 1.5);
    const int release = samplesToCross (trace, static_cast<size_t> (on + Compressor::latencySamples), reduction, 0.0,
                                        1.0 - std::exp (-1.0));
    EXPECT_NEAR (release, c.expectedReleaseMs * 0.001 * fs, 1.5);
}

// Contour 0 leaves the times as set. Contour -100 halves attack (10 to 5 ms) and divides release
// by 2.5 (100 to 40 ms). Contour -50 expects the geometric middle: a factor of sqrt 2 on attack
// and sqrt 2.5 on release.
INSTANTIATE_TEST_SUITE_P (Contour, Envelope,
                          ::testing::Values (TimingCase { 0.0, 10.0, 100.0, 10.0, 100.0 },
                                             TimingCase { -100.0, 10.0, 100.0, 5.0, 40.0 },
                                             TimingCase { -50.0, 4.0, 300.0, 4.0 / std::sqrt (2.0), 300.0 / std::sqrt (2.5) }));

// Heavy sustained reduction, then silence: the time to fall to 1/e of the reduction.
int releaseAfterHeavyReduction (bool adaptive, bool externalKey)
{
    CompressorParameters p;
    p.threshold = -40.0;
    p.ratio = 20.0;
    p.knee = 0.0;
    p.release = 100.0;
    p.adaptiveRecovery = adaptive;
    p.sidechainExternal = externalKey;
    Compressor engine;
    engine.prepare (fs, 2, p);
    // Two seconds at 0 dB against threshold -40 and ratio 20 build and hold the 38 dB reduction
    // before one second of silence.
    const int on = 96000;
    auto sig = constant (on + 48000, 1.0);
    std::fill (sig.begin() + on, sig.end(), 0.0);
    const auto trace = reductionTrace (engine, p, { sig, sig }, externalKey ? Channels { sig } : Channels {});
    const double reduction = 38.0; // 0.95 x 40
    // The reading at the first silent sample must still be the settled reduction, since the
    // readout lags the input by latencySamples.
    EXPECT_NEAR (trace[static_cast<size_t> (on)], reduction, 1e-6);
    // A 100 ms release is 4800 samples to the 1 - 1/e point.
    return samplesToCross (trace, static_cast<size_t> (on + Compressor::latencySamples), reduction, 0.0, 1.0 - std::exp (-1.0));
}

// Adaptive recovery must triple the 4800-sample release to 14400 only with the internal key. Fed
// the same signal as an external key, it stays at 4800.
TEST (AdaptiveRecovery, StretchesReleaseThreefoldOnTheInternalKeyOnly)
{
    EXPECT_NEAR (releaseAfterHeavyReduction (false, false), 4800, 2);
    EXPECT_NEAR (releaseAfterHeavyReduction (true, false), 14400, 2); // average 38 dB stays above 12 dB
    EXPECT_NEAR (releaseAfterHeavyReduction (true, true), 4800, 2);
}

TEST (SmoothPeak, HoldsTheKeyPeakTenMillisecondsThenFallsWithTwoMilliseconds)
{
    CompressorParameters p;
    p.smoothPeak = true;
    Compressor engine;
    engine.prepare (fs, 1, p);
    std::vector<double> detector;
    // Feeds a single 0.5 sample and then silence in one-sample blocks, reading the detector level
    // after every call.
    for (int i = 0; i < 700; ++i)
    {
        runEngine (engine, p, { { i == 0 ? 0.5 : 0.0 } }, {}, 1);
        detector.push_back (engine.getDetectorLevelDb());
    }
    // Readings 0 through 480 inclusive, 481 of them, must still show the peak; the fall starts at
    // reading 481.
    const int hold = 480; // lround(0.01 fs)
    for (int i = 0; i <= hold; ++i)
        ASSERT_NEAR (detector[static_cast<size_t> (i)], db (0.5), 1e-12) << i;
    // One sample of a 2 ms one-pole decay is exp(-1/96), about 0.9896, so 11 samples after the
    // hold the level is 0.5 x fall^11.
    const double fall = std::exp (-1.0 / (0.002 * fs));
    EXPECT_NEAR (detector[hold + 1], db (0.5 * fall), 1e-9);
    EXPECT_NEAR (detector[hold + 11], db (0.5 * std::pow (fall, 11)), 1e-9);

    // After a new prepare with smooth peak off, a two-sample block still reads its 0.5 sample as
    // the level. The next silent block drops straight to -240 dB, with no hold or decay.
    p.smoothPeak = false;
    engine.prepare (fs, 1, p);
    runEngine (engine, p, { { 0.5, 0.0 } }, {}, 2);
    EXPECT_EQ (engine.getDetectorLevelDb(), db (0.5));
    runEngine (engine, p, { { 0.0 } }, {}, 1);
    EXPECT_EQ (engine.getDetectorLevelDb(), -240.0);
}

struct LinkCase
{
    double link;
    double contour;
};

class StereoLink : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P (StereoLink, SharesOrSeparatesTheChannelsGain)
{
    const auto& c = GetParam();
    CompressorParameters p;
    p.threshold = -30.0;
    p.ratio = 4.0;
    p.knee = 0.0;
    p.link = c.link;
    p.contour = c.contour;
    // The 0.9 sine on the left sits far over the -30 dB threshold, while 0.01 (-40 dB) on the
    // right stays under it, so any reduction on the right comes through the link.
    const auto loud = sine (48000, 500.0, 0.9), quiet = sine (48000, 700.0, 0.01);
    const auto out = processed (p, { loud, quiet });
    const size_t from = 40000, to = 48000;
    // Gain is the output RMS over the last 8000 samples divided by the input RMS 32 samples
    // earlier, which lines the two up across the engine's delay.
    const double leftGain = rmsOf (out[0], from, to) / rmsOf (loud, from - 32, to - 32);
    const double rightGain = rmsOf (out[1], from, to) / rmsOf (quiet, from - 32, to - 32);
    EXPECT_LT (leftGain, 0.3);
    if (c.link == 100.0)
    {
        EXPECT_NEAR (rightGain, leftGain, 0.01 * leftGain); // both take the louder key
    }
    else if (c.link == 0.0)
    {
        EXPECT_NEAR (rightGain, 1.0, 1e-12); // the quiet channel stays below the threshold
    }
    else
    {
        EXPECT_TRUE (rightGain > leftGain && rightGain < 1.0);
    }
}

// The contour-100 cases must meet the same link expectations as contour 0.
INSTANTIATE_TEST_SUITE_P (Links, StereoLink,
                          ::testing::Values (LinkCase { 0.0, 0.0 }, LinkCase { 100.0, 0.0 }, LinkCase { 50.0, 0.0 },
                                             LinkCase { 0.0, 100.0 }, LinkCase { 100.0, 100.0 }));

// A sidechain layout of 0, 1 or 2 channels at constant key levels, and the reduction the larger
// key should give.
struct KeyCase
{
    const char* name;
    int sidechainChannels;
    double leftKeyDb, rightKeyDb;
    double expectedReductionDb;
};

class ExternalKey : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (ExternalKey, DrivesBothChannelsFromTheLargerSidechainChannel)
{
    const auto& c = GetParam();
    CompressorParameters p;
    p.threshold = -30.0;
    p.ratio = 3.0;
    p.knee = 0.0;
    p.sidechainExternal = true;
    p.link = 0.0; // external keys are always fully linked
    Channels side;
    if (c.sidechainChannels >= 1)
        side.push_back (constant (24000, std::pow (10.0, c.leftKeyDb / 20.0)));
    if (c.sidechainChannels >= 2)
        side.push_back (constant (24000, std::pow (10.0, c.rightKeyDb / 20.0)));
    // Both main channels are under the -30 dB threshold, so any reduction can only come from the
    // key. The negative right channel shows the gain keeps the sample's sign.
    const auto main = Channels { constant (24000, 0.01), constant (24000, -0.02) };
    Compressor engine;
    engine.prepare (fs, 2, p);
    const auto out = runEngine (engine, p, main, side);
    EXPECT_NEAR (engine.getGainReductionDb(), c.expectedReductionDb, 1e-9) << c.name;
    const double g = std::pow (10.0, -c.expectedReductionDb / 20.0);
    EXPECT_NEAR (out[0].back(), 0.01 * g, 1e-14);
    EXPECT_NEAR (out[1].back(), -0.02 * g, 1e-14);
}

// Ratio 3 gives slope 2/3, so the mono -6 dB key is 24 dB over and gets 16 dB of reduction. Stereo
// keys take the larger channel: -9 dB gives 14 and -3 dB gives 18. No sidechain channels gives no
// reduction.
INSTANTIATE_TEST_SUITE_P (Keys, ExternalKey,
                          ::testing::Values (KeyCase { "mono", 1, -6.0, 0.0, 16.0 },     // (30 - 6) x 2/3
                                             KeyCase { "stereoRight", 2, -24.0, -9.0, 14.0 },
                                             KeyCase { "stereoLeft", 2, -3.0, -40.0, 18.0 },
                                             KeyCase { "none", 0, 0.0, 0.0, 0.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ExternalKey, ReadoutsShowTheKeyAfterSidechainGain)
{
    CompressorParameters p;
    p.sidechainExternal = true;
    p.sidechainGain = 6.0;
    Compressor engine;
    engine.prepare (fs, 2, p);
    // The key is a 0.25-peak sine, so with 6 dB of sidechain gain its level reads db(0.25) + 6,
    // about -6.04 dB. The input peak reads the main channel's 0.5 exactly, and index 2, past the
    // two prepared channels, must read 0.
    runEngine (engine, p, { constant (4800, 0.5), constant (4800, 0.5) }, { sine (4800, 1000.0, 0.25) });
    EXPECT_NEAR (engine.getKeyLevelDb(), db (0.25) + 6.0, 1e-6);
    EXPECT_NEAR (engine.getInputPeak (0), 0.5, 0.0);
    EXPECT_EQ (engine.getInputPeak (2), 0.0);
}

// LV2 hosts hand over a bus of +0.0 samples when nothing is connected to the sidechain: until a key
// plays it must give what no bus gives, and once one has played its filtered tail must still be heard.
TEST (ExternalKey, SilentKeyBusGivesWhatNoBusGivesUntilAKeyPlays)
{
    const auto main = Channels { noise (9600, 11, 0.5), noise (9600, 12, 0.5) };
    const auto listenExternal = with (CompressorParameters {}, [] (auto& p) {
        p.sidechainExternal = true;
        p.sidechainListen = true;
        p.sidechainHPF = 120.0;
    });
    const struct
    {
        const char* name;
        CompressorParameters p;
        int keyChannels;
    } cases[] = {
        { "internal", with (CompressorParameters {}, [] (auto& p) { p.threshold = -30.0; }), 2 },
        { "external", with (CompressorParameters {}, [] (auto& p) { p.sidechainExternal = true; p.sidechainHPF = 120.0; }), 2 },
        { "listening, mono key", listenExternal, 1 },
        { "listening, stereo key", listenExternal, 2 },
    };
    for (const auto& c : cases)
        for (int blockSize : { 512, 7 })
        {
            // Output with a zero-filled key bus must equal output with no bus, compared as raw bit
            // patterns so that even the sign of a zero counts. Blocks of 7 leave a short final
            // block, since 9600 is not a multiple of 7.
            const Channels silentKey (static_cast<size_t> (c.keyChannels), constant (9600, 0.0));
            const auto withBus = processed (c.p, main, silentKey, blockSize);
            const auto withoutBus = processed (c.p, main, {}, blockSize);
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < 9600; ++i)
                    ASSERT_EQ (std::bit_cast<std::uint64_t> (withBus[ch][i]), std::bit_cast<std::uint64_t> (withoutBus[ch][i]))
                        << c.name << ", blocks of " << blockSize << ", channel " << ch << ", sample " << i;
        }

    // A key burst in the first block only: the listened key after it is the high-pass's decaying tail.
    auto burst = constant (9600, 0.0);
    // The 480-sample burst ends inside the first 512-sample block. The window from 544 to 1056
    // lies wholly past that block, so any level there is the filter's tail.
    for (size_t i = 0; i < 480; ++i)
        burst[i] = 0.8;
    const auto heard = processed (listenExternal, main, { burst, burst }, 512);
    EXPECT_GT (peakOf (heard[0], 512 + 32, 1024 + 32), 1e-6);
}

// Listening to the key with the filter off plays the trimmed input itself, undelayed.
TEST (SidechainListen, InternalKeyWithFilterOffIsTheTrimmedInput)
{
    CompressorParameters p;
    p.sidechainListen = true;
    p.inputTrim = -3.5;
    p.threshold = -40.0; // compression does not touch the key
    const auto in = noise (4800, 5, 0.8);
    const auto out = processed (p, { in });
    // The comparison is exact and starts at sample 0, so the key heard must carry the trim and no
    // delay at all.
    const double trim = std::pow (10.0, -3.5 / 20.0);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[0][i], in[i] * trim) << i;
}

TEST (SidechainListen, ExternalSourceWithoutSidechainIsSilence)
{
    CompressorParameters p;
    p.sidechainListen = true;
    p.sidechainExternal = true;
    // With an external source chosen and no sidechain passed, listening must give exact silence on
    // both channels.
    const auto out = processed (p, { noise (4800, 6, 0.8), noise (4800, 7, 0.8) });
    EXPECT_EQ (peakOf (out[0], 0, 4800), 0.0);
    EXPECT_EQ (peakOf (out[1], 0, 4800), 0.0);
}

struct HighPassCase
{
    double frequency;
    bool twelve;
};

class KeyHighPass : public ::testing::TestWithParam<HighPassCase>
{
};

// The trapezoidal one-pole is the bilinear transform of s / (s + wc) prewarped at the corner.
TEST_P (KeyHighPass, HasTheFirstOrSecondOrderResponse)
{
    const auto& c = GetParam();
    CompressorParameters p;
    p.sidechainListen = true;
    p.sidechainHPF = 100.0;
    p.sidechainSlope12 = c.twelve;
    const auto in = sine (96000, c.frequency, 0.5);
    const auto out = processed (p, { in });
    // g and t are the prewarped tangents of the corner and of the test frequency. One stage passes
    // t / sqrt(t^2 + g^2), which is 1/sqrt 2 at the 100 Hz corner, and the 12 dB slope squares
    // that to 0.5.
    const double g = std::tan (std::numbers::pi * 100.0 / fs), t = std::tan (std::numbers::pi * c.frequency / fs);
    const double stage = t / std::sqrt (t * t + g * g);
    const double expected = c.twelve ? stage * stage : stage;
    // Peaks are taken in the second half, after the filter has settled, with 0.3% allowed because
    // sampled peaks can fall short of the sine's crest.
    EXPECT_NEAR (peakOf (out[0], 48000, 96000) / 0.5, expected, 3e-3 * expected); // sampled peaks
}

INSTANTIATE_TEST_SUITE_P (Slopes, KeyHighPass,
                          ::testing::Values (HighPassCase { 50.0, false }, HighPassCase { 50.0, true },
                                             HighPassCase { 100.0, false }, HighPassCase { 100.0, true },
                                             HighPassCase { 1000.0, true }));
} // namespace
