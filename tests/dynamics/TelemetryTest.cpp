/*
 * Tests the telemetry an engine hands to a consumer. Scope captures hold two cycles from a rising
 * zero crossing, or fall back to an untriggered window, and wait in a single slot until
 * takeCapture copies them out. Drive frames of 480 samples carry clean and difference power, a
 * running index, and a generation that changes on restarts; they pass through a bounded queue that
 * drops new frames when full. Audio goes through process or straight into ScopeTelemetry and
 * DriveHistory, and results are taken as an editor would. The tests require that telemetry never
 * alters the audio and that feeding a run at a time matches feeding sample by sample, bit for bit.
 */
#include "TestSignals.h"

#include "dynamics/TelemetryRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <thread>

using namespace tolvane::dynamics;
using namespace kl24test;

namespace
{
constexpr double fs = 48000.0;

// One capture as the test saw it: when it arrived, its length and trigger state, and its first
// length clean samples.
struct Capture
{
    long at;      // sample count when it was seen
    int length;
    bool triggered;
    std::vector<float> clean;
};

// Runs a signal one sample per block, taking any capture after each block as the editor would.
std::vector<Capture> captures (const std::vector<double>& signal, const CompressorParameters& p = {})
{
    Compressor engine;
    engine.prepare (fs, 2, p);
    engine.openTelemetry();
    std::vector<Capture> seen;
    ScopeCapture taken;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        // Both channels carry the same sample, and setParameters runs before every one-sample
        // block.
        double l = signal[i], r = signal[i];
        double* ch[] = { &l, &r };
        engine.setParameters (p, false);
        engine.process (ch, 2, 1, static_cast<const double* const*> (nullptr), 0);
        // takeCapture returns true only when a capture was waiting. The clean vector may be longer
        // than the capture, so only length samples are kept.
        if (engine.takeCapture (taken))
            seen.push_back ({ static_cast<long> (i), taken.length, taken.triggered,
                              std::vector<float> (taken.clean.begin(), taken.clean.begin() + taken.length) });
    }
    return seen;
}

struct ScopeCase
{
    const char* name;
    double frequency; // 0: silence
    int expectedLength;
    bool expectedTriggered;
    // Smallest allowed gap, in samples, between two captures in a row.
    long minimumSpacing;
};

class Scope : public ::testing::TestWithParam<ScopeCase>
{
};

TEST_P (Scope, CapturesTwoCyclesOrFallsBackToAWindow)
{
    const auto& c = GetParam();
    // A phase offset keeps samples off the zero crossings, where rounding would move a crossing by one sample.
    const auto seen = captures (c.frequency > 0 ? sine (48000, c.frequency, 0.5, fs, 0.3) : constant (48000, 0.0), uncompressed());
    ASSERT_GE (seen.size(), 5u) << c.name;
    // The per-capture checks start from the second capture; the first is left out.
    for (size_t k = 1; k < seen.size(); ++k)
    {
        EXPECT_EQ (seen[k].length, c.expectedLength) << c.name << " capture " << k;
        EXPECT_EQ (seen[k].triggered, c.expectedTriggered) << c.name << " capture " << k;
        EXPECT_GE (seen[k].at - seen[k - 1].at, c.minimumSpacing) << c.name << " capture " << k;
    }
    const auto& last = seen.back();
    if (c.expectedTriggered)
    {
        // Two cycles from a rising zero crossing: starts at or just after zero, rising.
        EXPECT_GE (last.clean[0], 0.0f);
        // The upper bound is the value one sample after a rising zero crossing, 0.5·sin(2πf/fs),
        // about 0.0653 at 1 kHz.
        EXPECT_LT (last.clean[0], 0.5 * std::sin (2.0 * std::numbers::pi * c.frequency / fs));
        EXPECT_GT (last.clean[1], last.clean[0]);
    }
    if (c.frequency == 0.0)
    {
        for (float v : last.clean)
            ASSERT_EQ (v, 0.0f);
    }
}

// At 48 kHz, two cycles of 1 kHz are 96 samples. Two cycles of 10 Hz would be 9600, so both 10 Hz
// and silence fall back to an untriggered 960-sample window.
INSTANTIATE_TEST_SUITE_P (Signals, Scope,
                          ::testing::Values (ScopeCase { "sine1k", 1000.0, 96, true, 1600 },
                                             ScopeCase { "sine10", 10.0, 960, false, 4800 },
                                             ScopeCase { "silence", 0.0, 960, false, 4800 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Scope, WaitingCaptureIsNeverOverwrittenAndConsumerCopiesWholeVectors)
{
    const auto p = uncompressed();
    Compressor engine;
    engine.prepare (fs, 1, p);
    engine.openTelemetry();
    auto first = sine (4000, 1000.0, 0.5);
    runEngine (engine, p, { first });
    ASSERT_TRUE (engine.isCaptureReady());
    runEngine (engine, p, { sine (4000, 1000.0, 0.1) }); // would capture again if the slot were free
    ScopeCapture taken;
    // A short destination shows that takeCapture replaces the whole vector: afterwards it holds
    // 4096 samples.
    taken.clean.resize (10);
    ASSERT_TRUE (engine.takeCapture (taken));
    EXPECT_EQ (taken.clean.size(), 4096u);
    EXPECT_GT (*std::max_element (taken.clean.begin(), taken.clean.begin() + taken.length), 0.4f); // the first, loud one
    EXPECT_FALSE (engine.takeCapture (taken));
}

// Frames taken from an engine in one go.
std::vector<DriveFrame> takeAll (Compressor& engine)
{
    std::vector<DriveFrame> frames (Compressor::frameQueueLength);
    // takeFrames fills from the front and returns how many it wrote, so the vector is trimmed to
    // that count.
    frames.resize (static_cast<size_t> (engine.takeFrames (frames)));
    return frames;
}

TEST (History, StalledConsumerFindsTheQueueFullAndTheLatestIndexCounting)
{
    CompressorParameters p;
    Compressor engine;
    engine.prepare (fs, 2, p);
    engine.openTelemetry();
    // This produces 600 frames of 480 samples with nobody taking them. The queue keeps frames 1 to
    // 512 and drops the rest, while the latest index keeps counting to 600.
    runEngine (engine, p, { sine (600 * 480, 100.0, 0.5), sine (600 * 480, 100.0, 0.5) }, {}, 480);
    EXPECT_EQ (engine.getLatestFrameIndex(), 600);
    const auto frames = takeAll (engine);
    ASSERT_EQ (frames.size(), 512u);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ (frames[i].index, static_cast<int> (i) + 1);
    EXPECT_TRUE (takeAll (engine).empty());

    runEngine (engine, p, { constant (480, 0.0), constant (480, 0.0) });
    const auto next = takeAll (engine);
    ASSERT_EQ (next.size(), 1u);
    EXPECT_EQ (next[0].index, 601); // frames 513 to 600 were dropped
}

TEST (History, FramesCarryThePowerOfCleanAndColourSignals)
{
    CompressorParameters p;
    // Threshold 0 dB and ratio 1 keep gain reduction out of the measured powers.
    p.threshold = 0.0;
    p.ratio = 1.0;
    Compressor engine;
    engine.prepare (fs, 2, p);
    engine.openTelemetry();
    // 100 Hz: a whole number of cycles per 10 ms frame
    runEngine (engine, p, { sine (4800, 100.0, 0.5), sine (4800, 100.0, 0.25) });
    auto frames = takeAll (engine);
    // 4800 samples make ten 480-sample frames. A sine of amplitude A has mean square A²/2, so
    // 0.125 and 0.03125 averaged over the two channels give 0.078125, which is (0.25 + 0.0625)/4.
    ASSERT_EQ (frames.size(), 10u);
    EXPECT_NEAR (frames.back().cleanMeanSquare, (0.25 + 0.0625) / 4.0, 1e-9); // both channels in one frame
    EXPECT_EQ (frames.back().differenceMeanSquare, 0.0);

    p.drive = 100.0;
    runEngine (engine, p, { sine (48000, 100.0, 0.5), sine (48000, 100.0, 0.25) });
    frames = takeAll (engine);
    // Full drive must make the difference power exceed 1e-4 of the clean power.
    EXPECT_GT (frames.back().differenceMeanSquare, 1e-4 * frames.back().cleanMeanSquare);

    p.mix = 0.0;
    runEngine (engine, p, { sine (4800, 100.0, 0.5), sine (4800, 100.0, 0.25) });
    frames = takeAll (engine);
    EXPECT_EQ (frames.back().differenceMeanSquare, 0.0); // no colour reaches the output

    p.bypass = true;
    runEngine (engine, p, { sine (4800, 100.0, 0.5), sine (4800, 100.0, 0.25) });
    frames = takeAll (engine);
    // Under bypass both powers read exactly 0.
    EXPECT_EQ (frames.back().cleanMeanSquare, 0.0);
    EXPECT_EQ (frames.back().differenceMeanSquare, 0.0);
}

TEST (History, GenerationMarksRestarts)
{
    CompressorParameters p;
    Compressor engine;
    const auto block = Channels { sine (480, 100.0, 0.5), sine (480, 100.0, 0.5) };
    // Runs one 480-sample block, which completes one frame, and returns that frame's generation,
    // or -1 if no frame came.
    auto generationAfterAFrame = [&] {
        runEngine (engine, p, block);
        const auto frames = takeAll (engine);
        return frames.empty() ? -1 : frames.back().generation;
    };
    engine.prepare (fs, 2, p);
    engine.openTelemetry();
    const int opened = generationAfterAFrame();
    EXPECT_EQ (opened, generationAfterAFrame()); // steady

    engine.setHistoryEnabled (false);
    runEngine (engine, p, block);
    EXPECT_TRUE (takeAll (engine).empty());
    engine.setHistoryEnabled (true);
    // Disabling and re-enabling history each advance the generation; reset advances it once, and
    // prepare twice.
    EXPECT_EQ (generationAfterAFrame(), opened + 2); // off, then on

    engine.reset();
    EXPECT_EQ (generationAfterAFrame(), opened + 3);
    engine.prepare (fs, 2, p);
    EXPECT_EQ (generationAfterAFrame(), opened + 5);
}

TEST (History, ClosedConsumerCostsNothingAndReopeningDiscardsOldFrames)
{
    CompressorParameters p;
    Compressor engine;
    engine.prepare (fs, 2, p);
    engine.openTelemetry();
    const auto block = Channels { sine (4800, 1000.0, 0.5), sine (4800, 1000.0, 0.5) };
    runEngine (engine, p, block);
    engine.closeTelemetry();
    // Closing turns history and scope off, and the frame index stops counting while audio keeps
    // running.
    EXPECT_FALSE (engine.isHistoryEnabled() || engine.isScopeEnabled());
    const auto latest = engine.getLatestFrameIndex();
    runEngine (engine, p, block);
    EXPECT_EQ (engine.getLatestFrameIndex(), latest);

    engine.openTelemetry();
    // Reopening discards the frames and the capture left from before the close.
    EXPECT_TRUE (takeAll (engine).empty());
    EXPECT_FALSE (engine.isCaptureReady());
    runEngine (engine, p, block);
    EXPECT_EQ (takeAll (engine).size(), 10u);
}

TEST (Telemetry, DoesNotChangeTheAudio)
{
    CompressorParameters p;
    p.threshold = -30.0;
    p.drive = 70.0;
    p.air = 40.0;
    const Channels in { noise (9600, 1, 0.8), noise (9600, 2, 0.8) };
    Compressor quiet, watched;
    quiet.prepare (fs, 2, p);
    watched.prepare (fs, 2, p);
    watched.openTelemetry();
    // Both engines get the same settings and input, so their outputs must match sample for sample.
    EXPECT_EQ (runEngine (quiet, p, in), runEngine (watched, p, in));
}

// Audio and consumer threads at once, as in a running plug-in with its editor open.
TEST (Telemetry, ProducerAndConsumerThreadsShareOnlyTheQueueAndTheCapture)
{
    CompressorParameters p;
    p.drive = 50.0;
    Compressor engine;
    engine.prepare (fs, 2, p);
    engine.openTelemetry();
    std::atomic<bool> done { false };

    // The audio thread switches every 150 blocks between a 1 kHz tone, which triggers, and a 10 Hz
    // tone, which falls back to a window.
    std::thread audio ([&] {
        std::vector<double> l (256), r (256);
        double* ch[] = { l.data(), r.data() };
        long phase = 0;
        for (int block = 0; block < 1500; ++block)
        {
            for (size_t i = 0; i < 256; ++i, ++phase)
                l[i] = r[i] = 0.5 * std::sin (2.0 * std::numbers::pi * (block % 300 < 150 ? 1000.0 : 10.0) * phase / fs + 0.3);
            engine.setParameters (p, false);
            engine.process (ch, 2, 256, static_cast<const double* const*> (nullptr), 0);
        }
        // Set after the last block, so the final consume after join drains whatever the loop had
        // not yet taken.
        done = true;
    });

    std::vector<DriveFrame> frames (Compressor::frameQueueLength);
    ScopeCapture capture;
    int lastIndex = 0, framesSeen = 0, capturesSeen = 0;
    bool ordered = true, valid = true;
    auto consume = [&] {
        const int n = engine.takeFrames (frames);
        for (int i = 0; i < n; ++i)
        {
            const auto& f = frames[static_cast<size_t> (i)];
            // Indices must follow on without gaps, so any frame dropped for a full queue would
            // show here.
            ordered = ordered && f.index == lastIndex + 1;
            valid = valid && std::isfinite (f.cleanMeanSquare) && f.cleanMeanSquare > 0.0;
            lastIndex = f.index;
            ++framesSeen;
        }
        if (engine.takeCapture (capture))
        {
            ++capturesSeen;
            // Triggered captures must hold 24 to 2400 samples and window captures exactly 960,
            // each copied as the full 4096-sample vector.
            valid = valid && capture.clean.size() == 4096u
                    && (capture.triggered ? capture.length >= 24 && capture.length <= 2400 : capture.length == 960);
        }
    };
    while (! done)
        consume();
    audio.join();
    consume();

    EXPECT_TRUE (ordered);
    EXPECT_TRUE (valid);
    EXPECT_EQ (framesSeen, 800); // 1500 x 256 samples in 480-sample frames
    EXPECT_EQ (engine.getLatestFrameIndex(), 800);
    EXPECT_GT (capturesSeen, 0);
}
} // namespace

namespace
{
// A long signal that visits what the scope and the frames react to: tones that trigger, low and
// fading ones that fall back to windows, noise, levels around the scope's envelope floor, exact
// silences, and values that must be bounded.
std::vector<double> variedSignal (unsigned seed)
{
    // A fixed seed makes the whole signal repeatable for each of the three seeds used.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<double> out;
    const double frequencies[] = { 1000.0, 55.0, 440.0, 7.0, 3000.0 };
    for (int part = 0; part < 40; ++part)
    {
        // Parts run from 500 to 9499 samples. Because i restarts with each part, every tone starts
        // again from its own phase.
        const int n = 500 + static_cast<int> (rng() % 9000);
        const double level = std::pow (10.0, -6.0 * std::abs (u (rng))); // 1 down to 1e-6
        const double f = frequencies[rng() % 5];
        for (int i = 0; i < n; ++i)
        {
            double x = 0.0;
            // part % 5 picks the kind, cycling through tone, noise, silence, fading tone, and the
            // low tone near the envelope floor.
            switch (part % 5)
            {
                case 0: x = (0.05 + level) * std::sin (2.0 * std::numbers::pi * f * i / fs + 0.3); break;
                case 1: x = level * u (rng); break;
                case 2: x = 0.0; break; // exact silence
                // The fading tone falls by a factor of e every 2000 samples, about 42 ms at 48
                // kHz.
                case 3: x = (0.05 + level) * std::exp (-i / 2000.0) * std::sin (2.0 * std::numbers::pi * f * i / fs); break;
                // Just above the scope's envelope floor: whether it dips below the crossing
                // threshold depends on the envelope, so a floor set too high would show.
                default: x = 3e-4 + 4.3e-4 * std::sin (2.0 * std::numbers::pi * 440.0 * i / fs); break;
            }
            // Only in part 13, a fading tone, every 701st sample from i = 3 is replaced by NaN,
            // -inf or 3e7 as i % 3 is 0, 1 or 2.
            if (part == 13 && i % 701 == 3)
                x = i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : i % 3 == 1 ? -std::numeric_limits<double>::infinity() : 3e7;
            out.push_back (x);
        }
    }
    return out;
}

bool sameCapture (const ScopeCapture& a, const ScopeCapture& b)
{
    // Compares only the first length samples of the clean and coloured traces, as 32-bit patterns,
    // so NaNs match and zeros of different sign do not.
    return a.length == b.length && a.triggered == b.triggered
           && std::equal (a.clean.begin(), a.clean.begin() + a.length, b.clean.begin(), [] (float x, float y) { return std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y); })
           && std::equal (a.coloured.begin(), a.coloured.begin() + a.length, b.coloured.begin(), [] (float x, float y) { return std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y); });
}

bool sameFrame (const DriveFrame& a, const DriveFrame& b)
{
    // Mean squares are compared by bits too, along with index and generation.
    return std::bit_cast<std::uint64_t> (a.cleanMeanSquare) == std::bit_cast<std::uint64_t> (b.cleanMeanSquare)
           && std::bit_cast<std::uint64_t> (a.differenceMeanSquare) == std::bit_cast<std::uint64_t> (b.differenceMeanSquare)
           && a.index == b.index && a.generation == b.generation;
}
} // namespace

// The steady loop feeds the telemetry a run at a time, history and scope in one loop (and silence
// without values); the ramp loop feeds it sample by sample. Both must give the consumer the same frames and captures at the same
// moments, whatever the run lengths.
TEST (Telemetry, RunsGiveTheSameFramesAndCapturesAsSampleBySampleFeeding)
{
    // Totals across every seed and configuration, checked at the end to show the signal reached
    // both kinds of capture and many frames.
    int captures = 0, triggered = 0, frames = 0;
    for (const unsigned seed : { 1u, 2u, 3u })
    {
        // The other signals follow the first, so that its silences are silences of all four.
        const auto clean = variedSignal (seed);
        std::vector<double> coloured, right, rightColoured;
        for (const double x : clean)
        {
            // tanh bounds the coloured signals, so -inf in the clean signal becomes -1/1.5 here,
            // while NaN stays NaN.
            coloured.push_back (std::tanh (1.5 * x) / 1.5);
            right.push_back (0.6 * x);
            rightColoured.push_back (std::tanh (1.2 * x) / 2.0);
        }
        // At 8 kHz the scope's envelope falls below its floor within a part, and its windows are short.
        for (const auto& [channels, rate] : { std::pair { 1, fs }, std::pair { 2, fs }, std::pair { 2, 8000.0 } })
        {
            // byRun uses the run calls, bySample the per-sample calls as the reference, and
            // together the combined TelemetryRun::feed. Each scope and history is enabled,
            // prepared and given one beginBlock before any samples.
            ScopeTelemetry byRun, bySample, together;
            DriveHistory framesByRun, framesBySample, framesTogether;
            for (auto* s : { &byRun, &bySample, &together })
            {
                s->setEnabled (true);
                s->prepare (rate);
                s->beginBlock();
            }
            for (auto* h : { &framesByRun, &framesBySample, &framesTogether })
            {
                h->setEnabled (true);
                h->setFrameLength (480);
                h->beginBlock();
            }
            // A second generator with the same seed decides the run lengths, the silent paths and
            // when to take.
            std::mt19937 rng (seed);
            ScopeCapture a, b, t;
            std::vector<DriveFrame> fa (DriveHistory::capacity), fb (DriveHistory::capacity), ft (DriveHistory::capacity);
            for (size_t at = 0; at < clean.size();)
            {
                // Runs are 1 to 700 samples, cut short at the end of the signal.
                const int n = static_cast<int> (std::min<size_t> (clean.size() - at, 1 + rng() % 700));
                const double* const c[2] = { clean.data() + at, right.data() + at };
                const double* const d[2] = { coloured.data() + at, rightColoured.data() + at };
                // A run counts as silent only if every clean and coloured sample on the used
                // channels is +0.0 by bit pattern; -0.0 and NaN do not qualify.
                bool silent = true;
                for (int i = 0; i < n; ++i)
                    for (int ch = 0; ch < channels; ++ch)
                        silent = silent && std::bit_cast<std::uint64_t> (c[ch][i]) == 0 && std::bit_cast<std::uint64_t> (d[ch][i]) == 0;
                // Half the silent runs go through the silence calls and half through the ordinary
                // run calls, so both paths must agree with sample-by-sample feeding.
                if (silent && rng() % 2 == 0)
                {
                    byRun.feedSilence (n);
                    framesByRun.addSilence (channels, n);
                    together.feedSilence (n);
                    framesTogether.addSilence (channels, n);
                }
                else
                {
                    // The scope sees only the left channel in every path.
                    byRun.feedRun (c[0], d[0], n);
                    framesByRun.addRun (c, d, channels, n);
                    TelemetryRun::feed (&framesTogether, &together, c, d, d[0], channels, n);
                }
                for (int i = 0; i < n; ++i)
                {
                    bySample.feed (c[0][i], d[0][i]);
                    for (int ch = 0; ch < channels; ++ch)
                        framesBySample.add (c[ch][i], d[ch][i]);
                    // endSample closes one sample after every channel's pair has been added.
                    framesBySample.endSample();
                }
                at += static_cast<size_t> (n);

                // Taken after most runs, so that a waiting capture sometimes blocks the next ones.
                if (rng() % 4 != 0)
                {
                    // All three captures are taken before any assertion, so a capture is never
                    // left waiting in one slot and not the others.
                    const bool takenA = byRun.take (a), takenB = bySample.take (b), takenT = together.take (t);
                    ASSERT_EQ (takenA, takenB) << "at sample " << at;
                    ASSERT_EQ (takenT, takenB) << "at sample " << at;
                    if (takenA)
                    {
                        ASSERT_TRUE (sameCapture (a, b)) << "at sample " << at;
                        ASSERT_TRUE (sameCapture (t, b)) << "at sample " << at;
                        ++captures;
                        triggered += a.triggered ? 1 : 0;
                    }
                }
                // Frames are taken after every run, unlike captures.
                const int na = framesByRun.take (fa), nb = framesBySample.take (fb), nt = framesTogether.take (ft);
                ASSERT_EQ (na, nb) << "at sample " << at;
                ASSERT_EQ (nt, nb) << "at sample " << at;
                for (int k = 0; k < na; ++k)
                    ASSERT_TRUE (sameFrame (fa[static_cast<size_t> (k)], fb[static_cast<size_t> (k)])
                                 && sameFrame (ft[static_cast<size_t> (k)], fb[static_cast<size_t> (k)]))
                        << "at sample " << at;
                frames += na;
            }
        }
    }
    EXPECT_GT (triggered, 20);
    EXPECT_GT (captures - triggered, 20);
    EXPECT_GT (frames, 2000);
}
