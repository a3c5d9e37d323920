#include "dynamics/Compressor.h"

#include "dynamics/Exactly.h"
#include "dynamics/FastMath.h"
#include "dynamics/SafetyClip.h"
#include "dynamics/SampleSteps.h"
#include "dynamics/TelemetryRun.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tolvane::dynamics
{
using namespace sampleSteps;

// The sample loop while no ramp is in flight. Every sample goes through the same arithmetic as in
// processBlock; only the order of work differs: the steps run over a run of samples at a time, the
// two channels side by side where they are alike. Built for the baseline processor and for 256-bit
// registers, chosen at start-up; neither fuses a multiply and an add, so both give the same bits.
// The clone resolver runs while the program is being loaded, before ThreadSanitizer's runtime is up,
// and crashes there; sanitized builds keep the baseline version only, as do builds that define
// KL24_NO_WIDE_KERNELS (to compare the baseline kernels' output with the wide ones').
#if defined(__SANITIZE_THREAD__) || defined(KL24_NO_WIDE_KERNELS)
    #define KL24_STEADY_CLONES
#else
    #define KL24_STEADY_CLONES [[gnu::target_clones ("avx2", "default")]]
#endif

namespace
{
// The input loop's state, carried from pass to pass.
struct InputState
{
    lanes::Pair s1, s2, peak, meanSquare;
    double keyMaximum, peakHold, levelMaximum;
    int holdCounter;
};

// What the input loop reads besides the host's samples and the detector's settings.
struct InputSettings
{
    double trim, keyGain, highPassGain, slope12, meanSquareCoefficient, external, link;
    bool internalOnly, linked, listening, singleDetector;
};

// Where the input loop writes, steadyLength values per channel.
struct InputArrays
{
    double (*dry)[steadyLength];
    double (*trimmed)[steadyLength];
    double (*key)[steadyLength];
    double (*detectorPeak)[steadyLength];
    double (*detectorMeanSquare)[steadyLength];
    double* levels;
    const double* externalLevel;
};

// The input loops are functions of their own, so that their few values stay in registers: inside
// processSteady the compiler kept states and constants in memory, loaded and stored every sample.

// Input, keys and mean squares in the plain case: the internal key, fully linked, one detector
// and no listening, the usual one. It leaves out the steps that would give their input back
// unchanged; every value is the same bits as in input below.
template <typename Sample>
[[gnu::noinline]] KL24_STEADY_CLONES void plainInput (const Sample* left, const Sample* right, int count, const InputSettings& in,
                                                      const detectorSteps::Settings& settings, InputState& state,
                                                      const InputArrays& out) noexcept
{
    using lanes::Pair;
    const double tg = in.trim, sg = in.keyGain, g = in.highPassGain, S = in.slope12, msCoefficient = in.meanSquareCoefficient;
    double (*const d)[steadyLength] = out.dry;
    double (*const t)[steadyLength] = out.trimmed;
    double* const levels = out.levels;
    Pair s1 = state.s1, s2 = state.s2, peak = state.peak, ms = state.meanSquare;
    double keyMax = state.keyMaximum, peakHold = state.peakHold, levelMax = state.levelMaximum;
    int holdCounter = state.holdCounter;
    // Bare: the key's filter off and no RMS share in the detector's level, the default settings.
    // Then the key is the trimmed input: the filter tracks it, and its slope blend gives it back
    // unchanged, the same magnitude whatever the blend's sign of zero.
    auto loop = [&] (auto bareCase) __attribute__ ((always_inline)) {
        constexpr bool bare = decltype (bareCase)::value;
        for (int i = 0; i < count; ++i)
        {
            const Pair dry = readSample (Pair { static_cast<double> (left[i]), static_cast<double> (right[i]) });
            const Pair trimmed = dry * tg;
            peak = larger (peak, lanes::absolute (trimmed));
            const Pair key = bare ? trimmed : SidechainHighPass::step (trimmed, s1, s2, g, S);
            const Pair keyLevel = lanes::absolute (key);
            const double Li = largerLane (keyLevel);
            keyMax = std::max (keyMax, Li * sg);

            const Pair level = keyLevel * sg;
            const Pair power = level * level;
            ms = power + (ms - power) * msCoefficient;
            ms = floored (ms, stateFloor);
            const double msMax = largerLane (ms);
            for (int c = 0; c < 2; ++c)
            {
                d[c][i] = dry[c];
                t[c][i] = trimmed[c];
            }
            const double detected = detectorSteps::followLevel<bare> (settings, Li * sg, msMax, peakHold, holdCounter);
            levelMax = std::max (levelMax, detected);
            levels[i] = std::max (detected, levelFloor);
        }
        if (bare && count > 0)
            s1 = s2 = Pair { t[0][count - 1], t[1][count - 1] };
    };
    if (! (g > 0.0) && isExactly (settings.rmsShare, 0.0))
        loop (std::true_type {});
    else
        loop (std::false_type {});
    state = { s1, s2, peak, ms, keyMax, peakHold, levelMax, holdCounter };
}

// Input, keys and mean squares in every other case: an external key blended in, a partial link,
// two detectors or a key that is heard.
template <typename Sample>
[[gnu::noinline]] KL24_STEADY_CLONES void input (const Sample* left, const Sample* right, int count, const InputSettings& in,
                                                 const detectorSteps::Settings& settings, InputState& state,
                                                 const InputArrays& out) noexcept
{
    using lanes::Pair;
    const double tg = in.trim, sg = in.keyGain, g = in.highPassGain, S = in.slope12, msCoefficient = in.meanSquareCoefficient;
    const double E = in.external, linkAmount = in.link;
    const bool internalOnly = in.internalOnly, linked = in.linked, listening = in.listening, singleDetector = in.singleDetector;
    double (*const d)[steadyLength] = out.dry;
    double (*const t)[steadyLength] = out.trimmed;
    double (*const k)[steadyLength] = out.key;
    double (*const pk)[steadyLength] = out.detectorPeak;
    double (*const linkedMs)[steadyLength] = out.detectorMeanSquare;
    double* const levels = out.levels;
    const double* const externalLevel = out.externalLevel;
    Pair s1 = state.s1, s2 = state.s2, peak = state.peak, ms = state.meanSquare;
    double keyMax = state.keyMaximum, peakHold = state.peakHold, levelMax = state.levelMaximum;
    int holdCounter = state.holdCounter;
    // The link and the detector's place decided once, not every sample: two detectors after this
    // loop take their inputs from it, one is followed in it.
    auto loop = [&] (auto singleCase, auto linkedCase) __attribute__ ((always_inline)) {
        constexpr bool single = decltype (singleCase)::value;
        constexpr bool fullyLinked = decltype (linkedCase)::value;
        for (int i = 0; i < count; ++i)
        {
            const Pair dry = readSample (Pair { static_cast<double> (left[i]), static_cast<double> (right[i]) });
            const Pair trimmed = dry * tg;
            peak = larger (peak, lanes::absolute (trimmed));
            const Pair key = SidechainHighPass::step (trimmed, s1, s2, g, S);
            const Pair keyLevel = lanes::absolute (key);
            const double Li = largerLane (keyLevel);
            const double Le = internalOnly ? 0.0 : externalLevel[i];
            keyMax = std::max (keyMax, blend (Li, Le, E) * sg);

            const Pair level = blend (keyLevel, Le, E) * sg;
            const Pair power = level * level;
            ms = power + (ms - power) * msCoefficient;
            ms = floored (ms, stateFloor);
            const double msMax = largerLane (ms);

            const Pair linkedLevel = fullyLinked ? Pair { Li, Li } : keyLevel + (Li - keyLevel) * linkAmount;
            const Pair detectorPeak = blend (linkedLevel, Le, E) * sg;
            const Pair detectorMs = fullyLinked ? Pair { msMax, msMax } : ms + (msMax - ms) * linkAmount;
            // Kept for the later loops: the key only while it is heard, the detector's inputs only
            // when the detector's level is not followed here.
            for (int c = 0; c < 2; ++c)
            {
                d[c][i] = dry[c];
                t[c][i] = trimmed[c];
                if (listening)
                    k[c][i] = key[c];
                if constexpr (! single)
                {
                    pk[c][i] = detectorPeak[c];
                    linkedMs[c][i] = detectorMs[c];
                }
            }
            if constexpr (single)
            {
                const double detected = detectorSteps::followLevel (settings, detectorPeak[0], detectorMs[0], peakHold, holdCounter);
                levelMax = std::max (levelMax, detected);
                levels[i] = std::max (detected, levelFloor);
            }
        }
    };
    // One detector only while linked (or mono, where the link changes nothing).
    if (singleDetector)
        linked ? loop (std::true_type {}, std::true_type {}) : loop (std::true_type {}, std::false_type {});
    else
        linked ? loop (std::false_type {}, std::true_type {}) : loop (std::false_type {}, std::false_type {});
    state = { s1, s2, peak, ms, keyMax, peakHold, levelMax, holdCounter };
}

// One sample of plain output: the air shelf on both lanes, the output gain and the write. The
// right channel is written first: for a mono signal both pointers are the left one and lane 0 wins.
template <typename Sample>
[[gnu::always_inline]] inline void plainOutputSample (const AirShelf& shelf, lanes::Pair y, bool airless, double airAmount,
                                                      double outputGain, lanes::Pair& z1, lanes::Pair& z2, Sample* left,
                                                      Sample* right, int i) noexcept
{
    using lanes::Pair;
    const Pair shelved = shelf.step (y, z1, z2);
    const Pair out = (airless ? y : y + (shelved - y) * airAmount) * outputGain;
    right[i] = static_cast<Sample> (out[1]);
    left[i] = static_cast<Sample> (out[0]);
}
} // namespace

template <typename Sample>
KL24_STEADY_CLONES void
    Compressor::processSteady (Sample* const* channels, int nch, int first, int count, const Sample* const* sidechain, int nsc,
                               bool historyOn, bool scopeOn, double& keyMaximum, double& detectorMaximum,
                               HeldOutput<Sample>& held) noexcept
{
    using namespace smoothed;
    // Locals, so that the stores to the host buffers cannot make the compiler reload them.
    const double sg = derived.sidechainGain, tg = derived.inputTrim, og = derived.output;
    const double preGain = derived.preGain, compensation = derived.compensation;
    const double E = value (external), S = value (slope12), g = value (highPassGain), linkAmount = value (link);
    const double msCoefficient = rate.meanSquare;
    const bool linked = isExactly (linkAmount, 1.0);

    double d[maxChannels][steadyLength], t[maxChannels][steadyLength], k[maxChannels][steadyLength];
    double x[maxChannels][steadyLength];
    double pk[maxChannels][steadyLength], linkedMs[maxChannels][steadyLength];

    const auto settings = detectorSettings();

    // One detector serves both channels when they are linked and start from the same state (or
    // there is one channel): then its level runs in the input loop, beside the mean squares.
    const bool singleDetector = nch == 1 || (linked && channelState[1].detector.sameAs (channelState[0].detector));
    const bool listening = ! isExactly (value (listen), 0.0);
    const bool telemetryOn = historyOn || scopeOn;
    double levels[steadyLength]; // the first detector's levels, floored, while singleDetector
    auto& firstDetector = channelState[0].detector;

    // External key, never trimmed; its filters run whether or not it is selected. A channel without
    // input, or with a run of +0.0 samples, whose filter has come to rest gives exactly +0.0 and stays
    // at rest. Hosts that cannot leave a sidechain bus out (LV2) hand over silence when nothing is
    // connected to it, and then the filters need not run.
    double externalLevel[steadyLength];
    for (int c = 0; c < maxChannels; ++c)
    {
        auto& filter = externalKey[static_cast<std::size_t> (c)];
        if (filter.isAtRest() && (c >= nsc || allPositiveZero (sidechain[c] + first, count)))
        {
            std::fill (x[c], x[c] + count, 0.0);
            continue;
        }
        SidechainHighPass running = filter;
        for (int i = 0; i < count; ++i)
            x[c][i] = running.process (c < nsc ? readSample (static_cast<double> (sidechain[c][first + i])) : 0.0, g, S);
        filter = running;
    }
    // With the internal source selected (E exactly 0) every blend towards the external level gives
    // the internal one: the level is not needed.
    const bool internalOnly = isExactly (E, 0.0);
    if (! internalOnly)
        for (int i = 0; i < count; ++i)
            externalLevel[i] = std::max (std::abs (x[0][i]), std::abs (x[1][i]));

    // Input, keys and mean squares, both channels side by side in the lanes of a pair. A mono
    // signal runs in both lanes from the same state, so that the stereo maximum of the two lanes is
    // the mono value; only lane 0 is kept then.
    {
        using lanes::Pair;
        const int second = nch == 2 ? 1 : 0;
        auto pairOf = [second] (const auto& left, const auto& right) { return Pair { left, second == 1 ? right : left }; };
        const auto& a = channelState[0];
        const auto& b = channelState[1];
        InputState state { pairOf (a.internalKey.s1, b.internalKey.s1), pairOf (a.internalKey.s2, b.internalKey.s2),
                           pairOf (a.inputPeak, b.inputPeak), pairOf (a.meanSquare, b.meanSquare),
                           keyMaximum, firstDetector.peakHold, detectorMaximum, firstDetector.holdCounter };
        const InputSettings in { tg, sg, g, S, msCoefficient, E, linkAmount, internalOnly, linked, listening, singleDetector };
        const InputArrays out { d, t, k, pk, linkedMs, levels, externalLevel };
        const Sample* const left = channels[0] + first;
        const Sample* const right = channels[second] + first;
        if (internalOnly && linked && singleDetector && ! listening)
            plainInput (left, right, count, in, settings, state, out);
        else
            input (left, right, count, in, settings, state, out);
        if (singleDetector)
        {
            firstDetector.peakHold = state.peakHold;
            firstDetector.holdCounter = state.holdCounter;
            detectorMaximum = state.levelMaximum;
        }
        for (int c = 0; c < nch; ++c)
        {
            auto& channel = channelState[static_cast<std::size_t> (c)];
            channel.internalKey.s1 = state.s1[c];
            channel.internalKey.s2 = state.s2[c];
            channel.inputPeak = state.peak[c];
            channel.meanSquare = state.meanSquare[c];
        }
        keyMaximum = state.keyMaximum;
    }

    // Detector, gain computer and envelope, channel by channel.
    double gains[maxChannels][steadyLength], envelopes[maxChannels][steadyLength];
    {
        // A second channel that starts where the first did and sees the same input ends where it ends.
        // Linked channels always see the same input.
        bool shared = nch == 2 && (singleDetector || channelState[1].detector.sameAs (channelState[0].detector));
        for (int i = 0; shared && ! linked && i < count; ++i)
            shared = isExactly (pk[0][i], pk[1][i]) && isExactly (linkedMs[0][i], linkedMs[1][i]);
        const int computed = shared ? 1 : nch;

        const double makeupNow = value (makeup);
        double r[steadyLength];
        for (int c = 0; c < computed; ++c)
        {
            auto& s = channelState[static_cast<std::size_t> (c)].detector;
            if (singleDetector)
            {
                std::copy (levels, levels + count, r);
            }
            else
            {
                double peakHold = s.peakHold, detMax = detectorMaximum;
                int holdCounter = s.holdCounter;
                for (int i = 0; i < count; ++i)
                {
                    const double level = detectorSteps::followLevel (settings, pk[c][i], linkedMs[c][i], peakHold, holdCounter);
                    detMax = std::max (detMax, level);
                    r[i] = std::max (level, levelFloor);
                }
                s.peakHold = peakHold;
                s.holdCounter = holdCounter;
                detectorMaximum = detMax;
            }
            fastmath::log10Block (r, r, count);

            // Gain computer, adaptive release and envelope.
            double average = s.adaptiveAverage, envelope = s.envelope;
            auto envelopeStep = [&] (int i) {
                const double target = detectorSteps::gainReduction (settings, 20.0 * r[i] - settings.threshold);
                detectorSteps::followEnvelope (settings, target, average, envelope);
                envelopes[c][i] = envelope;
                gains[c][i] = (makeupNow - envelope) / 20.0;
            };
            int i = 0;
            if (c == 0 && held.count > 0)
            {
                // The held run's air shelf beside this run's envelope: each recursion waits for its
                // own previous sample only, so the two fill each other's waiting time.
                using lanes::Pair;
                const AirShelf shelf = airShelf;
                const int heldSecond = held.channelCount == 2 ? 1 : 0;
                auto& airLeft = channelState[0].air;
                auto& airRight = channelState[static_cast<std::size_t> (heldSecond)].air;
                Pair z1 { airLeft.z1, airRight.z1 }, z2 { airLeft.z2, airRight.z2 };
                const double heldAir = held.airAmount, heldGain = held.outputGain;
                const bool airless = isExactly (heldAir, 0.0);
                Sample* const heldLeft = held.left;
                Sample* const heldRight = held.right;
                const int together = std::min (count, held.count);
                for (; i < together; ++i)
                {
                    envelopeStep (i);
                    plainOutputSample (shelf, Pair { held.y[0][i], held.y[1][i] }, airless, heldAir, heldGain, z1, z2, heldLeft,
                                       heldRight, i);
                }
                for (int h = 0; h < held.channelCount; ++h)
                    channelState[static_cast<std::size_t> (h)].air = { z1[h], z2[h] };
                releaseHeld (held, together);
            }
            for (; i < count; ++i)
                envelopeStep (i);
            s.adaptiveAverage = average;
            s.envelope = envelope;
            fastmath::exp10Block (gains[c], gains[c], count);
        }
        if (shared)
        {
            channelState[1].detector.takeStateOf (channelState[0].detector);
            for (int i = 0; i < count; ++i)
            {
                gains[1][i] = gains[0][i];
                envelopes[1][i] = envelopes[0][i];
            }
        }
    }

    // Colour stage and output.
    const double driveNow = value (drive), warmthNow = value (warmth);
    const double A = value (active), M = value (mix), F = value (safety), L = value (listen);
    const double airAmount = value (air);
    double clean[maxChannels][steadyLength], deviation[maxChannels][steadyLength];
    {
        double in[maxChannels][steadyLength];
        for (int c = 0; c < nch; ++c)
            for (int i = 0; i < count; ++i)
                in[c][i] = gains[c][i] * t[c][i];
        if (nch == 2)
        {
            driveStage.processPairs ({ in[0], in[1] }, { clean[0], clean[1] }, { deviation[0], deviation[1] }, count, driveNow,
                                     preGain, warmthNow);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                driveStage.process (in[0][i], 0, driveNow, preGain, warmthNow);
                clean[0][i] = driveStage.getLastClean (0);
                deviation[0][i] = driveStage.getLastDeviation (0);
            }
        }
    }

    // Air shelf (it runs every sample), dry/wet mix, output gain, safety clip, bypass and key
    // listening, both channels side by side; mono as in the input loop.
    double coloured[maxChannels][steadyLength], wet[maxChannels][steadyLength];
    // Plain: fully wet, no clip, not bypassed and no listening, the usual case; its loop leaves out
    // the steps that would give their input back unchanged. The telemetry needs the shelved signal
    // only while the air is in: without it the wet signal is the coloured one.
    const bool plainOutput = (! telemetryOn || isExactly (airAmount, 0.0)) && isExactly (M, 1.0) && isExactly (F, 0.0)
                             && isExactly (A, 1.0) && isExactly (L, 0.0);
    {
        using lanes::Pair;
        double dry[maxChannels][steadyLength], trimmed[maxChannels][steadyLength];
        for (int c = 0; c < nch; ++c)
        {
            auto& state = channelState[static_cast<std::size_t> (c)];
            state.dry.pushRun (d[c], dry[c], count);
            state.trimmed.pushRun (t[c], trimmed[c], count);
        }
        const int second = nch == 2 ? 1 : 0;
        // A local copy: the stores to the host's buffers below cannot change it, so its coefficients
        // stay in registers instead of being loaded again for every sample.
        const AirShelf shelf = airShelf;
        const auto& airLeft = channelState[0].air;
        const auto& airRight = channelState[static_cast<std::size_t> (second)].air;
        Pair z1 { airLeft.z1, airRight.z1 }, z2 { airLeft.z2, airRight.z2 };
        auto clipped = [F] (Pair v) {
            for (int l = 0; l < 2; ++l)
                v[l] = v[l] + (safetyClip (v[l]) - v[l]) * F;
            return v;
        };
        Sample* const left = channels[0] + first;
        Sample* const right = channels[second] + first;
        if (held.count > 0) // never two runs held, and the loop below starts from the shelf's latest state
        {
            releaseHeld (held, 0);
            z1 = Pair { airLeft.z1, airRight.z1 };
            z2 = Pair { airLeft.z2, airRight.z2 };
        }
        if (plainOutput)
        {
            // Held until the next run's envelope (or the end of the block): see HeldOutput.
            for (int i = 0; i < count; ++i)
            {
                const Pair y = (Pair { clean[0][i], clean[second][i] } + Pair { deviation[0][i], deviation[second][i] }) * compensation;
                held.y[0][i] = y[0];
                held.y[1][i] = y[1];
            }
            held.count = count;
            held.left = left;
            held.right = right;
            held.channelCount = nch;
            held.airAmount = airAmount;
            held.outputGain = og;
        }
        else
        for (int i = 0; i < count; ++i)
        {
            auto both = [i, second] (const double (&values)[maxChannels][steadyLength]) {
                return Pair { values[0][i], values[second][i] };
            };
            const Pair y = (both (clean) + both (deviation)) * compensation;
            const Pair shelved = shelf.step (y, z1, z2);
            const Pair ya = isExactly (airAmount, 0.0) ? y : y + (shelved - y) * airAmount;
            if (telemetryOn)
                for (int c = 0; c < 2; ++c)
                {
                    coloured[c][i] = y[c];
                    wet[c][i] = ya[c];
                }

            const Pair dDry = both (dry), dTrim = both (trimmed);
            Pair m = isExactly (M, 1.0) ? ya : dTrim + (ya - dTrim) * M;
            m *= og;
            if (! isExactly (F, 0.0))
                m = clipped (m);

            // At A = 1 the interpolation would round; the wet signal must pass bit for bit.
            Pair out = isExactly (A, 1.0) ? m : isExactly (A, 0.0) ? dDry : dDry + (m - dDry) * A;

            if (! isExactly (L, 0.0))
            {
                // A mono key feeds both channels; a missing one gives silence.
                const Pair kx { nsc >= 1 ? x[0][i] : 0.0, nsc >= 2 ? x[1][i] : nsc == 1 ? x[0][i] : 0.0 };
                Pair kk = blend (both (k), kx, E) * sg;
                if (! isExactly (F, 0.0))
                    kk = clipped (kk);
                out = isExactly (L, 1.0) ? kk : out + (kk - out) * L;
            }
            // Mono: the right pointer is the left one, and lane 0 is written last.
            right[i] = static_cast<Sample> (out[1]);
            left[i] = static_cast<Sample> (out[0]);
        }
        if (! plainOutput)
            for (int c = 0; c < nch; ++c)
                channelState[static_cast<std::size_t> (c)].air = { z1[c], z2[c] };
    }

    if (telemetryOn)
    {
        // The plain loop kept the coloured signal in the held run, and there the wet signal is the
        // coloured one.
        double shownClean[maxChannels][steadyLength], shownDifference[maxChannels][steadyLength];
        for (int c = 0; c < nch; ++c)
        {
            const double* const y = plainOutput ? held.y[c] : coloured[c];
            const double* const ya = plainOutput ? held.y[c] : wet[c];
            for (int i = 0; i < count; ++i)
            {
                const double colour = isExactly (compensation, 1.0) ? deviation[c][i] : y[i] - clean[c][i];
                shownClean[c][i] = clean[c][i] * A;
                shownDifference[c][i] = ((ya[i] - y[i]) + colour) * A * M;
            }
        }
        double shownColoured[steadyLength];
        if (scopeOn)
            for (int i = 0; i < count; ++i)
                shownColoured[i] = shownClean[0][i] + shownDifference[0][i];
        TelemetryRun::feed (historyOn ? &history : nullptr, scopeOn ? &scope : nullptr, { shownClean[0], shownClean[1] },
                            { shownDifference[0], shownDifference[1] }, shownColoured, nch, count);
    }

    meterReductionRun (envelopes, nch, count, A);
}

void Compressor::meterReductionRun (const double (&envelopes)[maxChannels][steadyLength], int nch, int count, double A) noexcept
{
    double largest[steadyLength], delayed[steadyLength];
    for (int i = 0; i < count; ++i)
        largest[i] = nch == 2 ? std::max (std::max (0.0, envelopes[0][i]), envelopes[1][i]) : std::max (0.0, envelopes[0][i]);
    reductionDelay.pushRun (largest, delayed, count);
    const double D = delayed[count - 1];
    gainReductionDb = isExactly (A, 0.0)   ? 0.0
                      : isExactly (A, 1.0) ? D
                                           : -gainToDecibels (std::pow (10.0, -D / 20.0) * A + (1.0 - A));
}

template <typename Sample>
KL24_STEADY_CLONES void Compressor::releaseHeld (HeldOutput<Sample>& held, int from) noexcept
{
    using lanes::Pair;
    const AirShelf shelf = airShelf;
    const int second = held.channelCount == 2 ? 1 : 0;
    const auto& airLeft = channelState[0].air;
    const auto& airRight = channelState[static_cast<std::size_t> (second)].air;
    Pair z1 { airLeft.z1, airRight.z1 }, z2 { airLeft.z2, airRight.z2 };
    const double airAmount = held.airAmount, outputGain = held.outputGain;
    const bool airless = isExactly (airAmount, 0.0);
    Sample* const left = held.left;
    Sample* const right = held.right;
    for (int i = from; i < held.count; ++i)
        plainOutputSample (shelf, Pair { held.y[0][i], held.y[1][i] }, airless, airAmount, outputGain, z1, z2, left, right, i);
    for (int c = 0; c < held.channelCount; ++c)
        channelState[static_cast<std::size_t> (c)].air = { z1[c], z2[c] };
    held.count = 0;
}

template void Compressor::processSteady<float> (float* const*, int, int, int, const float* const*, int, bool, bool, double&,
                                                 double&, HeldOutput<float>&) noexcept;
template void Compressor::processSteady<double> (double* const*, int, int, int, const double* const*, int, bool, bool,
                                                  double&, double&, HeldOutput<double>&) noexcept;
template void Compressor::releaseHeld<float> (HeldOutput<float>&, int) noexcept;
template void Compressor::releaseHeld<double> (HeldOutput<double>&, int) noexcept;
} // namespace tolvane::dynamics
