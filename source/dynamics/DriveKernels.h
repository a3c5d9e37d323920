#pragma once

// The colour stage's oversampling kernels, built once per instruction set: DriveStage.cpp builds
// them for the baseline processor and for 256-bit registers, DriveKernelsFused.cpp for 256-bit
// registers with fused multiply-add, and DriveKernelsFused32.cpp for the same with 32 registers.
// Every helper here is inlined into the kernel that uses it, so that no code built for one
// instruction set is ever shared with another. They pass 256-bit vectors only between functions
// that are inlined into one another: a file that builds them for the baseline processor ignores
// -Wpsabi.

#include "dynamics/DriveStage.h"
#include "dynamics/Exactly.h"
#include "dynamics/ShortTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvane::dynamics::driveKernels
{
using lanes::broadcast;

constexpr double tanhOfOffset = 0.2913126124515909; // tanh(0.3)
constexpr double flushLevel = 1e-30;
constexpr int silenceThreshold = 128;
constexpr int widestGroup = 4;  // base-rate samples computed together, one per lane
constexpr int chunkLength = 64; // base-rate samples per pass over the straight arrays
constexpr int interpolationParts = 2; // the interpolation sums its 16 folds in two parts
constexpr int partLength = 8;

template <typename V>
constexpr int lanesOf = static_cast<int> (sizeof (V) / sizeof (double));
template <typename V>
constexpr std::size_t laneCountOf = sizeof (V) / sizeof (double);

template <typename V>
[[gnu::always_inline]] inline V load (const double* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
template <typename V>
[[gnu::always_inline]] inline void store (double* p, V v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// The lanes of v in the opposite order.
template <typename V>
[[gnu::always_inline]] inline V reversed (V v) noexcept
{
    static_assert (lanesOf<V> == 4);
    return __builtin_shuffle (v, lanes::QuadBits { 3, 2, 1, 0 });
}

// v, held in a register: keeps the compiler from reading a value used twice from memory twice.
template <bool wide, typename V>
[[gnu::always_inline]] inline V inRegister (V v) noexcept
{
    if constexpr (wide)
        asm ("" : "+x"(v));
    return v;
}

// A constant stored repeated over the lanes, so that it is one memory operand.
template <typename V>
[[gnu::always_inline]] inline V constant (const std::array<double, 4>& repeated) noexcept
{
    static_assert (lanesOf<V> == 4);
    return load<V> (repeated.data());
}

using lanes::Separate;

// The lanes of a comparison's result that are true, lane l as bit l.
template <typename M>
[[gnu::always_inline]] inline unsigned laneBits (M mask) noexcept
{
    static_assert (lanesOf<M> == 4);
#if defined(__AVX__)
    if constexpr (sizeof (M) == 32)
        return static_cast<unsigned> (__builtin_ia32_movmskpd256 (reinterpret_cast<lanes::Quad> (mask)));
    else
#endif
    {
        unsigned bits = 0;
        for (int l = 0; l < 4; ++l)
            bits |= (mask[l] != 0 ? 1u : 0u) << l;
        return bits;
    }
}

// The DC tracker's next state, or 0 once it is too small to matter (no subnormals). A branch, not
// a select, since the flush is rare: the recursion's next step then waits for the multiply and
// the add alone, not for a comparison and a blend too.
[[gnu::always_inline]] inline double flushed (double state) noexcept
{
    if (__builtin_expect (std::abs (state) < flushLevel, 0))
    {
        asm volatile (""); // keeps the compiler from turning the branch into a select
        return 0.0;
    }
    return state;
}

// Whether a set interpolates the channels one after the other rather than side by side: with 16
// vector registers both channels' eight sums and their folds do not fit, and the spills cost more
// than the shared tap loads save. The same operations either way: the same bits. (The decimation
// one channel at a time took more instructions, not fewer.)
template <typename Arithmetic>
constexpr bool channelsApart() noexcept
{
    if constexpr (requires { Arithmetic::channelsApart; })
        return Arithmetic::channelsApart;
    else
        return false;
}

// The drive stage's work for a run of samples, four samples side by side in the lanes of a vector:
// every value is computed by the same operations in the same order whatever its lane, whatever the
// run's length and however the run is split, so that the output does not depend on the block size.
// The same source is built for the baseline processor (the four lanes in pairs of 128-bit
// registers) and for 256-bit registers with Separate arithmetic, so that both give the same bits,
// and for 256-bit registers with fused multiply-adds in the filters' sums. Only the places that
// name Arithmetic::mulAdd are fused, the same in every kernel of the set (a compiler left to fuse
// does not fuse the same way in every kernel); everything else is rounded as in the other sets.
// (A 512-bit build, eight samples at a time, was slower on the processors tried.)
template <typename Arithmetic>
struct Kernels
{
    using Channel = DriveStage::Channel;

    // count (at most chunkLength) samples of channelCount channels. Each channel's arrays have room
    // for count + widestGroup more values.
    template <typename V, std::size_t channels, bool wide>
    [[gnu::always_inline]] static inline void chunk (const DriveStage& s, Channel* const* ch, const double* const* x,
                                                     double* const* deviation, int count, double drive, double preGain,
                                                     double warmth) noexcept
    {
        constexpr int channelCount = static_cast<int> (channels);
        constexpr int groupLength = lanesOf<V>;
        for (int c = 0; c < channelCount; ++c)
        {
            std::memcpy (ch[c]->input.data() + ch[c]->end, x[c], static_cast<std::size_t> (count) * sizeof (double));
        }

        const bool driven = drive > 0.0;
        bool needed[channels][chunkLength + laneCountOf<V>];
        alignas (32) double interpolated[channels][DriveStage::oversampling][chunkLength + 4];
        if (driven)
            for (int first = 0; first < count; first += groupLength)
                interpolateGroup<V, channels, wide> (s, ch, first, interpolated);
        // The curves run a group ahead of the rest, so that their work overlaps the DC tracker's
        // recursion and the decimation of the group before.
        Shapes<V, channels> shapes[2];
        if (driven)
            shapeGroup<V, channels> (s, 0, preGain, interpolated, shapes[0]);
        // A group of real samples; the loop is built apart for whole groups and for driven or not,
        // so that neither is tested for every group.
        const auto groupAt = [&] (int first, auto real, auto drivenNow) __attribute__ ((always_inline)) {
            if constexpr (drivenNow)
            {
                const int group = first / groupLength;
                if (first + groupLength < count)
                    shapeGroup<V, channels> (s, first + groupLength, preGain, interpolated, shapes[(group + 1) & 1]);
                // The usual group while driven: four samples, every output needed, no silence to
                // count; its outputs go straight to the deviations.
                if (drivenGroup<V, channels, wide> (s, ch, first, real, drive, warmth, needed, shapes[group & 1])
                    && real == groupLength)
                {
                    double filtered[channels][laneCountOf<V>];
                    decimate<V, channels, wide> (s, ch, first, filtered);
                    for (int c = 0; c < channelCount; ++c)
                        store<V> (deviation[c] + first, load<V> (filtered[c]));
                    return;
                }
            }
            else
                for (int c = 0; c < channelCount; ++c)
                {
                    // Zeros are written, and the window is filtered until it holds nothing else.
                    auto& channel = *ch[c];
                    for (int l = 0; l < groupLength; ++l)
                        store<V> (channel.timeline.data() + DriveStage::oversampling * (channel.end + first + l), broadcast<V> (0.0));
                    for (int l = 0; l < real; ++l)
                    {
                        needed[c][first + l] = channel.silenceCount < silenceThreshold;
                        channel.silenceCount = std::min (channel.silenceCount, silenceThreshold - 3) + 4;
                        if (! isExactly (channel.dcState, 0.0))
                        {
                            channel.dcState *= s.dcPowers[DriveStage::oversampling - 1][0];
                            if (std::abs (channel.dcState) < flushLevel)
                                channel.dcState = 0.0;
                        }
                    }
                }
            bool anyNeeded = false;
            for (int c = 0; c < channelCount; ++c)
                for (int l = 0; l < real; ++l)
                    anyNeeded = anyNeeded || needed[c][first + l];
            double filtered[channels][laneCountOf<V>];
            if (anyNeeded)
                decimate<V, channels, wide> (s, ch, first, filtered);
            for (int c = 0; c < channelCount; ++c)
                for (int l = 0; l < real; ++l)
                    deviation[c][first + l] = needed[c][first + l] ? filtered[c][l] : 0.0;
        };
        const auto groups = [&] (auto drivenNow) __attribute__ ((always_inline)) {
            int first = 0;
            for (; first + groupLength <= count; first += groupLength)
                groupAt (first, std::integral_constant<int, groupLength> {}, drivenNow);
            if (first < count)
                groupAt (first, count - first, drivenNow);
        };
        if (driven)
            groups (std::true_type {});
        else
            groups (std::false_type {});
        for (int c = 0; c < channelCount; ++c)
            ch[c]->end += count;
    }

    // x's folds k for the interpolation's four sums (DriveStage::interpolationTaps), four samples
    // side by side: newest points at the newest input of each lane.
    template <typename V>
    [[gnu::always_inline]] static inline void folds (const double* newest, int k, V (&fold)[DriveStage::oversampling]) noexcept
    {
        const V near = load<V> (newest - k);
        const V far = load<V> (newest - (31 - k));
        fold[0] = near + load<V> (newest - (32 - k));
        fold[1] = near + far;
        fold[2] = fold[1];
        fold[3] = near - far;
    }

    // The four phases from the interpolation's four sums (phase 0, s, phase 2, d; each its two parts
    // added): phases 1 and 3 are s + d and s - d.
    template <typename V>
    [[gnu::always_inline]] static inline void phasesOf (const V (&sums)[DriveStage::oversampling], V (&phases)[DriveStage::oversampling]) noexcept
    {
        phases[0] = sums[0];
        phases[1] = sums[1] + sums[3];
        phases[2] = sums[2];
        phases[3] = sums[1] - sums[3];
    }

    template <typename V, std::size_t channels, bool wide>
    [[gnu::always_inline]] static inline void interpolateGroup (const DriveStage& s, Channel* const* ch, int first,
                                                                double (&interpolated)[channels][DriveStage::oversampling][chunkLength + 4]) noexcept
    {
        constexpr int channelCount = static_cast<int> (channels);
        constexpr int sums = DriveStage::oversampling;
        // Each of the four sums (DriveStage::interpolationTaps) in two parts of eight folds (each k
        // rising), added at the end; phase 0's centre tap ends its second part.
        const double* newest[channels];
        for (int c = 0; c < channelCount; ++c)
            newest[c] = ch[c]->input.data() + ch[c]->end + first;
        const V centre = constant<V> (s.interpolationCentre);
        V whole[channels][DriveStage::oversampling];
        if constexpr (wide && channels == 2 && ! channelsApart<Arithmetic>())
        {
            // Both channels at once, one part after the other: each tap is loaded once for both,
            // and the eight sums of a part keep the multiply-adds busy.
            for (int q = 0; q < interpolationParts; ++q)
            {
                const int from = q * partLength;
                V part[channels][DriveStage::oversampling];
                for (int c = 0; c < channelCount; ++c)
                {
                    V fold[DriveStage::oversampling];
                    folds<V> (newest[c], from, fold);
                    for (int r = 0; r < sums; ++r)
                        part[c][r] = constant<V> (s.interpolationTaps[static_cast<std::size_t> (from)][static_cast<std::size_t> (r)]) * fold[r];
                }
#pragma GCC unroll 1
                for (int k = from + 1; k < from + partLength; ++k)
                {
                    V fold[channels][DriveStage::oversampling];
                    for (int c = 0; c < channelCount; ++c)
                        folds<V> (newest[c], k, fold[c]);
                    for (int r = 0; r < sums; ++r)
                    {
                        const V tap = inRegister<wide> (constant<V> (s.interpolationTaps[static_cast<std::size_t> (k)][static_cast<std::size_t> (r)]));
                        for (int c = 0; c < channelCount; ++c)
                            part[c][r] = Arithmetic::mulAdd (tap, fold[c][r], part[c][r]);
                    }
                }
                for (int c = 0; c < channelCount; ++c)
                {
                    if (q == interpolationParts - 1)
                        part[c][0] = Arithmetic::mulAdd (centre, load<V> (newest[c] - DriveStage::foldedLength), part[c][0]);
                    for (int r = 0; r < sums; ++r)
                        whole[c][r] = q == 0 ? part[c][r] : whole[c][r] + part[c][r];
                }
            }
        }
        else
            for (int c = 0; c < channelCount; ++c)
            {
                // The taps' address hidden from the compiler in every group, so that they stay
                // operands in memory: unrolled, GCC otherwise copies them all to the stack every
                // chunk and reads them from there.
                const auto* interpolationTaps = &s.interpolationTaps;
                if constexpr (channelsApart<Arithmetic>())
                    asm volatile ("" : "+r"(interpolationTaps));
                const auto& taps = *interpolationTaps;
                V part[interpolationParts][DriveStage::oversampling];
                for (int q = 0; q < interpolationParts; ++q)
                {
                    V fold[DriveStage::oversampling];
                    folds<V> (newest[c], q * partLength, fold);
                    for (int r = 0; r < sums; ++r)
                        part[q][r] = constant<V> (taps[static_cast<std::size_t> (q * partLength)][static_cast<std::size_t> (r)]) * fold[r];
                }
                // The fused set with 16 registers keeps the accumulators in registers unrolled too and
                // saves the loop's counting; the baseline's pairs of 128-bit halves ran slower so.
                if constexpr (channelsApart<Arithmetic>())
                {
#pragma GCC unroll 8
                    for (int k = 1; k < partLength; ++k)
                        for (int q = 0; q < interpolationParts; ++q)
                        {
                            V fold[DriveStage::oversampling];
                            folds<V> (newest[c], q * partLength + k, fold);
                            for (int r = 0; r < sums; ++r)
                                part[q][r] = Arithmetic::mulAdd (constant<V> (taps[static_cast<std::size_t> (q * partLength + k)][static_cast<std::size_t> (r)]),
                                                                 fold[r], part[q][r]);
                        }
                }
                else
                {
                    // Rolled, so that the compiler keeps the accumulators in registers.
#pragma GCC unroll 1
                    for (int k = 1; k < partLength; ++k)
                        for (int q = 0; q < interpolationParts; ++q)
                        {
                            V fold[DriveStage::oversampling];
                            folds<V> (newest[c], q * partLength + k, fold);
                            for (int r = 0; r < sums; ++r)
                                part[q][r] = Arithmetic::mulAdd (constant<V> (taps[static_cast<std::size_t> (q * partLength + k)][static_cast<std::size_t> (r)]),
                                                                 fold[r], part[q][r]);
                        }
                }
                part[1][0] = Arithmetic::mulAdd (centre, load<V> (newest[c] - DriveStage::foldedLength), part[1][0]);
                for (int r = 0; r < sums; ++r)
                    whole[c][r] = part[0][r] + part[1][r];
                // Stored here, while the sums are in registers, rather than after the loop, which
                // would read them back from the stack.
                if constexpr (channelsApart<Arithmetic>())
                    storePhases (whole[c], interpolated[c], first);
            }
        if constexpr (! channelsApart<Arithmetic>())
            for (int c = 0; c < channelCount; ++c)
                storePhases (whole[c], interpolated[c], first);
    }

    template <typename V>
    [[gnu::always_inline]] static inline void storePhases (const V (&sums)[DriveStage::oversampling],
                                                           double (&interpolated)[DriveStage::oversampling][chunkLength + 4], int first) noexcept
    {
        V phases[DriveStage::oversampling];
        phasesOf (sums, phases);
        for (int p = 0; p < DriveStage::oversampling; ++p)
            store<V> (interpolated[p] + first, phases[p]);
    }

    // The curves of a group for every channel, and what the DC tracker takes from them: fed[c][p]
    // is its state after phase p less the part that comes from the state before the sample.
    template <typename V, std::size_t channels>
    struct Shapes
    {
        V symmetric[channels][DriveStage::oversampling];
        V asymmetric[channels][DriveStage::oversampling];
        V fed[channels][DriveStage::oversampling];
        double fedLast[channels][laneCountOf<V>];
    };

    template <typename V, std::size_t channels>
    [[gnu::always_inline]] static inline void shapeGroup (const DriveStage& s, int first, double preGain,
                                                          const double (&interpolated)[channels][DriveStage::oversampling][chunkLength + 4],
                                                          Shapes<V, channels>& shapes) noexcept
    {
        constexpr int channelCount = static_cast<int> (channels);
        constexpr int phases = DriveStage::oversampling;
        const V gain = broadcast<V> (preGain);
#pragma GCC unroll 2
        for (int c = 0; c < channelCount; ++c)
        {
            // Both curves from one tanh: with t = tanh(v) = n / d, the addition theorem gives
            // tanh(v + 0.3) - tanh(0.3) = (1 - tanh(0.3)^2) n / (d + tanh(0.3) n), and the slope
            // 1 - tanh(0.3)^2 cancels against the curve's normalisation. One division serves both.
            for (int p = 0; p < phases; ++p)
            {
                const V u = load<V> (interpolated[c][p] + first);
                V n, d;
                shortTanhParts<Arithmetic> (gain * u, n, d);
                const V e = Arithmetic::mulAdd (broadcast<V> (tanhOfOffset), n, d);
                const V r = broadcast<V> (1.0) / ((d * e) * gain);
                shapes.symmetric[c][p] = Arithmetic::mulAdd (n * e, r, -u);
                shapes.asymmetric[c][p] = Arithmetic::mulAdd (n * d, r, -u);
            }

            // DC tracker, four phases at a time.
            for (int p = 0; p < phases; ++p)
            {
                V fed = shapes.asymmetric[c][0] * constant<V> (s.dcInputs[0][static_cast<std::size_t> (p)]);
                for (int q = 1; q <= p; ++q)
                    fed += shapes.asymmetric[c][q] * constant<V> (s.dcInputs[static_cast<std::size_t> (q)][static_cast<std::size_t> (p)]);
                shapes.fed[c][p] = fed;
            }
            store<V> (shapes.fedLast[c], shapes.fed[c][phases - 1]);
        }
    }

    // DC tracking and the oversampled values of the group that starts first samples into the
    // chunk, for every channel, from its shapes.
    // True when every lane of every channel was needed and nonzero: the silence counts are reset.
    template <typename V, std::size_t channels, bool wide>
    [[gnu::always_inline]] static inline bool drivenGroup (const DriveStage& s, Channel* const* ch, int first, int real,
                                                           double drive, double warmth,
                                                           bool (&needed)[channels][chunkLength + laneCountOf<V>],
                                                           const Shapes<V, channels>& shapes) noexcept
    {
        constexpr int channelCount = static_cast<int> (channels);
        constexpr int phases = DriveStage::oversampling;
        constexpr int groupLength = lanesOf<V>;
        const V amount = broadcast<V> (warmth);
        const V level = broadcast<V> (drive);
        const bool symmetricOnly = isExactly (warmth, 0.0);
        const auto& symmetric = shapes.symmetric;
        const auto& asymmetric = shapes.asymmetric;
        const auto& fed = shapes.fed;
        // The address computed once: GCC otherwise computes it again for each of the recursion's loads.
        const double* fedLast[channels];
        for (int c = 0; c < channelCount; ++c)
        {
            fedLast[c] = shapes.fedLast[c];
            asm ("" : "+r"(fedLast[c]));
        }

        // The state from sample to sample, the one recursion left: the channels side by side, and
        // the rare flush a branch, so that each step waits for one multiply and one add only.
        double dc[channels];
        for (int c = 0; c < channelCount; ++c)
            dc[c] = ch[c]->dcState;
        const double carry = s.dcPowers[phases - 1][0];
        auto follow = [&] (int l, double (&before)[channels][laneCountOf<V>]) __attribute__ ((always_inline)) {
            for (int c = 0; c < channelCount; ++c)
            {
                before[c][l] = dc[c];
                dc[c] = flushed (carry * dc[c] + fedLast[c][l]);
            }
        };
        V start[channels];
        if (real == groupLength)
        {
            // A whole group unrolled, so that the states stay in registers and are gathered into
            // the vector there: a vector read of four values just written one by one would wait
            // for them to reach memory.
            double before[channels][laneCountOf<V>];
#pragma GCC unroll 8
            for (int l = 0; l < groupLength; ++l)
                follow (l, before);
            static_assert (lanesOf<V> == 4);
            for (int c = 0; c < channelCount; ++c)
                start[c] = V { before[c][0], before[c][1], before[c][2], before[c][3] };
        }
        else
        {
            double before[channels][laneCountOf<V>] = {};
            for (int l = 0; l < real; ++l)
                follow (l, before);
            for (int c = 0; c < channelCount; ++c)
                start[c] = load<V> (before[c]);
        }

        bool allNeeded = true;
        bool unsilent[channels] = {};
        // The channels' loop built once for each curve, so that it does not test which one every
        // channel.
        const auto channelsWith = [&] (auto symmetricCurve) __attribute__ ((always_inline)) {
            for (int c = 0; c < channelCount; ++c)
            {
                auto& channel = *ch[c];
                channel.dcState = dc[c];

                V values[DriveStage::oversampling];
                auto zero = broadcast<V> (0.0) != broadcast<V> (0.0);
                for (int p = 0; p < phases; ++p)
                {
                    const V tracked = constant<V> (s.dcPowers[static_cast<std::size_t> (p)]) * start[c] + fed[c][p];
                    V v = symmetricCurve ? symmetric[c][p] : symmetric[c][p] + ((asymmetric[c][p] - tracked) - symmetric[c][p]) * amount;
                    v *= level;
                    values[p] = v;
                    zero |= v == broadcast<V> (0.0);
                }
                double* const timeline = channel.timeline.data() + phases * (channel.end + first);
                storeInTime (timeline, values);

                // While driven, values are almost never exactly zero: then no lane is silent.
                if (__builtin_expect ((laneBits (zero) & ((1u << real) - 1u)) == 0, 1))
                {
                    channel.silenceCount = 0;
                    unsilent[c] = true;
                    continue;
                }
                // The rare case reads the values back from the timeline, and its addresses are
                // computed here: GCC otherwise keeps the values on the stack and these addresses in
                // registers of their own for every group.
                allNeeded = false;
                const double* written = timeline;
                bool* neededHere = needed[c] + first;
                asm ("" : "+r"(written), "+r"(neededHere));
                for (int l = 0; l < real; ++l)
                    for (int p = 0; p < phases; ++p)
                    {
                        const bool nonZero = ! isExactly (written[phases * l + p], 0.0);
                        if (p == 0)
                            neededHere[l] = nonZero || channel.silenceCount < silenceThreshold;
                        channel.silenceCount = nonZero ? 0 : std::min (channel.silenceCount, silenceThreshold) + 1;
                    }
            }
        };
        if (symmetricOnly)
            channelsWith (std::true_type {});
        else
            channelsWith (std::false_type {});
        // Needed is read only where a group is short or a lane silent.
        if (! allNeeded || real < groupLength)
            for (int c = 0; c < channelCount; ++c)
                if (unsilent[c])
                    for (int l = 0; l < real; ++l)
                        needed[c][first + l] = true;
        return allNeeded;
    }

    // The decimation of four outputs per channel, one per lane, from the group that starts first
    // samples into the chunk, by the operations of one: output a's window is the oversampled values
    // 4 a - j, j = 0 (phase 0 of sample a) to 128; the symmetric taps are folded (values j and
    // 128 - j added first) and the products summed in four partial sums, lane r for j modulo 4,
    // four values of the timeline at a time. Each block of four values is loaded once for the four
    // outputs that use it and held in registers as the folds move along; both channels side by side,
    // so that each one's sums fill the other's waiting time.
    template <typename V, std::size_t channels, bool wide>
    [[gnu::always_inline]] static inline void decimate (const DriveStage& s, Channel* const* ch, int first,
                                                        double (&filtered)[channels][laneCountOf<V>]) noexcept
    {
        constexpr int channelCount = static_cast<int> (channels);
        constexpr int phases = DriveStage::oversampling;
        static_assert (lanesOf<V> == 4);
        const double* values[channels];
        for (int c = 0; c < channelCount; ++c)
            values[c] = ch[c]->timeline.data() + phases * (ch[c]->end + first);
        // Values 4 b - 3 to 4 b, newest first, and 4 b to 4 b + 3, b samples after the group's first.
        const auto newer = [&values] (int c, int b) __attribute__ ((always_inline)) { return reversed (load<V> (values[c] + phases * b - 3)); };
        const auto older = [&values] (int c, int b) __attribute__ ((always_inline)) { return load<V> (values[c] + phases * b); };
        // Fold m of output i adds newer (i - m) and older (i + m - 32).
        V partial[channels][4];
        if constexpr (wide)
        {
            // The blocks of newer values one at a time, newest first, each added to the older blocks
            // of the outputs that use it: each output's products are still summed in the order of m,
            // while only the one block and the partial sums are held in registers (the older blocks
            // and the taps are operands in memory). A window of four blocks per channel spilled.
#pragma GCC unroll 19
            for (int b = 3; b >= -15; --b)
                for (int c = 0; c < channelCount; ++c)
                {
                    const V near = newer (c, b);
                    for (int i = 0; i < 4; ++i)
                    {
                        const int m = i - b;
                        if (m < 0 || m > 15)
                            continue;
                        const V fold = near + older (c, i + m - 32);
                        partial[c][i] = m == 0 ? fold * load<V> (s.taps.data())
                                               : Arithmetic::mulAdd (load<V> (s.taps.data() + 4 * m), fold, partial[c][i]);
                    }
                }
        }
        else
        {
            // The baseline's pairs of 128-bit halves: a window of blocks that moves along the folds
            // took fewer instructions there.
            V near[channels][4], far[channels][4];
            for (int c = 0; c < channelCount; ++c)
                for (int i = 0; i < 4; ++i)
                {
                    near[c][i] = newer (c, i);
                    far[c][i] = older (c, i - 32);
                    partial[c][i] = (near[c][i] + far[c][i]) * load<V> (s.taps.data());
                }
#pragma GCC unroll 16
            for (int m = 1; m < 16; ++m)
            {
                const V tap = load<V> (s.taps.data() + 4 * m);
                for (int c = 0; c < channelCount; ++c)
                {
                    for (int i = 3; i > 0; --i)
                        near[c][i] = near[c][i - 1];
                    near[c][0] = newer (c, -m);
                    for (int i = 0; i < 3; ++i)
                        far[c][i] = far[c][i + 1];
                    far[c][3] = older (c, 3 + m - 32);
                    for (int i = 0; i < 4; ++i)
                        partial[c][i] = Arithmetic::mulAdd (tap, near[c][i] + far[c][i], partial[c][i]);
                }
            }
        }
        // Each output's partial sums added as one does, (r 0 + r 1) + (r 2 + r 3), the outputs side by
        // side again.
        for (int c = 0; c < channelCount; ++c)
        {
            const V firstPairs = __builtin_shuffle (partial[c][0], partial[c][1], lanes::QuadBits { 0, 4, 2, 6 })
                                 + __builtin_shuffle (partial[c][0], partial[c][1], lanes::QuadBits { 1, 5, 3, 7 });
            const V lastPairs = __builtin_shuffle (partial[c][2], partial[c][3], lanes::QuadBits { 0, 4, 2, 6 })
                                + __builtin_shuffle (partial[c][2], partial[c][3], lanes::QuadBits { 1, 5, 3, 7 });
            const V sum = __builtin_shuffle (firstPairs, lastPairs, lanes::QuadBits { 0, 1, 4, 5 })
                          + __builtin_shuffle (firstPairs, lastPairs, lanes::QuadBits { 2, 3, 6, 7 });
            const double* v = values[c];
            const V centre { v[-64], v[phases - 64], v[2 * phases - 64], v[3 * phases - 64] };
            store<V> (filtered[c], Arithmetic::mulAdd (constant<V> (s.decimationCentre), centre, sum));
        }
    }

    // The four phases of four samples, by phase (lanes: the samples), stored in the order of time.
    template <typename V>
    [[gnu::always_inline]] static inline void storeInTime (double* at, const V (&byPhase)[DriveStage::oversampling]) noexcept
    {
        static_assert (lanesOf<V> == 4);
        const V evens01 = __builtin_shuffle (byPhase[0], byPhase[1], lanes::QuadBits { 0, 4, 2, 6 });
        const V odds01 = __builtin_shuffle (byPhase[0], byPhase[1], lanes::QuadBits { 1, 5, 3, 7 });
        const V evens23 = __builtin_shuffle (byPhase[2], byPhase[3], lanes::QuadBits { 0, 4, 2, 6 });
        const V odds23 = __builtin_shuffle (byPhase[2], byPhase[3], lanes::QuadBits { 1, 5, 3, 7 });
        store<V> (at, __builtin_shuffle (evens01, evens23, lanes::QuadBits { 0, 1, 4, 5 }));
        store<V> (at + 4, __builtin_shuffle (odds01, odds23, lanes::QuadBits { 0, 1, 4, 5 }));
        store<V> (at + 8, __builtin_shuffle (evens01, evens23, lanes::QuadBits { 2, 3, 6, 7 }));
        store<V> (at + 12, __builtin_shuffle (odds01, odds23, lanes::QuadBits { 2, 3, 6, 7 }));
    }

    // One base-rate sample of one channel, the four phases side by side in the lanes where they can
    // be, with every value computed by the same operations as in chunk: a sample gives the same
    // bits whichever way it is processed, at a quarter of the work of a group for one sample.
    template <typename V, std::size_t channels, bool wide>
    [[gnu::always_inline]] static inline void one (const DriveStage& s, Channel* const* ch, const double* x, double* deviation,
                                                   double drive, double preGain, double warmth) noexcept
    {
        constexpr int channelCount = static_cast<int> (channels);
        constexpr int phases = DriveStage::oversampling;
        int at[channels];
        for (int c = 0; c < channelCount; ++c)
        {
            auto& channel = *ch[c];
            at[c] = channel.end;
            channel.input[static_cast<std::size_t> (at[c])] = x[c];
        }
        bool needed[channels];
        if (drive > 0.0)
        {
            // The interpolation's four sums side by side, both channels' too, so that their chains
            // of dependent sums overlap; the folds in the order of the sums (see folds).
            const auto& columns = s.interpolationColumns;
            const auto foldsAt = [] (const double* newest, int k) __attribute__ ((always_inline)) {
                // The inputs 32 - k and 31 - k samples back, as (x_32-k, x_31-k, x_31-k, -x_31-k).
                const V far = __builtin_shuffle (load<V> (newest - (32 - k)), lanes::QuadBits { 0, 1, 1, 1 });
                const V signs = lanes::fromBits (lanes::QuadBits { 0, 0, 0, INT64_MIN });
                return broadcast<V> (newest[-k]) + lanes::fromBits (lanes::bitsOf (far) ^ lanes::bitsOf (signs));
            };
            V part[channels][interpolationParts];
            const double* newest[channels];
            for (int c = 0; c < channelCount; ++c)
            {
                newest[c] = ch[c]->input.data() + at[c];
                for (int q = 0; q < interpolationParts; ++q)
                    part[c][q] = constant<V> (columns[static_cast<std::size_t> (q * partLength)]) * foldsAt (newest[c], q * partLength);
            }
#pragma GCC unroll 1
            for (int k = 1; k < partLength; ++k)
                for (int c = 0; c < channelCount; ++c)
                    for (int q = 0; q < interpolationParts; ++q)
                        part[c][q] = Arithmetic::mulAdd (constant<V> (columns[static_cast<std::size_t> (q * partLength + k)]),
                                                         foldsAt (newest[c], q * partLength + k), part[c][q]);
            V whole[channels];
            for (int c = 0; c < channelCount; ++c)
            {
                double last[phases];
                store<V> (last, part[c][1]);
                last[0] = Arithmetic::mulAdd (s.interpolationCentre[0], newest[c][-DriveStage::foldedLength], last[0]);
                whole[c] = part[c][0] + load<V> (last);
            }

            const V gain = broadcast<V> (preGain);
            const bool symmetricOnly = isExactly (warmth, 0.0);
            for (int c = 0; c < channelCount; ++c)
            {
                auto& channel = *ch[c];
                const V u { whole[c][0], whole[c][1] + whole[c][3], whole[c][2], whole[c][1] - whole[c][3] };

                V n, d;
                shortTanhParts<Arithmetic> (gain * u, n, d);
                const V e = Arithmetic::mulAdd (broadcast<V> (tanhOfOffset), n, d);
                const V r = broadcast<V> (1.0) / ((d * e) * gain);
                double symmetric[phases], asymmetric[phases];
                store<V> (symmetric, Arithmetic::mulAdd (n * e, r, -u));
                store<V> (asymmetric, Arithmetic::mulAdd (n * d, r, -u));

                double fed[phases];
                for (int p = 0; p < phases; ++p)
                {
                    fed[p] = asymmetric[0] * s.dcInputs[0][static_cast<std::size_t> (p)][0];
                    for (int q = 1; q <= p; ++q)
                        fed[p] += asymmetric[q] * s.dcInputs[static_cast<std::size_t> (q)][static_cast<std::size_t> (p)][0];
                }
                const double start = channel.dcState;
                const double dc = flushed (s.dcPowers[phases - 1][0] * start + fed[phases - 1]);
                channel.dcState = dc;

                double* const timeline = channel.timeline.data() + phases * at[c];
                double values[phases];
                for (int p = 0; p < phases; ++p)
                {
                    const double tracked = s.dcPowers[static_cast<std::size_t> (p)][0] * start + fed[p];
                    double v = symmetricOnly ? symmetric[p] : symmetric[p] + ((asymmetric[p] - tracked) - symmetric[p]) * warmth;
                    v *= drive;
                    values[p] = v;
                    timeline[p] = v;
                }
                needed[c] = true;
                for (int p = 0; p < phases; ++p)
                {
                    const bool nonZero = ! isExactly (values[p], 0.0);
                    if (p == 0)
                        needed[c] = nonZero || channel.silenceCount < silenceThreshold;
                    channel.silenceCount = nonZero ? 0 : std::min (channel.silenceCount, silenceThreshold) + 1;
                }
            }
        }
        else
            for (int c = 0; c < channelCount; ++c)
            {
                auto& channel = *ch[c];
                double* const timeline = channel.timeline.data() + phases * at[c];
                for (int p = 0; p < phases; ++p)
                    timeline[p] = 0.0;
                needed[c] = channel.silenceCount < silenceThreshold;
                channel.silenceCount = std::min (channel.silenceCount, silenceThreshold - 3) + 4;
                if (! isExactly (channel.dcState, 0.0))
                {
                    channel.dcState *= s.dcPowers[DriveStage::oversampling - 1][0];
                    if (std::abs (channel.dcState) < flushLevel)
                        channel.dcState = 0.0;
                }
            }

        // The decimation of decimate for one output, over the values in the order of time: the
        // partial sums by j modulo 4 side by side.
        const double* taps = s.taps.data();
        const double* newest[channels]; // value j back: newest[c][-j]
        V partial[channels];
        for (int c = 0; c < channelCount; ++c)
        {
            ++ch[c]->end;
            newest[c] = ch[c]->timeline.data() + phases * at[c];
            partial[c] = (reversed (load<V> (newest[c] - 3)) + load<V> (newest[c] - 128)) * load<V> (taps);
        }
#pragma GCC unroll 1
        for (int m = 1; m < 16; ++m)
            for (int c = 0; c < channelCount; ++c)
                partial[c] = Arithmetic::mulAdd (load<V> (taps + 4 * m),
                                                 reversed (load<V> (newest[c] - 4 * m - 3)) + load<V> (newest[c] - 128 + 4 * m),
                                                 partial[c]);
        for (int c = 0; c < channelCount; ++c)
            deviation[c] = needed[c] ? Arithmetic::mulAdd (s.decimationCentre[0], newest[c][-64],
                                                           (partial[c][0] + partial[c][1]) + (partial[c][2] + partial[c][3]))
                                     : 0.0;
    }
};

using Channel = Kernels<Separate>::Channel;
/** A run of samples of one or two channels (Kernels::chunk). */
using Chunk = void (*) (const DriveStage&, Channel* const*, const double* const*, double* const*, int, double, double,
                        double) noexcept;
/** One sample of one or two channels (Kernels::one). */
using Single = void (*) (const DriveStage&, Channel* const*, const double*, double*, double, double, double) noexcept;

/** One instruction set's kernels, by channel count less one. */
struct Table
{
    Chunk chunk[2];
    Single single[2];
};

/** The kernels with fused multiply-adds, for processors with AVX2 and FMA (DriveKernelsFused.cpp). */
extern const Table fused;
/** The same, built for 32 vector registers, for processors with AVX-512VL too (DriveKernelsFused32.cpp). */
extern const Table fused32;
} // namespace tolvane::dynamics::driveKernels
