#pragma once

#include "dynamics/DetectorSteps.h"
#include "dynamics/InputRun.h"
#include "dynamics/Lanes.h"
#include "dynamics/SampleSteps.h"
#include "dynamics/SidechainHighPass.h"

#include <algorithm>
#include <cstring>
#include <limits>

/** The steady loop's input stage, one sample at a time: both channels side by side in the lanes of a
    pair. Each kind of step holds its state as values of its own, so that a loop working on a copy
    keeps them in registers, and its settings by address, so that the copy stays small (a loop
    points it at copies of its own, see useCopies); it writes into one InputRun. A mono signal runs in both lanes
    from the same state, so that the stereo maximum of the two lanes is the mono value. */
namespace tolvane::dynamics::inputSteps
{
/** What the input stage reads besides the host's samples and the detector's settings. */
struct Settings
{
    double trim, keyGain, highPassGain, slope12, meanSquareCoefficient, external, link;
    bool internalOnly, listening;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
/** Four samples of one channel as readSample reads each: finite and within plus or minus 1000000. */
[[gnu::always_inline]] inline lanes::Quad readSamples (lanes::Quad x) noexcept
{
    using lanes::Quad;
    constexpr double L = sampleSteps::sampleLimit;
    const Quad limit { L, L, L, L };
    // as std::clamp: the lower bound, else the upper bound, else the value. The conditional operator
    // (as in largerOf), which GCC builds as a minimum and a maximum.
    const Quad upper = limit < x ? limit : x;
    const Quad clamped = upper < -limit ? -limit : upper;
    const auto finite = lanes::absolute (x) <= std::numeric_limits<double>::max();
    return lanes::select (finite, clamped, Quad {});
}

/** std::max lane by lane: b where a < b, else a. The conditional operator, not lanes::select: GCC
    then builds it as the processor's maximum, which gives the same. */
[[gnu::always_inline]] inline lanes::Quad largerOf (lanes::Quad a, lanes::Quad b) noexcept { return a < b ? b : a; }

/** Four samples from a host buffer, from i on; past count, zeros. */
template <typename Sample>
[[gnu::always_inline]] inline void loadAt (const Sample* x, int i, int count, lanes::Quad& q) noexcept
{
    if (i + 4 <= count)
    {
        q = lanes::Quad { static_cast<double> (x[i]), static_cast<double> (x[i + 1]), static_cast<double> (x[i + 2]),
                          static_cast<double> (x[i + 3]) };
        return;
    }
    q = lanes::Quad {};
    for (int k = 0; i + k < count; ++k)
        q[k] = static_cast<double> (x[i + k]);
}

/** Stores four values from i on, those before count only. */
[[gnu::always_inline]] inline void storeAt (double* to, int i, int count, lanes::Quad q) noexcept
{
    if (i + 4 <= count)
        std::memcpy (to + i, &q, sizeof q);
    else
        for (int k = 0; i + k < count; ++k)
            to[i + k] = q[k];
}
#pragma GCC diagnostic pop

/** What every input stage reads and writes: the two channels, the settings, the run it fills and
    the state it carries from run to run. */
template <typename Sample>
struct Source
{
    const Sample* left;
    const Sample* right;
    const Settings* in;
    const detectorSteps::Settings* detector;
    InputRun* run;
    InputState state;

    /** Copies of the settings, for a loop to point its steps at: the loop's own, so that the
        compiler knows its stores cannot change them, and keeps them in registers. */
    struct Copies
    {
        Settings in;
        detectorSteps::Settings detector;
    };
    [[gnu::always_inline]] void useCopies (Copies& copies) noexcept
    {
        copies = { *in, *detector };
        in = &copies.in;
        detector = &copies.detector;
    }
};

/** The plain case: the internal key, fully linked, one detector and no listening, the usual one.
    It leaves out the steps that would give their input back unchanged; every value is the same bits
    as in Mixed. bare: the key's filter off and no RMS share in the detector's level, the default
    settings. Then the key is the trimmed input: the filter tracks it, and its slope blend gives it
    back unchanged, the same magnitude whatever the blend's sign of zero. The bare case computes
    what does not wait for the sample before (reading, trimming, the key's levels and powers, the
    input peak and the key's maximum) over the whole stretch first, four samples per vector
    (prepare); its steps then follow only the mean squares and the detector's level. sharp: the
    bare case with no smooth peak (the default), whose steps leave its test out. */
template <typename Sample, bool bare, bool sharp = false>
struct Plain : Source<Sample>
{
    using Source<Sample>::left, Source<Sample>::right, Source<Sample>::in, Source<Sample>::detector, Source<Sample>::run,
        Source<Sample>::state;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    /** Before the steps from sample from to sample to. */
    [[gnu::always_inline]] void prepare (int from, int to) noexcept
    {
        if constexpr (bare)
        {
            using lanes::Quad;
            const double tg = in->trim, sg = in->keyGain;
            Quad peak0 {}, peak1 {}, keyMaximum {};
            for (int i = from; i < to; i += 4)
            {
                Quad x0, x1;
                loadAt (left, i, to, x0);
                loadAt (right, i, to, x1);
                const Quad dry0 = readSamples (x0), dry1 = readSamples (x1);
                const Quad trimmed0 = dry0 * tg, trimmed1 = dry1 * tg;
                const Quad level0 = lanes::absolute (trimmed0), level1 = lanes::absolute (trimmed1);
                peak0 = largerOf (peak0, level0);
                peak1 = largerOf (peak1, level1);
                // largerLane on each sample's pair
                const Quad Li = largerOf (largerOf (Quad {}, level0), level1);
                const Quad keyPeak = Li * sg;
                keyMaximum = largerOf (keyMaximum, keyPeak);
                const Quad scaled0 = level0 * sg, scaled1 = level1 * sg;
                storeAt (run->dry[0], i, to, dry0);
                storeAt (run->dry[1], i, to, dry1);
                storeAt (run->trimmed[0], i, to, trimmed0);
                storeAt (run->trimmed[1], i, to, trimmed1);
                storeAt (run->power[0], i, to, scaled0 * scaled0);
                storeAt (run->power[1], i, to, scaled1 * scaled1);
                storeAt (run->keyPeak, i, to, keyPeak);
            }
            // Maxima in any order are the same value: every one is finite and at least +0.
            for (int k = 0; k < 4; ++k)
            {
                state.peak = sampleSteps::larger (state.peak, lanes::Pair { peak0[k], peak1[k] });
                state.keyMaximum = std::max (state.keyMaximum, keyMaximum[k]);
            }
        }
    }
#pragma GCC diagnostic pop

    [[gnu::always_inline]] void step (int i) noexcept
    {
        using namespace sampleSteps;
        using lanes::Pair;
        if constexpr (bare)
        {
            const Pair power { run->power[0][i], run->power[1][i] };
            Pair ms = power + (state.meanSquare - power) * in->meanSquareCoefficient;
            state.meanSquare = floored (ms, stateFloor);
            // Without an RMS share the detector does not read the mean squares.
            const double detected = detectorSteps::followLevel<true, sharp> (*detector, run->keyPeak[i], 0.0, state.peakHold,
                                                                      state.holdCounter);
            state.levelMaximum = std::max (state.levelMaximum, detected);
            run->levels[i] = std::max (detected, levelFloor);
            return;
        }
        const double sg = in->keyGain;
        const Pair dry = readSample (Pair { static_cast<double> (left[i]), static_cast<double> (right[i]) });
        const Pair trimmed = dry * in->trim;
        state.peak = larger (state.peak, lanes::absolute (trimmed));
        const Pair key = bare ? trimmed : SidechainHighPass::step (trimmed, state.s1, state.s2, in->highPassGain, in->slope12);
        const Pair keyLevel = lanes::absolute (key);
        const double Li = largerLane (keyLevel);
        state.keyMaximum = std::max (state.keyMaximum, Li * sg);

        const Pair level = keyLevel * sg;
        const Pair power = level * level;
        Pair ms = power + (state.meanSquare - power) * in->meanSquareCoefficient;
        state.meanSquare = ms = floored (ms, stateFloor);
        const double msMax = largerLane (ms);
        for (int c = 0; c < 2; ++c)
        {
            run->dry[c][i] = dry[c];
            run->trimmed[c][i] = trimmed[c];
        }
        const double detected = detectorSteps::followLevel<bare> (*detector, Li * sg, msMax, state.peakHold, state.holdCounter);
        state.levelMaximum = std::max (state.levelMaximum, detected);
        run->levels[i] = std::max (detected, levelFloor);
    }

    /** After count samples: the bare key's filter state is its latest input. */
    [[gnu::always_inline]] void finish (int count) noexcept
    {
        if (bare && count > 0)
            state.s1 = state.s2 = lanes::Pair { run->trimmed[0][count - 1], run->trimmed[1][count - 1] };
    }
};

/** Every other case: an external key blended in, a partial link, two detectors or a key that is
    heard. The link and the detector's place are decided once, not every sample: two detectors take
    their inputs from this stage afterwards, one is followed in it. */
template <typename Sample, bool single, bool fullyLinked>
struct Mixed : Source<Sample>
{
    using Source<Sample>::left, Source<Sample>::right, Source<Sample>::in, Source<Sample>::detector, Source<Sample>::run,
        Source<Sample>::state;

    [[gnu::always_inline]] void step (int i) noexcept
    {
        using namespace sampleSteps;
        using lanes::Pair;
        const double sg = in->keyGain, E = in->external, linkAmount = in->link;
        const Pair dry = readSample (Pair { static_cast<double> (left[i]), static_cast<double> (right[i]) });
        const Pair trimmed = dry * in->trim;
        state.peak = larger (state.peak, lanes::absolute (trimmed));
        const Pair key = SidechainHighPass::step (trimmed, state.s1, state.s2, in->highPassGain, in->slope12);
        const Pair keyLevel = lanes::absolute (key);
        const double Li = largerLane (keyLevel);
        const double Le = in->internalOnly ? 0.0 : run->externalLevel[i];
        state.keyMaximum = std::max (state.keyMaximum, blend (Li, Le, E) * sg);

        const Pair level = blend (keyLevel, Le, E) * sg;
        const Pair power = level * level;
        Pair ms = power + (state.meanSquare - power) * in->meanSquareCoefficient;
        state.meanSquare = ms = floored (ms, stateFloor);
        const double msMax = largerLane (ms);

        const Pair linkedLevel = fullyLinked ? Pair { Li, Li } : keyLevel + (Li - keyLevel) * linkAmount;
        const Pair detectorPeak = blend (linkedLevel, Le, E) * sg;
        const Pair detectorMs = fullyLinked ? Pair { msMax, msMax } : ms + (msMax - ms) * linkAmount;
        // Kept for the later stages: the key only while it is heard, the detector's inputs only when
        // the detector's level is not followed here.
        for (int c = 0; c < 2; ++c)
        {
            run->dry[c][i] = dry[c];
            run->trimmed[c][i] = trimmed[c];
            if (in->listening)
                run->key[c][i] = key[c];
            if constexpr (! single)
            {
                run->detectorPeak[c][i] = detectorPeak[c];
                run->detectorMeanSquare[c][i] = detectorMs[c];
            }
        }
        if constexpr (single)
        {
            const double detected = detectorSteps::followLevel (*detector, detectorPeak[0], detectorMs[0], state.peakHold, state.holdCounter);
            state.levelMaximum = std::max (state.levelMaximum, detected);
            run->levels[i] = std::max (detected, levelFloor);
        }
    }

    [[gnu::always_inline]] void prepare (int, int) noexcept {}
    [[gnu::always_inline]] void finish (int) noexcept {}
};

/** Calls use with the kind of step these settings need, set up to start from state. */
template <typename Sample, typename Use>
[[gnu::always_inline]] inline void withSteps (const Sample* left, const Sample* right, const Settings& in, bool linked,
                                             bool singleDetector, const detectorSteps::Settings& detector, InputRun& run,
                                             const InputState& state, Use&& use)
{
    if (in.internalOnly && linked && singleDetector && ! in.listening)
    {
        if (! (in.highPassGain > 0.0) && isExactly (detector.rmsShare, 0.0) && isExactly (detector.smoothPeak, 0.0))
            use (Plain<Sample, true, true> { { left, right, &in, &detector, &run, state } });
        else if (! (in.highPassGain > 0.0) && isExactly (detector.rmsShare, 0.0))
            use (Plain<Sample, true> { { left, right, &in, &detector, &run, state } });
        else
            use (Plain<Sample, false> { { left, right, &in, &detector, &run, state } });
    }
    // One detector only while linked (or mono, where the link changes nothing).
    else if (singleDetector)
    {
        if (linked)
            use (Mixed<Sample, true, true> { { left, right, &in, &detector, &run, state } });
        else
            use (Mixed<Sample, true, false> { { left, right, &in, &detector, &run, state } });
    }
    else
    {
        if (linked)
            use (Mixed<Sample, false, true> { { left, right, &in, &detector, &run, state } });
        else
            use (Mixed<Sample, false, false> { { left, right, &in, &detector, &run, state } });
    }
}
} // namespace tolvane::dynamics::inputSteps
