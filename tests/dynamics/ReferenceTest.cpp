/*
 * Runs the engine's Compressor beside ReferenceCompressor over one second of synthetic audio at 48
 * kHz, in random block sizes, giving both the same input and settings every block. After each
 * block their readouts must match, and at the end every output sample must agree within one
 * single-precision step. The scenarios cover defaults, colour stages, external and mono keys,
 * automation with host bypass, a gated key and hostile samples. The worst relative difference is
 * recorded as a test property.
 */
#include "ReferenceCompressor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using namespace tolvane::dynamics;
using namespace kl24test;

namespace
{
// The engine sums filter taps in its own order and evaluates tanh, log10 and 10^x its own way, so it agrees with
// the plain implementation to within one single-precision step of the signal's scale.
bool agrees (double engine, double reference, double scale)
{
    // The allowed error is 2^-24 of the reference value, about 3e-8 at 0.5. Near zero, the floor
    // scale * 1e-6 keeps the tolerance above 0.
    return std::abs (engine - reference) <= std::ldexp (std::max ({ std::abs (reference), scale * 1e-6 }), -24);
}

struct Scenario
{
    const char* name;
    CompressorParameters parameters;
    int channels;
    int sidechainChannels;
    bool automate; // new random settings every few blocks
    bool hostile;  // non-finite and huge samples
    bool gatedKey; // the sidechain is +0.0 outside two bursts, long enough for its filters to come to rest
};

// Drive, mix, link and the key high-pass often land on an exact value such as 0 or 100 rather than
// a random one, so the code paths for exactly 0 or 1 run as well as the blends.
CompressorParameters randomSettings (std::mt19937& rng)
{
    std::uniform_real_distribution<double> u (0.0, 1.0);
    auto pick = [&] (double lo, double hi) { return lo + (hi - lo) * u (rng); };
    auto flag = [&] (double chance) { return u (rng) < chance; };
    CompressorParameters p;
    p.threshold = pick (-50, 0);
    p.ratio = pick (1, 20);
    p.attack = pick (0.1, 100);
    p.release = pick (10, 2000);
    p.knee = pick (0, 24);
    p.makeup = pick (-12, 24);
    p.sidechainHPF = flag (0.5) ? 0.0 : pick (20, 400);
    p.bypass = flag (0.15);
    p.drive = flag (0.3) ? 0.0 : pick (0, 100);
    p.contour = pick (-100, 100);
    p.air = pick (0, 100);
    p.sidechainGain = pick (-24, 24);
    p.sidechainExternal = flag (0.4);
    p.warmth = pick (0, 100);
    p.output = pick (-24, 12);
    p.adaptiveRecovery = flag (0.5);
    p.inputTrim = pick (-24, 12);
    p.mix = flag (0.5) ? 100.0 : pick (0, 100);
    p.link = flag (0.5) ? 100.0 : pick (0, 100);
    p.safetyClip = flag (0.5);
    p.smoothPeak = flag (0.5);
    p.driveComp = flag (0.5);
    p.sidechainListen = flag (0.1);
    p.sidechainSlope12 = flag (0.5);
    return p;
}

class AgainstReference : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (AgainstReference, EngineAgreesSampleBySample)
{
    const auto& s = GetParam();
    constexpr int n = 48000;
    Channels main, side;
    for (int c = 0; c < s.channels; ++c)
    {
        // Each channel gets noise plus a sine at 220 Hz times (channel + 1). The second half is
        // scaled by a slowly varying factor between 0.1 and 1.
        auto v = noise (n, 10u + static_cast<unsigned> (c), 0.3);
        const auto tone = sine (n, 220.0 * (c + 1), 0.6);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (v[i] + tone[i]) * (i < static_cast<size_t> (n / 2) ? 1.0 : 0.1 + 0.9 * std::abs (std::sin (i * 1e-4)));
        main.push_back (v);
    }
    for (int c = 0; c < s.sidechainChannels; ++c)
        side.push_back (sine (n, 60.0 + 50.0 * c, 0.9));
    if (s.gatedKey)
        for (auto& c : side)
            for (size_t i = 0; i < c.size(); ++i)
                if (! ((i >= 8000 && i < 12000) || (i >= 30000 && i < 30500)))
                    c[i] = 0.0;
    // 600 samples at steps of 7919 modulo n become NaN, infinities, ±1e300 or 5e5 in turn,
    // alternating between channels. The key gets the same values, shifted by three in the list and
    // placed 13 samples later.
    if (s.hostile)
    {
        const double specials[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), 1e300, -1e300, 5e5 };
        for (int i = 0; i < 600; ++i)
        {
            const auto at = static_cast<size_t> ((i * 7919) % n);
            main[static_cast<size_t> (i % s.channels)][at] = specials[i % 6];
            if (! side.empty())
                side[static_cast<size_t> (i % s.sidechainChannels)][(at + 13) % n] = specials[(i + 3) % 6];
        }
    }

    Compressor engine;
    ReferenceCompressor reference;
    engine.prepare (48000.0, s.channels, s.parameters);
    reference.prepare (48000.0, s.channels, s.parameters);

    // The fixed seed repeats the block sizes and random settings on every run. Settings are drawn
    // once per block and handed to both compressors.
    std::mt19937 rng (7);
    std::uniform_int_distribution<int> blockSizes (1, 700);
    auto settings = s.parameters;
    // The engine processes actual in place and the reference processes expected. Both start from
    // the same input.
    Channels expected = main;
    std::vector<std::vector<double>> actual = main;
    int block = 0;
    for (int start = 0; start < n; ++block)
    {
        const int len = std::min (blockSizes (rng), n - start);
        if (s.automate && block % 5 == 0)
            settings = randomSettings (rng);
        // Host bypass falls on blocks 11, 48, 85 and so on, and only when automating.
        const bool hostBypass = s.automate && block % 37 == 11;

        engine.setParameters (settings, hostBypass);
        reference.setParameters (settings, hostBypass);

        std::vector<double*> ptr;
        std::vector<const double*> scPtr;
        for (auto& c : actual)
            ptr.push_back (c.data() + start);
        for (auto& c : side)
            scPtr.push_back (c.data() + start);
        // Works in place through pointers offset to the block start. With no key bus, the pointer
        // is null.
        engine.process (ptr.data(), s.channels, len, side.empty() ? nullptr : scPtr.data(), s.sidechainChannels);

        // The reference processes a copy of the block in place, and the result is copied back into
        // expected.
        Channels blockIn (static_cast<size_t> (s.channels));
        for (int c = 0; c < s.channels; ++c)
            blockIn[static_cast<size_t> (c)].assign (expected[static_cast<size_t> (c)].begin() + start,
                                                     expected[static_cast<size_t> (c)].begin() + start + len);
        Channels blockSide;
        for (auto& c : side)
            blockSide.emplace_back (c.begin() + start, c.begin() + start + len);
        reference.process (blockIn, blockSide, s.channels, s.sidechainChannels, len);
        for (int c = 0; c < s.channels; ++c)
            std::copy (blockIn[static_cast<size_t> (c)].begin(), blockIn[static_cast<size_t> (c)].end(),
                       expected[static_cast<size_t> (c)].begin() + start);

        // Readouts are compared after every block. Input peaks must match exactly.
        ASSERT_NEAR (engine.getGainReductionDb(), reference.gainReductionDb, 1e-6 + 1e-7 * reference.gainReductionDb) << block;
        ASSERT_NEAR (engine.getKeyLevelDb(), reference.keyLevelDb, 1e-6) << block;
        ASSERT_NEAR (engine.getDetectorLevelDb(), reference.detectorLevelDb, 1e-6) << block;
        for (int c = 0; c < s.channels; ++c)
            ASSERT_EQ (engine.getInputPeak (c), reference.inputPeak[static_cast<size_t> (c)]) << block;
        start += len;
    }

    double worst = 0.0;
    for (int c = 0; c < s.channels; ++c)
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        {
            // Every engine sample must be finite, even in the hostile run. The relative difference
            // divides by the reference magnitude, floored at 1e-6.
            const double a = actual[static_cast<size_t> (c)][i], b = expected[static_cast<size_t> (c)][i];
            ASSERT_TRUE (std::isfinite (a)) << i;
            worst = std::max (worst, std::abs (a - b) / std::max (std::abs (b), 1e-6));
            ASSERT_TRUE (agrees (a, b, 1.0)) << s.name << " channel " << c << " sample " << i << ": " << a << " vs " << b;
        }
    char text[32];
    std::snprintf (text, sizeof (text), "%.3g", worst);
    RecordProperty ("worstRelativeDifference", text);
}

// Default settings with the threshold at -30 dB.
const CompressorParameters compressing = with (CompressorParameters {}, [] (auto& p) { p.threshold = -30.0; });

INSTANTIATE_TEST_SUITE_P (
    Scenarios, AgainstReference,
    ::testing::Values (
        Scenario { "default", {}, 2, 0, false, false, false },
        Scenario { "compressing", compressing, 2, 0, false, false, false },
        Scenario { "colour", with (compressing, [] (auto& p) { p.drive = 100; p.warmth = 50; p.air = 50; p.driveComp = true; }), 2, 0, false, false, false },
        Scenario { "colourMono", with (compressing, [] (auto& p) { p.drive = 63; p.warmth = 100; p.mix = 70; }), 1, 0, false, false, false },
        Scenario { "externalKey", with (compressing, [] (auto& p) { p.sidechainExternal = true; p.sidechainHPF = 100; p.sidechainSlope12 = true; p.adaptiveRecovery = true; p.link = 50; }), 2, 2, false, false, false },
        Scenario { "monoKey", with (compressing, [] (auto& p) { p.sidechainExternal = true; p.sidechainListen = true; p.safetyClip = true; }), 2, 1, false, false, false },
        Scenario { "smooth", with (compressing, [] (auto& p) { p.contour = 60; p.smoothPeak = true; p.knee = 12; p.adaptiveRecovery = true; p.link = 0; }), 2, 0, false, false, false },
        Scenario { "automated", compressing, 2, 2, true, false, false },
        Scenario { "automatedMono", compressing, 1, 1, true, false, false },
        Scenario { "gatedKey", with (compressing, [] (auto& p) { p.sidechainExternal = true; p.sidechainListen = true; p.sidechainHPF = 100; p.sidechainSlope12 = true; }), 2, 2, false, false, true },
        Scenario { "hostile", with (compressing, [] (auto& p) { p.drive = 40; p.sidechainHPF = 50; }), 2, 2, true, true, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
