/*
 * Runs the drive stage's oversampled saturation and picks, at run time, which build of the shared
 * kernels it runs on. Each DriveStage holds one kernel table choice, checked against the processor
 * by canRun. prepare must run before processing: it builds the folded interpolation taps, the
 * decimation centre, the unrolled DC-tracker constants and the level-compensation table, then
 * clears both channels. Every process call reaches run. While a channel is quiet, run only pushes
 * inputs through the dry delay line and sets inputBehind and timelineCleared. Before the next
 * filtered sample, catchUp refills the window from the dry line and the timeline is zeroed, so the
 * kernels see the same state as if they had run all along.
 */
#include "dynamics/DriveStage.h"

// The kernels pass 256-bit vectors only between functions that are inlined into one another.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dynamics/DriveKernels.h"
#include "dynamics/Exactly.h"
#include "dynamics/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace tolvane::dynamics
{
namespace
{
    using namespace driveKernels;
    using sampleSteps::allPositiveZero;
    using Plain = Kernels<Separate>;

    // Mixes s with tanh(gain s) / gain by amount. At amount 0 it returns s unchanged. At amount 1
    // it is the full tanh curve, scaled so that its slope at zero is 1.
    double symmetricCurve (double s, double gain, double amount)
    {
        return s + (std::tanh (gain * s) / gain - s) * amount;
    }

    // The baseline entries instantiate the same Plain kernels as the wide ones, with the last
    // template flag false and no target attribute.
    template <std::size_t channels>
    void chunkBaseline (const DriveStage& s, Channel* const* ch, const double* const* x, double* const* deviation, int count,
                        double drive, double preGain, double warmth) noexcept
    {
        Plain::chunk<lanes::Quad, channels, false> (s, ch, x, deviation, count, drive, preGain, warmth);
    }
    template <std::size_t channels>
    void oneBaseline (const DriveStage& s, Channel* const* ch, const double* x, double* deviation, double drive,
                      double preGain, double warmth) noexcept
    {
        Plain::one<lanes::Quad, channels, false> (s, ch, x, deviation, drive, preGain, warmth);
    }
    // Table layout as run indexes it: the first member holds the chunk kernels and the second the
    // single-sample kernels, each indexed by channelCount - 1.
    constexpr Table baseline { { &chunkBaseline<1>, &chunkBaseline<2> }, { &oneBaseline<1>, &oneBaseline<2> } };

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(KL24_NO_WIDE_KERNELS)
    // The wide kernels are the baseline code compiled with the avx2 target, so the compiler may
    // use 256-bit registers. They are reached only after canRun has confirmed AVX2.
    constexpr bool wideKernels = true;
    template <std::size_t channels>
    [[gnu::target ("avx2")]] void chunkWide (const DriveStage& s, Channel* const* ch, const double* const* x,
                                            double* const* deviation, int count, double drive, double preGain,
                                            double warmth) noexcept
    {
        Plain::chunk<lanes::Quad, channels, true> (s, ch, x, deviation, count, drive, preGain, warmth);
    }
    template <std::size_t channels>
    [[gnu::target ("avx2")]] void oneWide (const DriveStage& s, Channel* const* ch, const double* x, double* deviation,
                                          double drive, double preGain, double warmth) noexcept
    {
        Plain::one<lanes::Quad, channels, true> (s, ch, x, deviation, drive, preGain, warmth);
    }
    constexpr Table wide { { &chunkWide<1>, &chunkWide<2> }, { &oneWide<1>, &oneWide<2> } };
#else
    constexpr bool wideKernels = false;
    // Without wide kernels, wide aliases baseline, so tableOf still returns a complete table for
    // every set.
    constexpr Table wide = baseline;
#endif
#if defined(KL24_FUSED_KERNELS) && ! defined(KL24_NO_WIDE_KERNELS)
    // The fused and fused32 tables exist only when the build defines KL24_FUSED_KERNELS, because
    // they come from the separately compiled kernel files.
    constexpr bool fusedKernels = true;
#else
    constexpr bool fusedKernels = false;
#endif

    // canRun rejects the fused sets when they are not built, so the baseline fallbacks here only
    // keep every branch returning a valid table.
    const Table& tableOf (DriveStage::InstructionSet set) noexcept
    {
        switch (set)
        {
            case DriveStage::InstructionSet::wide:
                return wide;
            case DriveStage::InstructionSet::fused:
                if constexpr (fusedKernels)
                    return fused;
                else
                    return baseline;
            case DriveStage::InstructionSet::fused32:
                if constexpr (fusedKernels)
                    return fused32;
                else
                    return baseline;
            case DriveStage::InstructionSet::baseline:
                break;
        }
        return baseline;
    }
} // namespace

// On x86-64 with GCC this tests the processor's feature bits at run time. fused32 needs everything
// fused needs plus AVX-512F and AVX-512VL. On other targets only baseline can run.
bool DriveStage::canRun (InstructionSet set) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    switch (set)
    {
        case InstructionSet::baseline:
            return true;
        case InstructionSet::wide:
            return wideKernels && __builtin_cpu_supports ("avx2");
        case InstructionSet::fused:
            return fusedKernels && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case InstructionSet::fused32:
            return canRun (InstructionSet::fused) && __builtin_cpu_supports ("avx512f")
                   && __builtin_cpu_supports ("avx512vl");
    }
    // Reached only for a value outside the enum's four cases.
    return false;
#else
    return set == InstructionSet::baseline;
#endif
}

DriveStage::InstructionSet DriveStage::bestInstructionSet() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    // A stage may be made by another static initialiser, before the processor has been examined.
    __builtin_cpu_init();
#endif
    // Tries the sets from best to worst. Baseline can always run, so it is the final answer.
    for (const auto set : { InstructionSet::fused32, InstructionSet::fused, InstructionSet::wide })
        if (canRun (set))
            return set;
    return InstructionSet::baseline;
}

const char* DriveStage::nameOf (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::wide:
            return "wide";
        case InstructionSet::fused:
            return "fused";
        case InstructionSet::fused32:
            return "fused32";
        case InstructionSet::baseline:
            break;
    }
    return "baseline";
}

// Names match exactly and case-sensitively. A known name this machine cannot run falls back to the
// best set, not to baseline: "fused" on a processor with AVX2 but no FMA gives wide.
DriveStage::InstructionSet DriveStage::instructionSetFor (const char* requested) noexcept
{
    if (requested != nullptr)
        for (const auto set : { InstructionSet::baseline, InstructionSet::wide, InstructionSet::fused, InstructionSet::fused32 })
            if (std::strcmp (requested, nameOf (set)) == 0 && canRun (set))
                return set;
    return bestInstructionSet();
}

DriveStage::InstructionSet DriveStage::startingInstructionSet() noexcept
{
    // Lets a benchmark measure the kernels of a processor class below the one it runs on.
    static const InstructionSet starting = instructionSetFor (std::getenv ("KL24_KERNELS"));
    // The function-local static is initialised once, thread-safely, so the environment is read
    // only on the first call.
    return starting;
}

// The choice affects only this stage, and it takes effect on its next run call.
bool DriveStage::useInstructionSet (InstructionSet set) noexcept
{
    if (! canRun (set))
        return false;
    instructionSet = set;
    return true;
}

// Builds a 129-tap windowed-sinc lowpass centred on tap 64, with a Blackman window. The second
// parameter is unused.
void DriveStage::prepare (double sampleRate, int)
{
    constexpr double pi = std::numbers::pi;
    double sum = 0.0;
    for (int i = 0; i < numTaps; ++i)
    {
        const int n = i - 64;
        // At n = 0 it uses the limit of sin(0.225 pi n) / (pi n), which is 0.225, so the centre
        // tap stays continuous with its neighbours.
        const double sinc = n == 0 ? 0.225 : std::sin (0.225 * pi * n) / (pi * n);
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * i / 128.0) + 0.08 * std::cos (4.0 * pi * i / 128.0);
        taps[static_cast<std::size_t> (i)] = sinc * window;
        sum += sinc * window;
    }
    // Dividing by the sum makes the taps add to exactly 1, so a constant signal passes with unit
    // gain.
    for (auto& t : taps)
        t /= sum;

    // t_p[k] = 4 x tap p + 4 k; phase 3's taps are phase 1's in reverse order.
    const auto phaseTap = [this] (std::size_t p, std::size_t k) { return 4.0 * taps[p + oversampling * k]; };
    for (std::size_t k = 0; k < interpolationTaps.size(); ++k)
    {
        // For k = 0, first is 4 x taps[1] and last is 4 x taps[125], the outer pair of phase 1's
        // fold. s takes half their sum and d half their difference.
        const double first = phaseTap (1, k);
        const double last = phaseTap (1, 31 - k);
        interpolationColumns[k] = { phaseTap (0, k), (first + last) / 2.0, phaseTap (2, k), (first - last) / 2.0 };
        // fill repeats each factor across four lanes, so the kernels can load it as one vector.
        for (std::size_t r = 0; r < interpolationTaps[k].size(); ++r)
            interpolationTaps[k][r].fill (interpolationColumns[k][r]);
    }
    // Index 16 of phase 0 is tap 64, the centre tap, scaled by the interpolation gain.
    // decimationCentre uses the same tap unscaled.
    interpolationCentre.fill (phaseTap (0, foldedLength));
    decimationCentre.fill (taps[numTaps / 2]);

    // A one-pole coefficient at the oversampled rate 4 x sampleRate. At 48000 Hz, 4 x 48000 x
    // 0.0318… is about 6112, so the coefficient is exp(-1/6112), about 0.999836.
    dcCoefficient = std::exp (-1.0 / (4.0 * sampleRate * 0.03183098861837907));
    // powers[i] is dcCoefficient to the power i, for i = 0 to 4.
    double powers[oversampling + 1] = { 1.0 };
    for (int i = 1; i <= oversampling; ++i)
        powers[i] = powers[i - 1] * dcCoefficient;
    // This unrolls state = c x state + (1 - c) x v over four phases. For example, after phase 1
    // the state is c² x the old state + (1 - c) c x v0 + (1 - c) x v1. That is why dcInputs[q][p]
    // is 0 when q > p.
    for (std::size_t p = 0; p < oversampling; ++p)
    {
        dcPowers[p].fill (powers[p + 1]);
        for (std::size_t q = 0; q < oversampling; ++q)
            dcInputs[q][p].fill (q <= p ? (1.0 - dcCoefficient) * powers[p - q] : 0.0);
    }

    constexpr double sinePeak = 0.35481338923357547; // -9 dBFS
    compensation[0] = 1.0;
    // For each drive a = i / 100 the curve gain is 12 a^1.5 dB: a = 0.25 gives 1.5 dB and a = 1
    // gives 12 dB, about 3.98. Each entry is the ratio of input to output RMS of a -9 dBFS sine
    // over 256 midpoint samples. Entry 0 is 1 because the curve is the identity at amount 0.
    for (int i = 1; i <= 100; ++i)
    {
        const double a = i / 100.0;
        const double gain = std::pow (10.0, 12.0 * a * std::sqrt (a) / 20.0);
        double inPower = 0.0, outPower = 0.0;
        for (int j = 0; j < 256; ++j)
        {
            const double s = sinePeak * std::sin (2.0 * pi * (j + 0.5) / 256.0);
            const double y = symmetricCurve (s, gain, a);
            inPower += s * s;
            outPower += y * y;
        }
        compensation[static_cast<std::size_t> (i)] = std::sqrt (inPower / outPower);
    }

    reset();
}

void DriveStage::reset() noexcept
{
    // Each channel is replaced by a default Channel: empty window and timeline, end at 32, both
    // flags clear, and a fresh dry line.
    for (auto& c : channels)
        c = Channel {};
}

// For drive 0.257, q = 25.7 and n = 25, so the result is compensation[25] + 0.7 x
// (compensation[26] - compensation[25]). For drive 1 or more, n = 100, which would read past the
// table, so entry 100 is returned directly.
double DriveStage::interpolateCompensation (double drive) const noexcept
{
    const double q = std::clamp (drive, 0.0, 1.0) * 100.0;
    const int n = static_cast<int> (q);
    if (n > 99)
        return compensation[100];
    const auto i = static_cast<std::size_t> (n);
    return compensation[i] + (compensation[i + 1] - compensation[i]) * (q - n);
}

// Inline: it runs for every sample a channel takes one at a time, and slides the window only now and then.
inline void DriveStage::makeRoom (Channel& channel, int count) noexcept
{
    // Slides once the window lacks space for count new inputs plus widestGroup more.
    if (channel.end + count + widestGroup > windowLength)
        slideWindow (channel);
}

// Moves the newest 32 inputs to the front, together with their 4 x 32 timeline values. With end =
// 150, inputs 118 to 149 move to 0 to 31. The timeline copy is skipped while it is marked cleared,
// because it will be zero-filled before use.
void DriveStage::slideWindow (Channel& channel) noexcept
{
    const auto kept = static_cast<std::size_t> (historyLength) * sizeof (double);
    std::memmove (channel.input.data(), channel.input.data() + channel.end - historyLength, kept);
    if (! channel.timelineCleared)
        std::memmove (channel.timeline.data(), channel.timeline.data() + oversampling * (channel.end - historyLength),
                      oversampling * kept);
    channel.end = historyLength;
}

// While quiet, nothing was written to the window. Its 32-sample history is rebuilt from the dry
// line oldest first, starting at position. The mask relies on the dry line's size being a power of
// two.
void DriveStage::catchUp (Channel& channel) noexcept
{
    static_assert (latency == historyLength, "the dry line holds the window's history");
    if (! channel.inputBehind)
        return;
    const auto& dry = channel.dry;
    for (std::size_t j = 0; j < static_cast<std::size_t> (historyLength); ++j)
        channel.input[j] = dry.values[(static_cast<std::size_t> (dry.position) + j) & (dry.size - 1)];
    channel.end = historyLength;
    channel.inputBehind = false;
}

bool DriveStage::isQuiet (const Channel& channel, double drive) noexcept
{
    // !(drive > 0.0) also counts a NaN drive as off. The DC state must be exactly zero, not just
    // small.
    return ! (drive > 0.0) && channel.silenceCount > silenceThreshold && isExactly (channel.dcState, 0.0);
}

bool DriveStage::bothQuiet (double drive) const noexcept
{
    return isQuiet (channels[0], drive) && isQuiet (channels[1], drive);
}

bool DriveStage::isResting (int channelCount, double drive) const noexcept
{
    for (int c = 0; c < channelCount; ++c)
    {
        const auto& channel = channels[static_cast<std::size_t> (c)];
        // The dry line must also hold only +0.0 values; -0.0 or any other value makes the channel
        // not resting.
        if (! isQuiet (channel, drive) || ! allPositiveZero (channel.dry.values.data(), latency))
            return false;
    }
    return true;
}

// Sets both flags so that the next filtered sample rebuilds the window and zeroes the timeline.
// The deviation is exactly 0 while quiet.
double DriveStage::pushQuiet (Channel& channel, double x) noexcept
{
    channel.inputBehind = true;
    channel.timelineCleared = true;
    channel.lastClean = channel.dry.push (x);
    channel.lastDeviation = 0.0;
    return channel.lastClean;
}

void DriveStage::run (int channelCount, const int* channelIndex, const double* const* x, double* const* clean,
                      double* const* deviation, int count, double drive, double preGain, double warmth) noexcept
{
    // With one channel, both pointers name the same channel, so the kernels' two-entry arrays stay
    // valid.
    Channel* ch[2] = { &channels[static_cast<std::size_t> (channelIndex[0])],
                       &channels[static_cast<std::size_t> (channelIndex[channelCount - 1])] };

    // Quiet: no drive, every window all zeros (more than 128 zeros written) and no DC left. Then
    // each sample writes zeros over zeros and its deviation is exactly 0: only the input is kept.
    bool quiet = true;
    // Quiet is decided once for the whole call, from the states before its first sample.
    for (int c = 0; c < channelCount; ++c)
        quiet = quiet && isQuiet (*ch[c], drive);

    // A single quiet sample falls through to the chunk loop below, which writes a zero deviation
    // and pushes the dry line.
    if (count == 1 && ! quiet)
    {
        double in[2], out[2];
        for (int c = 0; c < channelCount; ++c)
        {
            auto& channel = *ch[c];
            catchUp (channel);
            makeRoom (channel, 1);
            // Zeroing comes after makeRoom, which skips copying the cleared timeline, so the
            // kernel reads zeros rather than stale values.
            if (channel.timelineCleared)
            {
                channel.timeline.fill (0.0);
                channel.timelineCleared = false;
            }
            in[c] = x[c][0];
        }
        tableOf (instructionSet).single[channelCount - 1] (*this, ch, in, out, drive, preGain, warmth);
        for (int c = 0; c < channelCount; ++c)
        {
            auto& channel = *ch[c];
            deviation[c][0] = out[c];
            clean[c][0] = channel.dry.push (x[c][0]);
            channel.lastClean = clean[c][0];
            channel.lastDeviation = out[c];
        }
        return;
    }

    const auto kernel = tableOf (instructionSet).chunk[channelCount - 1];
    for (int done = 0; done < count;)
    {
        // Runs of more than chunkLength samples are split, and makeRoom reserves space for each
        // piece.
        const int n = std::min (chunkLength, count - done);
        if (quiet)
        {
            // The inputs go to the dry line only, below.
            for (int c = 0; c < channelCount; ++c)
            {
                auto& channel = *ch[c];
                channel.inputBehind = true;
                channel.timelineCleared = true;
                std::fill_n (deviation[c] + done, static_cast<std::size_t> (n), 0.0);
            }
        }
        else
        {
            for (int c = 0; c < channelCount; ++c)
            {
                catchUp (*ch[c]);
                makeRoom (*ch[c], n);
            }
            for (int c = 0; c < channelCount; ++c)
                if (ch[c]->timelineCleared)
                {
                    ch[c]->timeline.fill (0.0);
                    ch[c]->timelineCleared = false;
                }
            const double* in[2] = { x[0] + done, x[channelCount - 1] + done };
            double* out[2] = { deviation[0] + done, deviation[channelCount - 1] + done };
            kernel (*this, ch, in, out, n, drive, preGain, warmth);
        }
        done += n;
    }
    // The dry line is pushed only after filtering. catchUp read the history from it first, so
    // pushing earlier would shift that history by the new samples.
    for (int c = 0; c < channelCount; ++c)
    {
        auto& channel = *ch[c];
        if (count == 1)
            clean[c][0] = channel.dry.push (x[c][0]);
        else
            channel.dry.pushRun (x[c], clean[c], count);
        if (count > 0)
        {
            channel.lastClean = clean[c][count - 1];
            channel.lastDeviation = deviation[c][count - 1];
        }
    }
}

double DriveStage::process (double x, int channel, double drive, double preGain, double warmth) noexcept
{
    auto& c = channels[static_cast<std::size_t> (channel)];
    // The quiet path skips run and its pointer setup, and gives the same result as run would.
    if (isQuiet (c, drive))
        return pushQuiet (c, x);
    double clean = 0.0, deviation = 0.0;
    const double* in[1] = { &x };
    double* cleanOut[1] = { &clean };
    double* deviationOut[1] = { &deviation };
    run (1, &channel, in, cleanOut, deviationOut, 1, drive, preGain, warmth);
    // The stage output is the 32-sample-delayed input plus the filtered deviation.
    return clean + deviation;
}

void DriveStage::processPair (const double (&x)[2], double (&out)[2], double drive, double preGain, double warmth) noexcept
{
    // Both channels must be quiet for the shortcut. If only one is, run filters both, so the pair
    // matches two process calls.
    if (isQuiet (channels[0], drive) && isQuiet (channels[1], drive))
    {
        out[0] = pushQuiet (channels[0], x[0]);
        out[1] = pushQuiet (channels[1], x[1]);
        return;
    }
    constexpr int both[2] = { 0, 1 };
    double clean[2], deviation[2];
    const double* in[2] = { &x[0], &x[1] };
    double* cleanOut[2] = { &clean[0], &clean[1] };
    double* deviationOut[2] = { &deviation[0], &deviation[1] };
    run (2, both, in, cleanOut, deviationOut, 1, drive, preGain, warmth);
    for (int l = 0; l < 2; ++l)
        out[l] = clean[l] + deviation[l];
}

void DriveStage::processPairs (const double* const (&x)[2], double* const (&clean)[2], double* const (&deviation)[2],
                               int count, double drive, double preGain, double warmth) noexcept
{
    constexpr int both[2] = { 0, 1 };
    // The caller's arrays go straight to run, which splits them into chunks and writes each
    // sample's clean value and deviation.
    run (2, both, x, clean, deviation, count, drive, preGain, warmth);
}
} // namespace tolvane::dynamics
