/*
 * Checks that the compressor engine copes with awkward input and calls: non-finite and huge
 * samples, any block size, signed zeros, float or double buffers, extra channels, empty blocks, no
 * prepare call, and reset. Each test prepares a Compressor with settings from busy() or a default
 * with a lowered threshold. It drives the engine through runEngine or processed from TestSignals
 * and compares outputs by value, bit pattern or meter reading. Several tests run one engine over
 * two signals in a row, so the second run starts from whatever state the first left.
 */
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace tolvane::dynamics;
using namespace kl24test;

namespace
{
constexpr double fs = 48000.0;

// Settings with every stage busy.
CompressorParameters busy()
{
    CompressorParameters p;
    p.threshold = -30.0;
    p.drive = 60.0;
    p.warmth = 40.0;
    p.air = 50.0;
    p.driveComp = true;
    p.safetyClip = true;
    p.sidechainHPF = 80.0;
    p.sidechainSlope12 = true;
    p.smoothPeak = true;
    p.adaptiveRecovery = true;
    p.contour = 30.0;
    p.link = 70.0;
    p.mix = 80.0;
    return p;
}

TEST (Robustness, NonFiniteAndHugeSamplesGiveFiniteOutputAndState)
{
    auto p = busy();
    Compressor engine;
    engine.prepare (fs, 2, p);
    // Five values that break ordinary arithmetic: NaN, both infinities, and magnitudes near the
    // double limit.
    const double specials[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e300, -1e300 };
    for (bool external : { false, true })
    {
        p.sidechainExternal = external;
        auto main = Channels { noise (4800, 1, 0.5), noise (4800, 2, 0.5) };
        auto side = Channels { noise (4800, 3, 0.5), noise (4800, 4, 0.5) };
        // Every 37th sample gets a special value. Since 37 and 5 share no factor, i % 5 walks
        // through all five values while i % 2 alternates channels. For i = 37, main[1][37] becomes
        // -inf and the key's side[0][42] becomes -1e300, on the other channel five samples later.
        for (size_t i = 0; i < 4800; i += 37)
        {
            main[i % 2][i] = specials[i % 5];
            side[(i + 1) % 2][(i + 5) % 4800] = specials[(i + 2) % 5];
        }
        const auto out = runEngine (engine, p, main, side, 64);
        for (const auto& ch : out)
            for (double v : ch)
                ASSERT_TRUE (std::isfinite (v));
        EXPECT_TRUE (std::isfinite (engine.getGainReductionDb()));
        EXPECT_TRUE (std::isfinite (engine.getKeyLevelDb()));
        EXPECT_TRUE (std::isfinite (engine.getDetectorLevelDb()));
        EXPECT_TRUE (std::isfinite (engine.getInputPeak (0)));
    }

    // The state stayed finite: silence afterwards decays towards silence.
    const auto after = runEngine (engine, p, { constant (96000, 0.0), constant (96000, 0.0) }, { constant (96000, 0.0) });
    // Two seconds of zeros at 48 kHz with a one-channel zero key. A NaN left in any filter or
    // envelope would keep the tail from falling under 1e-20.
    EXPECT_LT (std::abs (after[0].back()), 1e-20);
    EXPECT_LT (std::abs (after[1].back()), 1e-20);
    EXPECT_LT (engine.getGainReductionDb(), 0.01);
    // The test expects exactly -240 dB from a detector that has settled on silence; reset() gives
    // the key meter the same value.
    EXPECT_EQ (engine.getDetectorLevelDb(), -240.0);
}

TEST (Robustness, OutputDoesNotDependOnBlockSize)
{
    // Blocks of one sample never compute a run's input stage ahead of the run before; longer ones
    // do, in every kind of input stage, and must give the same bits.
    const auto compressing = with (CompressorParameters {}, [] (auto& p) { p.threshold = -30.0; });
    struct Case
    {
        const char* name;
        CompressorParameters first, then; // settings for the first half and the second
        int channels;
    };
    // Each case runs its first half with first and its second half with then on the same engine,
    // so a change of settings mid-stream is also required not to depend on block size.
    const Case cases[] = {
        { "busy", busy(), busy(), 2 },
        { "plain", compressing, compressing, 2 },
        { "plain mono", compressing, compressing, 1 },
        { "plain filtered key", with (compressing, [] (auto& p) { p.sidechainHPF = 120.0; }), with (compressing, [] (auto& p) { p.sidechainHPF = 120.0; }), 2 },
        // Two detectors apart, then linked: they follow one input from different states.
        { "linked later", with (compressing, [] (auto& p) { p.link = 20.0; }), compressing, 2 },
        { "listening", with (compressing, [] (auto& p) { p.sidechainListen = true; p.sidechainExternal = true; }), with (compressing, [] (auto& p) { p.sidechainListen = true; }), 2 },
    };
    const Channels stereo { noise (20000, 5, 0.9), noise (20000, 6, 0.9) };
    const Channels side { noise (20000, 7, 0.9) };
    for (const auto& c : cases)
    {
        const Channels main (stereo.begin(), stereo.begin() + c.channels);
        // Builds a fresh engine for each block size so every run starts from the same prepared
        // state. It splits input and key at sample 10000 and joins the two outputs.
        auto halves = [&] (int blockSize) {
            Compressor engine;
            engine.prepare (fs, c.channels, c.first);
            Channels firstHalf, secondHalf;
            for (const auto& channel : main)
            {
                firstHalf.emplace_back (channel.begin(), channel.begin() + 10000);
                secondHalf.emplace_back (channel.begin() + 10000, channel.end());
            }
            const Channels sideFirst { { side[0].begin(), side[0].begin() + 10000 } };
            const Channels sideSecond { { side[0].begin() + 10000, side[0].end() } };
            auto out = runEngine (engine, c.first, firstHalf, sideFirst, blockSize);
            const auto rest = runEngine (engine, c.then, secondHalf, sideSecond, blockSize);
            for (size_t ch = 0; ch < out.size(); ++ch)
                out[ch].insert (out[ch].end(), rest[ch].begin(), rest[ch].end());
            return out;
        };
        const auto reference = halves (1);
        // None of 7, 64, 512 or 4096 divides 10000, so most runs end on a short block. EXPECT_EQ
        // on the nested vectors compares every sample with ==.
        for (int blockSize : { 7, 64, 200, 512, 4096 })
            EXPECT_EQ (halves (blockSize), reference) << c.name << ", blocks of " << blockSize;
    }
}

TEST (Robustness, SignedZerosLeaveAsTheSampleLoopsLeaveThem)
{
    // Without drive the colour stage is quiet and the steady loop passes its inputs by; a -0.0 there
    // must still come out as the sample loops give it (the deviation's +0.0 added), which a
    // comparison of values would not see.
    const auto bitsOf = [] (const Channels& signal) {
        std::vector<std::uint64_t> bits;
        for (const auto& channel : signal)
            for (double v : channel)
                bits.push_back (std::bit_cast<std::uint64_t> (v));
        return bits;
    };
    const auto plain = with (CompressorParameters {}, [] (auto& p) { p.threshold = -30.0; });
    const auto withGains = with (plain, [] (auto& p) { p.makeup = 3.0; p.output = -2.0; });
    // Every third sample and the whole stretch from 3001 to 3299 are -0.0, which gives the loops a
    // long run of zero input.
    Channels zeros { noise (6000, 8, 0.9), noise (6000, 9, 0.9) };
    for (auto& channel : zeros)
        for (size_t i = 0; i < channel.size(); ++i)
            if (i % 3 == 0 || (i > 3000 && i < 3300))
                channel[i] = -0.0;
    for (const auto& p : { plain, withGains })
    {
        const auto reference = bitsOf (processed (p, zeros, {}, 1));
        // A zero bit pattern is +0.0. Requiring one ensures the reference holds zeros whose sign
        // the block loops could get wrong.
        ASSERT_TRUE (std::any_of (reference.begin(), reference.end(), [] (auto b) { return b == 0; }));
        for (int blockSize : { 64, 512 })
            EXPECT_EQ (bitsOf (processed (p, zeros, {}, blockSize)), reference) << "blocks of " << blockSize;
    }
}

TEST (Robustness, FloatAndDoubleBuffersAgreeWithinFloatRounding)
{
    const auto p = busy();
    Channels main { noise (20000, 8, 0.9), noise (20000, 9, 0.9) };
    for (auto& ch : main)
        for (auto& v : ch)
            v = static_cast<float> (v); // inputs both buffer types can hold exactly
    Compressor single, twice;
    single.prepare (fs, 2, p);
    twice.prepare (fs, 2, p);
    const auto a = runEngine<float> (single, p, main);
    const auto b = runEngine<double> (twice, p, main);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            ASSERT_EQ (a[c][i], static_cast<double> (static_cast<float> (b[c][i]))) << i;
}

TEST (Robustness, ExtraChannelsAndEmptyBlocksAreLeftAlone)
{
    const auto p = busy();
    Compressor engine;
    engine.prepare (fs, 6, p);
    EXPECT_EQ (engine.getNumChannels(), 2);
    Channels main;
    for (unsigned c = 0; c < 6; ++c)
        main.push_back (noise (512, 20 + c, 0.5));
    const auto out = runEngine (engine, p, main);
    EXPECT_NE (out[0], main[0]);
    EXPECT_NE (out[1], main[1]);
    for (size_t c = 2; c < 6; ++c)
        EXPECT_EQ (out[c], main[c]) << c;
    EXPECT_EQ (engine.getInputPeak (3), 0.0);

    std::vector<double> l (16, 0.25);
    double* ch[] = { l.data() };
    const double reduction = engine.getGainReductionDb();
    // A zero sample count, a negative count and zero channels, each with no key, must all return
    // without touching the buffer or the meter.
    engine.process (ch, 1, 0, static_cast<const double* const*> (nullptr), 0);
    engine.process (ch, 1, -5, static_cast<const double* const*> (nullptr), 0);
    engine.process (ch, 0, 16, static_cast<const double* const*> (nullptr), 0);
    EXPECT_EQ (l, std::vector<double> (16, 0.25));
    EXPECT_EQ (engine.getGainReductionDb(), reduction);
}

TEST (Robustness, UnpreparedEngineDelaysTheInput)
{
    Compressor engine;
    const auto in = noise (1000, 11, 0.9);
    std::vector<double> buffer = in;
    double* ch[] = { buffer.data() };
    // Without prepare the engine still delays the signal by 32 samples; the first 32 outputs are
    // not checked.
    engine.process (ch, 1, 1000, static_cast<const double* const*> (nullptr), 0);
    for (size_t i = 32; i < in.size(); ++i)
        ASSERT_EQ (buffer[i], in[i - 32]);
}

TEST (Robustness, ResetClearsSignalStateButKeepsSettings)
{
    auto p = busy();
    const Channels in { noise (9600, 12, 0.8), noise (9600, 13, 0.8) };
    // Two engines with the same settings: used processes loud noise and is then reset, while fresh
    // stays untouched. Their outputs on the same input must then match exactly.
    Compressor fresh, used;
    fresh.prepare (fs, 2, p);
    used.prepare (fs, 2, p);
    runEngine (used, p, { noise (4800, 14, 1.0), noise (4800, 15, 1.0) });
    used.reset();
    EXPECT_EQ (used.getGainReductionDb(), 0.0);
    EXPECT_EQ (used.getKeyLevelDb(), -240.0);
    EXPECT_EQ (runEngine (used, p, in), runEngine (fresh, p, in));

    // Ramps in flight carry on across a reset.
    p.ratio = 10.0;
    used.setParameters (p, false);
    // 100 samples is far short of the 960-sample slope ramp at 48 kHz, so the ramp is still
    // running when reset is called.
    runEngine (used, p, { constant (100, 0.0) });
    used.reset();
    EXPECT_TRUE (used.getSmoother (smoothed::slope).isRamping());
}
} // namespace
