#include "dynamics/Compressor.h"

// The input steps pass 256-bit vectors only between functions that are inlined into one another.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dynamics/Exactly.h"
#include "dynamics/FastMath.h"
#include "dynamics/InputRun.h"
#include "dynamics/InputSteps.h"
#include "dynamics/SafetyClip.h"
#include "dynamics/SampleSteps.h"
#include "dynamics/TelemetryRun.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
// The loops below are functions of their own, so that their few values stay in registers: inside
// processSteady the compiler kept states and constants in memory, loaded and stored every sample.
// Each works on copies of its steps and hands back what they carry on.

/** The input stage over count samples. */
template <typename InputSteps>
[[gnu::noinline]] KL24_STEADY_CLONES void inputLoop (InputSteps& given, int count) noexcept
{
    InputSteps steps = given;
    typename InputSteps::Copies copies;
    steps.useCopies (copies);
    steps.prepare (0, count);
    for (int i = 0; i < count; ++i)
        steps.step (i);
    steps.finish (count);
    given.state = steps.state;
}

/** The gain computer over a run: each x, the log10 of a detector level, becomes the dB of gain
    reduction, as detectorSteps::gainReduction gives it. It does not wait for the sample before, so
    it runs four samples per vector, ahead of the envelope's recursion; the knee's three branches
    are all computed and one chosen, so that the choice costs no mispredicted branch. */
[[gnu::always_inline]] inline void gainReductionRun (const detectorSteps::Settings& s, double* x, int count) noexcept
{
    using lanes::Quad;
    auto all = [] (double v) { return Quad { v, v, v, v }; };
    const Quad threshold = all (s.threshold), slope = all (s.slope), zero {};
    const double half = s.knee / 2.0;
    const Quad plusHalf = all (half), minusHalf = all (-half), twiceKnee = all (2.0 * s.knee);
    const bool kneeless = s.knee <= 0.0;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Quad overshoot;
        std::memcpy (&overshoot, x + i, sizeof overshoot);
        overshoot = 20.0 * overshoot - threshold;
        Quad reduction;
        if (kneeless)
        {
            reduction = slope * lanes::select (overshoot < zero, zero, overshoot);
        }
        else
        {
            const Quad inKnee = slope * (overshoot + plusHalf) * (overshoot + plusHalf) / twiceKnee;
            reduction = lanes::select (overshoot <= minusHalf, zero, lanes::select (overshoot >= plusHalf, slope * overshoot, inKnee));
        }
        std::memcpy (x + i, &reduction, sizeof reduction);
    }
    for (; i < count; ++i)
        x[i] = detectorSteps::gainReduction (s, 20.0 * x[i] - s.threshold);
}

/** Adaptive release and envelope of one channel towards the gain computer's targets, one sample at
    a time. adaptiveOff: the adaptive amount is 0 for the whole run. */
template <bool adaptiveOff>
struct EnvelopeSteps
{
    const detectorSteps::Settings* settings;
    const double* targets; // dB of gain reduction
    double* envelopes;
    double average, envelope;

    struct Copies
    {
        detectorSteps::Settings settings;
    };
    [[gnu::always_inline]] void useCopies (Copies& copies) noexcept
    {
        copies.settings = *settings;
        settings = &copies.settings;
    }

    [[gnu::always_inline]] void step (int i) noexcept
    {
        detectorSteps::followEnvelope<adaptiveOff> (*settings, targets[i], average, envelope);
        envelopes[i] = envelope;
    }
};

/** The exponents of ten of a run's gains, (makeup - envelope) / 20 for each envelope value, four
    at a time: they do not wait for one another, and out of the envelope's loop they leave it
    fewer instructions. */
[[gnu::always_inline]] inline void gainExponentsRun (const double* envelopes, double makeup, double* exponents, int count) noexcept
{
    using lanes::Quad;
    const Quad m { makeup, makeup, makeup, makeup }, twenty { 20.0, 20.0, 20.0, 20.0 };
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Quad e;
        std::memcpy (&e, envelopes + i, sizeof e);
        const Quad x = (m - e) / twenty;
        std::memcpy (exponents + i, &x, sizeof x);
    }
    for (; i < count; ++i)
        exponents[i] = (makeup - envelopes[i]) / 20.0;
}

/** Beside an envelope: nothing. */
struct NothingBeside
{
    InputState state {};
    struct Copies
    {
    };
    [[gnu::always_inline]] void useCopies (Copies&) noexcept {}
    [[gnu::always_inline]] void prepare (int, int) noexcept {}
    [[gnu::always_inline]] void step (int) noexcept {}
    [[gnu::always_inline]] void finish (int) noexcept {}
};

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

/** The air shelf and the writes of a held run, one sample at a time. */
template <typename Sample>
struct HeldSteps
{
    const AirShelf* shelf;
    lanes::Pair z1, z2;
    bool airless;
    double airAmount, outputGain;
    const double* y0;
    const double* y1;
    Sample* left;
    Sample* right;

    struct Copies
    {
        AirShelf shelf;
    };
    [[gnu::always_inline]] void useCopies (Copies& copies) noexcept
    {
        copies.shelf = *shelf;
        shelf = &copies.shelf;
    }

    /** Hands the shelf's states on to given. */
    [[gnu::always_inline]] void handBack (HeldSteps& given) const noexcept
    {
        given.z1 = z1;
        given.z2 = z2;
    }

    [[gnu::always_inline]] void step (int i) noexcept
    {
        plainOutputSample (*shelf, lanes::Pair { y0[i], y1[i] }, airless, airAmount, outputGain, z1, z2, left, right, i);
    }
};

/** Beside an envelope: no held run. */
struct NothingHeld
{
    struct Copies
    {
    };
    [[gnu::always_inline]] void useCopies (Copies&) noexcept {}
    [[gnu::always_inline]] void handBack (NothingHeld&) const noexcept {}
    [[gnu::always_inline]] void step (int) noexcept {}
};

/** The envelope from sample from to sample to, with a held run's output and the next run's input
    stage beside it: three recursions, each waiting only for its own previous sample. */
template <typename Envelope, typename Held, typename Beside>
[[gnu::noinline]] KL24_STEADY_CLONES void envelopeBeside (Envelope& envelopeGiven, Held& heldGiven, Beside& besideGiven,
                                                          int from, int to) noexcept
{
    Envelope envelope = envelopeGiven;
    Held held = heldGiven;
    Beside beside = besideGiven;
    typename Envelope::Copies envelopeCopies;
    typename Held::Copies heldCopies;
    typename Beside::Copies besideCopies;
    envelope.useCopies (envelopeCopies);
    held.useCopies (heldCopies);
    beside.useCopies (besideCopies);
    beside.prepare (from, to);
    for (int i = from; i < to; ++i)
    {
        envelope.step (i);
        beside.step (i);
        held.step (i);
    }
    beside.finish (to);
    envelopeGiven.average = envelope.average;
    envelopeGiven.envelope = envelope.envelope;
    held.handBack (heldGiven);
    besideGiven.state = beside.state;
}

template <typename Sample>
inline bool allPositiveZeroIn (const Sample* const* channels, int count, int first, int length) noexcept
{
    bool zero = true;
    for (int c = 0; c < count; ++c)
        zero = zero && allPositiveZero (channels[c] + first, length);
    return zero;
}

/** Whether every key sample of the stretch is +0.0; a whole block's worth, with wide registers where there are. */
KL24_STEADY_CLONES bool silentKey (const float* const* key, int count, int first, int length) noexcept
{
    return allPositiveZeroIn (key, count, first, length);
}

KL24_STEADY_CLONES bool silentKey (const double* const* key, int count, int first, int length) noexcept
{
    return allPositiveZeroIn (key, count, first, length);
}

/** The external key's filters over one run, and its level while it is blended in. A channel without
    input, or with a run of +0.0 samples, whose filter has come to rest gives exactly +0.0 and stays
    at rest. Hosts that cannot leave a sidechain bus out (LV2) hand over silence when nothing is
    connected to it, and then the filters need not run. The filters run whether or not the external
    key is selected. */
template <typename Sample>
void externalKeyRun (std::array<SidechainHighPass, Compressor::maxChannels>& filters, const Sample* const* sidechain, int nsc,
                     int first, int count, double g, double S, bool internalOnly, bool listening, InputRun& run) noexcept
{
    for (int c = 0; c < Compressor::maxChannels; ++c)
    {
        auto& filter = filters[static_cast<std::size_t> (c)];
        double* const x = run.external[c];
        if (filter.isAtRest() && (c >= nsc || allPositiveZero (sidechain[c] + first, count)))
        {
            // The filtered key is read only for its level, when blended in, and while listening.
            if (! internalOnly || listening)
                std::fill (x, x + count, 0.0);
            continue;
        }
        SidechainHighPass running = filter;
        for (int i = 0; i < count; ++i)
            x[i] = running.process (c < nsc ? readSample (static_cast<double> (sidechain[c][first + i])) : 0.0, g, S);
        filter = running;
    }
    // With the internal source selected (E exactly 0) every blend towards the external level gives
    // the internal one: the level is not needed.
    if (! internalOnly)
        for (int i = 0; i < count; ++i)
            run.externalLevel[i] = std::max (std::abs (run.external[0][i]), std::abs (run.external[1][i]));
}
} // namespace

template <typename Sample>
void Compressor::processSteadyRest (Sample* const* channels, int nch, int first, int length, const Sample* const* sidechain,
                                    int nsc, bool historyOn, bool scopeOn, double& keyMaximum, double& detectorMaximum) noexcept
{
    // A key of +0.0 samples over filters at rest gives what no key gives (LV2 hosts hand over such
    // a bus when nothing is connected to it): tested once for the whole stretch, not run by run.
    if (nsc > 0 && externalKey[0].isAtRest() && externalKey[1].isAtRest() && silentKey (sidechain, nsc, first, length))
        nsc = 0;
    HeldOutput<Sample> held;
    // A run's input stage, and the next one's, computed while the run is in its envelope.
    InputRun inputRuns[2];
    int current = 0;
    const int end = first + length;
    for (int n = first; n < end; n += steadyLength)
    {
        const int count = std::min (end - n, steadyLength);
        const int nextCount = std::min (end - n - count, steadyLength);
        processSteady (channels, nch, n, count, nextCount, sidechain, nsc, historyOn, scopeOn, keyMaximum, detectorMaximum, held,
                       inputRuns[current], inputRuns[1 - current]);
        inputRuns[current].count = 0;
        current = 1 - current;
    }
    if (held.count > 0)
        releaseHeld (held, 0);
}

template <typename Sample>
KL24_STEADY_CLONES void
    Compressor::processSteady (Sample* const* channels, int nch, int first, int count, int nextCount, const Sample* const* sidechain,
                               int nsc, bool historyOn, bool scopeOn, double& keyMaximum, double& detectorMaximum,
                               HeldOutput<Sample>& held, InputRun& run, InputRun& ahead) noexcept
{
    using namespace smoothed;
    // Locals, so that the stores to the host buffers cannot make the compiler reload them.
    const double sg = derived.sidechainGain, tg = derived.inputTrim, og = derived.output;
    const double preGain = derived.preGain, compensation = derived.compensation;
    const double E = value (external), S = value (slope12), g = value (highPassGain), linkAmount = value (link);
    const double msCoefficient = rate.meanSquare;
    const bool linked = isExactly (linkAmount, 1.0);
    const auto settings = detectorSettings();
    const bool listening = ! isExactly (value (listen), 0.0);
    const bool telemetryOn = historyOn || scopeOn;
    // With the internal source selected (E exactly 0) every blend towards the external level gives
    // the internal one.
    const bool internalOnly = isExactly (E, 0.0);
    // Without a key bus, filters at rest, the internal key alone and no listening, the external
    // key's run would neither change a state nor write a value anyone reads.
    const bool keyRuns = nsc > 0 || ! internalOnly || listening || ! externalKey[0].isAtRest() || ! externalKey[1].isAtRest();
    const inputSteps::Settings inputSettings { tg, sg, g, S, msCoefficient, E, linkAmount, internalOnly, listening };
    auto& firstDetector = channelState[0].detector;
    const int second = nch == 2 ? 1 : 0;

    // The input stage's state as the channels hold it now; a mono signal's in both lanes.
    auto inputStateNow = [&] {
        using lanes::Pair;
        auto pairOf = [second] (const auto& left, const auto& right) { return Pair { left, second == 1 ? right : left }; };
        const auto& a = channelState[0];
        const auto& b = channelState[1];
        return InputState { pairOf (a.internalKey.s1, b.internalKey.s1), pairOf (a.internalKey.s2, b.internalKey.s2),
                            pairOf (a.inputPeak, b.inputPeak), pairOf (a.meanSquare, b.meanSquare),
                            keyMaximum, firstDetector.peakHold, detectorMaximum, firstDetector.holdCounter };
    };
    // Calls use with the input stage's steps for a run from sample from, starting from the channels' state.
    auto withInputSteps = [&] (InputRun& into, int from, int length, bool singleDetector, auto&& use) {
        into.count = length;
        into.singleDetector = singleDetector;
        inputSteps::withSteps (channels[0] + from, channels[second] + from, inputSettings, linked, singleDetector, settings, into,
                               inputStateNow(), use);
    };
    auto inputRun = [&] (bool singleDetector) {
        withInputSteps (run, first, count, singleDetector, [&] (auto steps) {
            inputLoop (steps, count);
            run.state = steps.state;
        });
    };

    // One detector serves both channels when they are linked and start from the same state (or
    // there is one channel): then its level runs in the input stage, beside the mean squares.
    const bool oneDetector = nch == 1 || (linked && channelState[1].detector.sameAs (channelState[0].detector));
    if (run.count == 0)
    {
        if (keyRuns)
            externalKeyRun (externalKey, sidechain, nsc, first, count, g, S, internalOnly, listening, run);
        inputRun (oneDetector);
    }
    else if (run.singleDetector && ! oneDetector)
    {
        // Computed ahead for one detector, whose states then differ: only where they cannot be
        // compared (never for finite ones). The channels still hold the state the run started from.
        inputRun (false);
    }
    // A run computed ahead for two detectors whose states have become the same gives the same
    // levels through the detector loop below.
    const bool singleDetector = run.singleDetector;
    {
        const InputState& state = run.state;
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
    // Set when the channels shared one detector: then the second channel's gains and envelopes are
    // the first's, and are read from there instead of copied.
    bool shared = false;
    {
        // A second channel that starts where the first did and sees the same input ends where it ends.
        // Linked channels always see the same input.
        shared = nch == 2 && (singleDetector || channelState[1].detector.sameAs (channelState[0].detector));
        for (int i = 0; shared && ! linked && i < count; ++i)
            shared = isExactly (run.detectorPeak[0][i], run.detectorPeak[1][i])
                     && isExactly (run.detectorMeanSquare[0][i], run.detectorMeanSquare[1][i]);
        const int computed = shared ? 1 : nch;

        const double makeupNow = value (makeup);
        double r[steadyLength];
        for (int c = 0; c < computed; ++c)
        {
            auto& s = channelState[static_cast<std::size_t> (c)].detector;
            const double* levels = run.levels; // with one detector, its levels came with the input
            if (! singleDetector)
            {
                double peakHold = s.peakHold, detMax = detectorMaximum;
                int holdCounter = s.holdCounter;
                for (int i = 0; i < count; ++i)
                {
                    const double level = detectorSteps::followLevel (settings, run.detectorPeak[c][i], run.detectorMeanSquare[c][i],
                                                                     peakHold, holdCounter);
                    detMax = std::max (detMax, level);
                    r[i] = std::max (level, levelFloor);
                }
                s.peakHold = peakHold;
                s.holdCounter = holdCounter;
                detectorMaximum = detMax;
                levels = r;
            }
            fastmath::log10Block (levels, r, count);
            gainReductionRun (settings, r, count);

            // Without adaptive release (the usual case) the envelope's loops leave its test out.
            auto envelopeRun = [&] (auto adaptiveOff) {
                EnvelopeSteps<adaptiveOff> envelopeSteps { &settings, r, envelopes[c], s.adaptiveAverage, s.envelope };
                int i = 0;
                if (c == 0 && nextCount > 0)
                {
                    // The next run's input stage beside this run's envelope (and the held run's air shelf
                    // and writes): each recursion waits for its own previous sample only, so they fill
                    // each other's waiting time. The next run starts from the state this run's input
                    // left; after this run the channels still share one detector if they do now.
                    using lanes::Pair;
                    const int heldSecond = held.channelCount == 2 ? 1 : 0;
                    auto& airLeft = channelState[0].air;
                    auto& airRight = channelState[static_cast<std::size_t> (heldSecond)].air;
                    HeldSteps<Sample> heldSteps { &airShelf,
                                                  Pair { airLeft.z1, airRight.z1 },
                                                  Pair { airLeft.z2, airRight.z2 },
                                                  isExactly (held.airAmount, 0.0),
                                                  held.airAmount,
                                                  held.outputGain,
                                                  held.y[0],
                                                  held.y[1],
                                                  held.left,
                                                  held.right };
                    const int heldBeside = std::min (held.count, nextCount);
                    if (keyRuns)
                        externalKeyRun (externalKey, sidechain, nsc, first + count, nextCount, g, S, internalOnly, listening, ahead);
                    withInputSteps (ahead, first + count, nextCount, nch == 1 || (linked && shared), [&] (auto steps) {
                        if (heldBeside > 0)
                        {
                            envelopeBeside (envelopeSteps, heldSteps, steps, 0, heldBeside);
                            for (int h = 0; h < held.channelCount; ++h)
                                channelState[static_cast<std::size_t> (h)].air = { heldSteps.z1[h], heldSteps.z2[h] };
                        }
                        if (heldBeside < nextCount)
                        {
                            NothingHeld nothing;
                            envelopeBeside (envelopeSteps, nothing, steps, heldBeside, nextCount);
                        }
                        ahead.state = steps.state;
                    });
                    i = nextCount;
                }
                double average = envelopeSteps.average, envelope = envelopeSteps.envelope;
                auto envelopeStep = [&] (int j) {
                    detectorSteps::followEnvelope<adaptiveOff> (settings, r[j], average, envelope);
                    envelopes[c][j] = envelope;
                };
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
            };
            if (isExactly (settings.adaptiveAmount, 0.0))
                envelopeRun (std::true_type {});
            else
                envelopeRun (std::false_type {});
            gainExponentsRun (envelopes[c], makeupNow, gains[c], count);
            fastmath::exp10Block (gains[c], gains[c], count);
        }
        if (shared)
            channelState[1].detector.takeStateOf (channelState[0].detector);
    }
    const double* const gainOf[maxChannels] = { gains[0], gains[shared ? 0 : 1] };

    // Colour stage and output.
    const double driveNow = value (drive), warmthNow = value (warmth);
    const double A = value (active), M = value (mix), F = value (safety), L = value (listen);
    const double airAmount = value (air);
    // Plain: fully wet, no clip, not bypassed and no listening, the usual case; its loop leaves out
    // the steps that would give their input back unchanged. The telemetry needs the shelved signal
    // only while the air is in: without it the wet signal is the coloured one.
    const bool plainOutput = (! telemetryOn || isExactly (airAmount, 0.0)) && isExactly (M, 1.0) && isExactly (F, 0.0)
                             && isExactly (A, 1.0) && isExactly (L, 0.0);
    // A quiet colour stage writes a plain run's held output itself when nothing else reads its clean
    // values (no telemetry) and no run is held.
    const bool plainHeld = plainOutput && ! telemetryOn && held.count == 0;
    double clean[maxChannels][steadyLength], deviation[maxChannels][steadyLength];
    const bool heldWritten = nch == 2 && plainHeld
                             && driveStage.passQuietPairsScaled ({ gainOf[0], gainOf[1] }, { run.trimmed[0], run.trimmed[1] },
                                                                 { held.y[0], held.y[1] }, count, driveNow, compensation);
    // Set when the colour stage is quiet: its deviations, all exactly 0, were not written.
    bool colourless = heldWritten;
    if (! heldWritten)
    {
        double in[maxChannels][steadyLength];
        for (int c = 0; c < nch; ++c)
            for (int i = 0; i < count; ++i)
                in[c][i] = gainOf[c][i] * run.trimmed[c][i];
        if (nch == 2)
        {
            colourless = driveStage.passQuietPairs ({ in[0], in[1] }, { clean[0], clean[1] }, count, driveNow);
            if (! colourless)
                driveStage.processPairs ({ in[0], in[1] }, { clean[0], clean[1] }, { deviation[0], deviation[1] }, count,
                                         driveNow, preGain, warmthNow);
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
    if (colourless && (! plainOutput || telemetryOn))
        for (int c = 0; c < nch; ++c)
            std::fill_n (deviation[c], count, 0.0);
    {
        using lanes::Pair;
        double dry[maxChannels][steadyLength], trimmed[maxChannels][steadyLength];
        // The plain loop uses neither delayed signal: the lines only keep the run, and not even that
        // when the next run, plain as well, fills them anew.
        const bool keptByNext = plainOutput && nextCount >= latencySamples;
        for (int c = 0; c < nch && ! keptByNext; ++c)
        {
            auto& state = channelState[static_cast<std::size_t> (c)];
            if (plainOutput)
            {
                state.dry.storeRun (run.dry[c], count);
                state.trimmed.storeRun (run.trimmed[c], count);
            }
            else
            {
                state.dry.pushRun (run.dry[c], dry[c], count);
                state.trimmed.pushRun (run.trimmed[c], trimmed[c], count);
            }
        }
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
            // Channel by channel, so that the loops run four samples per vector; a quiet colour
            // stage wrote them already where it could.
            for (int c = 0; c < 2 && ! heldWritten; ++c)
            {
                const int from = c == 0 ? 0 : second;
                // Adding the deviation's +0.0 still turns a clean -0.0 into +0.0.
                if (colourless)
                    for (int i = 0; i < count; ++i)
                        held.y[c][i] = (clean[from][i] + 0.0) * compensation;
                else
                    for (int i = 0; i < count; ++i)
                        held.y[c][i] = (clean[from][i] + deviation[from][i]) * compensation;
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
                const Pair kx { nsc >= 1 ? run.external[0][i] : 0.0, nsc >= 2 ? run.external[1][i] : nsc == 1 ? run.external[0][i] : 0.0 };
                Pair kk = blend (both (run.key), kx, E) * sg;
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

    // A shared detector's envelopes are the first channel's.
    meterReductionRun (envelopes, shared ? 1 : nch, count, A, nextCount);
}

void Compressor::meterReductionRun (const double (&envelopes)[maxChannels][steadyLength], int nch, int count, double A,
                                    int nextCount) noexcept
{
    // The meter shows the last delayed value only: the samples older than that one and the ones the
    // line keeps are all that is needed.
    constexpr int kept = latencySamples;
    const int second = nch == 2 ? 1 : 0;
    const auto largestAt = [&envelopes, second] (int i) {
        return std::max (std::max (0.0, envelopes[0][i]), envelopes[second][i]);
    };
    double D;
    if (count > kept)
    {
        // DelayLine::pushRunLast written out: the kept values go straight into the line, unless the
        // next run's own replace them.
        D = largestAt (count - 1 - kept);
        if (nextCount <= kept)
        {
            for (int j = 0; j < kept; ++j)
                reductionDelay.values[static_cast<std::size_t> (j)] = largestAt (count - kept + j);
            reductionDelay.position = 0;
        }
    }
    else
    {
        double largest[steadyLength];
        for (int i = 0; i < count; ++i)
            largest[i] = largestAt (i);
        D = reductionDelay.pushRunLast (largest, count);
    }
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

template void Compressor::processSteadyRest<float> (float* const*, int, int, int, const float* const*, int, bool, bool, double&,
                                                     double&) noexcept;
template void Compressor::processSteadyRest<double> (double* const*, int, int, int, const double* const*, int, bool, bool,
                                                      double&, double&) noexcept;
template void Compressor::releaseHeld<float> (HeldOutput<float>&, int) noexcept;
template void Compressor::releaseHeld<double> (HeldOutput<double>&, int) noexcept;
} // namespace tolvane::dynamics
