// Silence met at rest skips the sample loops: everything the engine gives (output, readouts,
// telemetry, and the state that later blocks start from) must be what the loops would give.
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>

using namespace tolvane::dynamics;
using namespace kl24test;

namespace
{
constexpr double fs = 48000.0;

// Compares bit patterns, which is stricter than ==: 0.0 and -0.0 are equal under == but differ
// here, and a NaN matches only a NaN with the same bits.
template <typename T>
bool sameBits (T a, T b)
{
    if constexpr (sizeof (T) == 4)
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    else
        return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

// One stretch of a session: its length, whether main and key play, and the settings of each block.
struct Segment
{
    // 50 means half a second: 24000 samples at 480 samples per hundredth.
    int seconds100; // hundredths of a second
    bool music;
    bool keyMusic;
    std::function<CompressorParameters (int block)> settings;
    // A change from the previous segment opens or closes the telemetry on both engines before the
    // segment's first block.
    bool telemetry = true;
};

struct RestingCase
{
    const char* name;
    int channels;
    int keyChannels; // 0: no key bus
    // Chooses double samples; otherwise float.
    bool doublePrecision;
    CompressorParameters base;
};

void PrintTo (const RestingCase& c, std::ostream* os) { *os << c.name; }

// What the consumer and the host see after each block, in one comparable record.
struct Observed
{
    // Gain reduction, key level, detector level and the two input peaks, in that order.
    std::vector<double> readouts;
    std::vector<DriveFrame> frames;
    std::vector<ScopeCapture> captures;
};

// Runs an engine that may take the resting shortcut beside one held to the sample loops, block by
// block over a scripted session. After each block, output samples, readouts, drive frames and
// scope captures must be bit-identical.
template <typename Sample>
void check (const RestingCase& c)
{
    const auto base = c.base;
    // Settings vary per block so each silence leaves different state behind: the threshold steps
    // from -30 to -18 dB, drive switches between 40 and 0, air runs from 0 to 40, and adaptive
    // recovery is off every third block.
    auto moving = [base] (int block) {
        auto p = base;
        p.threshold = -30.0 + (block % 7) * 2.0;
        p.drive = block % 11 < 5 ? 40.0 : 0.0;
        p.air = (block % 5) * 10.0;
        p.adaptiveRecovery = block % 3 != 0; // the adaptive average left by the silence is heard
        return p;
    };
    // Music, then 4 s with only the key playing, then music with moving settings, then 4 s of full
    // silence with the telemetry closed for its middle 1.5 s, then a short burst of music.
    const std::vector<Segment> session {
        { 50, true, false, [base] (int) { return base; } },
        { 400, false, true, [base] (int) { return base; } },      // the key still plays over the first silence
        { 50, true, true, moving },
        { 150, false, false, [base] (int) { return base; } },
        { 150, false, false, [base] (int) { return base; }, false }, // the editor closed
        { 100, false, false, [base] (int) { return base; } },       // and opened again
        { 30, true, false, [base] (int) { return base; } },
    };

    Compressor shortcut, loops;
    // With the shortcut disabled, this engine is the baseline the other must match.
    loops.allowRestingShortcut (false);
    for (auto* e : { &shortcut, &loops })
    {
        e->prepare (fs, c.channels, base);
        e->openTelemetry();
    }

    // Sizes cycle every 8 blocks, and a segment's last block is cut at its end, so segment changes
    // fall at varied points and single-sample blocks occur.
    const int blockSizes[] = { 256, 1, 7, 512, 4096, 64, 300, 33 };
    const auto mainMusic = noise (48000, 5, 0.5), keyMusic = noise (48000, 6, 0.7);
    int block = 0, restingBlocks = 0;
    long position = 0;
    bool telemetryOpen = true;
    std::vector<Sample> a[2], b[2], key[2];
    for (const auto& segment : session)
    {
        if (segment.telemetry != telemetryOpen)
        {
            for (auto* e : { &shortcut, &loops })
                segment.telemetry ? e->openTelemetry() : e->closeTelemetry();
            telemetryOpen = segment.telemetry;
        }
        const long end = position + segment.seconds100 * 480L;
        while (position < end)
        {
            const int n = static_cast<int> (std::min<long> (blockSizes[block % 8], end - position));
            for (int ch = 0; ch < 2; ++ch)
            {
                // Both channels are refilled every block and are zero unless the segment plays
                // them. Only c.channels of them are processed.
                a[ch].assign (static_cast<size_t> (n), Sample (0));
                key[ch].assign (static_cast<size_t> (n), Sample (0));
                for (int i = 0; i < n; ++i)
                {
                    // The noise repeats every second. The tone follows the absolute position, so
                    // it stays continuous across blocks.
                    const auto at = static_cast<size_t> ((position + i) % 48000);
                    const double tone = 0.4 * std::sin (2.0 * std::numbers::pi * (150.0 + 90 * ch) * static_cast<double> (position + i) / fs);
                    if (segment.music)
                        a[ch][static_cast<size_t> (i)] = static_cast<Sample> (tone + mainMusic[at]);
                    if (segment.keyMusic)
                        key[ch][static_cast<size_t> (i)] = static_cast<Sample> (keyMusic[at]);
                }
                b[ch] = a[ch];
            }
            const auto p = segment.settings (block);
            Sample* outA[] = { a[0].data(), a[1].data() };
            Sample* outB[] = { b[0].data(), b[1].data() };
            const Sample* keys[] = { key[0].data(), key[1].data() };
            Observed seen[2];
            int e = 0;
            // Each engine gets the same settings and input and is read out the same way straight
            // after its block.
            for (auto [engine, out] : { std::pair { &shortcut, outA }, std::pair { &loops, outB } })
            {
                engine->setParameters (p, false);
                engine->process (out, c.channels, n, c.keyChannels > 0 ? keys : nullptr, c.keyChannels);
                auto& s = seen[e++];
                s.readouts = { engine->getGainReductionDb(), engine->getKeyLevelDb(), engine->getDetectorLevelDb(),
                               engine->getInputPeak (0), engine->getInputPeak (1) };
                // Sized to the queue length so takeFrames can fill it, then cut to the count it
                // returns.
                s.frames.resize (Compressor::frameQueueLength);
                s.frames.resize (static_cast<size_t> (engine->takeFrames (s.frames)));
                ScopeCapture capture;
                if (engine->takeCapture (capture))
                    s.captures.push_back (capture);
            }
            // Only the shortcut engine may report a resting block; the loop engine is required not
            // to.
            restingBlocks += shortcut.wasLastBlockResting() ? 1 : 0;
            EXPECT_FALSE (loops.wasLastBlockResting());

            const std::string where = std::string (c.name) + " block " + std::to_string (block) + " at " + std::to_string (position);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (a[ch][static_cast<size_t> (i)], b[ch][static_cast<size_t> (i)])) << where << " channel " << ch;
            for (size_t r = 0; r < seen[0].readouts.size(); ++r)
                ASSERT_TRUE (sameBits (seen[0].readouts[r], seen[1].readouts[r])) << where << " readout " << r;
            ASSERT_EQ (seen[0].frames.size(), seen[1].frames.size()) << where;
            for (size_t f = 0; f < seen[0].frames.size(); ++f)
            {
                const auto &x = seen[0].frames[f], &y = seen[1].frames[f];
                ASSERT_TRUE (sameBits (x.cleanMeanSquare, y.cleanMeanSquare) && sameBits (x.differenceMeanSquare, y.differenceMeanSquare)
                             && x.index == y.index && x.generation == y.generation)
                    << where << " frame " << f;
            }
            ASSERT_EQ (seen[0].captures.size(), seen[1].captures.size()) << where;
            for (size_t k = 0; k < seen[0].captures.size(); ++k)
            {
                const auto &x = seen[0].captures[k], &y = seen[1].captures[k];
                ASSERT_EQ (x.length, y.length) << where;
                ASSERT_EQ (x.triggered, y.triggered) << where;
                for (int i = 0; i < x.length; ++i)
                    ASSERT_TRUE (sameBits (x.clean[static_cast<size_t> (i)], y.clean[static_cast<size_t> (i)])
                                 && sameBits (x.coloured[static_cast<size_t> (i)], y.coloured[static_cast<size_t> (i)]))
                        << where << " capture sample " << i;
            }
            position += n;
            ++block;
        }
    }
    // The comparison means something only if the shortcut was taken, in each silence it could be.
    EXPECT_GT (restingBlocks, 100) << c.name;
}

class Resting : public ::testing::TestWithParam<RestingCase>
{
};

TEST_P (Resting, SilenceAtRestGivesWhatTheSampleLoopsGive)
{
    const auto& c = GetParam();
    if (c.doublePrecision)
        check<double> (c);
    else
        check<float> (c);
}

// Turns on many features at once so their state at rest is covered together.
CompressorParameters everything()
{
    CompressorParameters p;
    p.threshold = -30.0;
    p.adaptiveRecovery = true;
    p.contour = 60.0;
    p.smoothPeak = true;
    p.air = 40.0;
    p.mix = 70.0;
    p.safetyClip = true;
    p.link = 40.0;
    p.sidechainHPF = 80.0;
    p.sidechainSlope12 = true;
    p.makeup = 4.0;
    p.inputTrim = -3.0;
    p.output = 2.0;
    p.warmth = 30.0;
    p.driveComp = true;
    return p;
}

// Cases include mono, double precision, one or two key channels, a key bus given but unused,
// listening, and bypass.
INSTANTIATE_TEST_SUITE_P (
    Sessions, Resting,
    ::testing::Values (RestingCase { "defaults", 2, 0, false, {} }, RestingCase { "mono", 1, 0, false, {} },
                       RestingCase { "defaultsDouble", 2, 0, true, {} },
                       RestingCase { "everything", 2, 0, false, everything() },
                       RestingCase { "everythingMono", 1, 1, true, everything() },
                       RestingCase { "externalKey", 2, 2, false, with (everything(), [] (auto& p) { p.sidechainExternal = true; }) },
                       RestingCase { "keyBusUnused", 2, 2, false, {} },
                       RestingCase { "listening", 2, 1, false, with (everything(), [] (auto& p) { p.sidechainListen = true; }) },
                       RestingCase { "bypassed", 2, 0, false, with (everything(), [] (auto& p) { p.bypass = true; }) }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The shortcut pays only if it comes soon after the music stops.
TEST (Resting, DefaultSettingsComeToRestSoonAfterTheMusicStops)
{
    // Plays one second of music in 256-sample blocks, then up to three seconds of silence, and
    // measures how long the engine takes to report its first resting block.
    CompressorParameters p;
    Compressor engine;
    engine.prepare (fs, 2, p);
    engine.openTelemetry();
    const auto music = noise (48000, 9, 0.8);
    std::vector<float> l (256), r (256);
    float* ch[] = { l.data(), r.data() };
    int silentBlocks = -1;
    for (int block = 0; block < 48000 * 4 / 256; ++block)
    {
        // 48000 / 256 = 187 blocks of music, out of 750 in all.
        const bool playing = block < 48000 / 256;
        for (size_t i = 0; i < 256; ++i)
            l[i] = r[i] = playing ? static_cast<float> (music[static_cast<size_t> (block) * 256 % 47000 + i]) : 0.0f;
        engine.setParameters (p, false);
        // The cast types the null key pointer as float, so the float overload is chosen.
        engine.process (ch, 2, 256, static_cast<const float* const*> (nullptr), 0);
        if (! playing && engine.wasLastBlockResting())
        {
            silentBlocks = block - 48000 / 256;
            break;
        }
    }
    // silentBlocks stays at -1 if no resting block came within the three seconds.
    ASSERT_GE (silentBlocks, 0);
    // For example, 60 silent blocks are 60 * 256 / 48000 = 0.32 s.
    const double seconds = silentBlocks * 256 / fs;
    RecordProperty ("secondsToRest", std::to_string (seconds));
    EXPECT_LT (seconds, 0.5);
}
} // namespace
