#pragma once

#include "dynamics/DelayLine.h"

#include <array>
#include <cstdint>

namespace tolvane::dynamics
{
namespace driveKernels
{
    template <typename Arithmetic>
    struct Kernels;
}

/** Four-times oversampled saturation with symmetric and asymmetric curves.
    The output is the input delayed by 32 samples plus the band-limited saturation deviation. */
class DriveStage
{
public:
    static constexpr int numTaps = 129;
    static constexpr int inputLength = 33;  // base-rate inputs one interpolation reads
    static constexpr int oversampling = 4;
    static constexpr int latency = 32;

    /** The instruction sets the oversampling runs on: the baseline (SSE2), 256-bit registers
        (AVX2), 256-bit registers with fused multiply-add (AVX2 and FMA), and the same with 32
        registers (AVX-512F and VL too). The first two give the same bits, and so do the last two;
        the fused sets differ from the others by rounding only. */
    enum class InstructionSet
    {
        baseline,
        wide,
        fused,
        fused32
    };

    /** Whether this processor and build can run set. */
    static bool canRun (InstructionSet set) noexcept;
    /** The best set this processor and build can run. */
    static InstructionSet bestInstructionSet() noexcept;
    /** The set named requested ("baseline", "wide", "fused" or "fused32") when this processor and
        build can run it; otherwise, and for any other text or none, the best set. */
    static InstructionSet instructionSetFor (const char* requested) noexcept;
    /** The set every stage starts with: the one the environment variable KL24_KERNELS names, as
        instructionSetFor takes it, read once per process. */
    static InstructionSet startingInstructionSet() noexcept;
    /** The set's name as instructionSetFor reads it. */
    static const char* nameOf (InstructionSet set) noexcept;

    /** Runs on set from now on when the processor can (true); otherwise changes nothing (false). */
    bool useInstructionSet (InstructionSet set) noexcept;
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    /** Builds the filter, compensation table and DC coefficient for sampleRate and clears both channels. */
    void prepare (double sampleRate, int numChannels);

    /** Clears both channels' histories and states. */
    void reset() noexcept;

    /** One base-rate sample of one channel (0 or 1); drive and warmth are 0 to 1, preGain linear. */
    double process (double x, int channel, double drive, double preGain, double warmth) noexcept;

    /** Both channels at once; gives exactly what two calls of process would give. */
    void processPair (const double (&x)[2], double (&out)[2], double drive, double preGain, double warmth) noexcept;

    /** count samples of both channels; clean and deviation receive what getLastClean and
        getLastDeviation would give after each of count calls of processPair, and the results are
        the same bits as those calls give. */
    void processPairs (const double* const (&x)[2], double* const (&clean)[2], double* const (&deviation)[2], int count,
                       double drive, double preGain, double warmth) noexcept;

    /** processPairs while both channels are quiet at this drive (drive off, nothing but zeros in the
        filters' windows, no DC left): clean receives the delayed inputs, and the deviations, all
        exactly 0, are not written. Returns false, and does nothing, when a channel is not quiet. */
    bool passQuietPairs (const double* const (&x)[2], double* const (&clean)[2], int count, double drive) noexcept
    {
        if (drive > 0.0 || ! bothQuiet (drive))
            return false;
        // Inline, so that the steady loop's clone for wider registers copies with them.
        for (int c = 0; c < 2; ++c)
        {
            auto& channel = channels[static_cast<std::size_t> (c)];
            channel.inputBehind = true;
            channel.timelineCleared = true;
            channel.dry.pushRun (x[c], clean[c], count);
            if (count > 0)
            {
                channel.lastClean = clean[c][count - 1];
                channel.lastDeviation = 0.0;
            }
        }
        return true;
    }

    /** passQuietPairs for a run of count (at most 64) inputs gain[c][i] * signal[c][i] whose clean
        values are not wanted apart: out receives the stage's outputs, each clean value plus its
        deviation (+0.0), times outputGain. */
    bool passQuietPairsScaled (const double* const (&gain)[2], const double* const (&signal)[2], double* const (&out)[2],
                               int count, double drive, double outputGain) noexcept
    {
        if (drive > 0.0 || ! bothQuiet (drive))
            return false;
        for (int c = 0; c < 2; ++c)
        {
            auto& channel = channels[static_cast<std::size_t> (c)];
            auto& dry = channel.dry;
            channel.inputBehind = true;
            channel.timelineCleared = true;
            const double* const g = gain[c];
            const double* const x = signal[c];
            double* const y = out[c];
            constexpr int n = latency;
            if (dry.position == 0 && count == 2 * n)
            {
                // The dry line's usual run (DelayLine::pushRun), its outputs scaled on the way.
                for (int i = 0; i < n; ++i)
                    y[i] = (dry.values[static_cast<std::size_t> (i)] + 0.0) * outputGain;
                for (int i = 0; i < n; ++i)
                    y[n + i] = (g[i] * x[i] + 0.0) * outputGain;
                for (int i = 0; i < n; ++i)
                    dry.values[static_cast<std::size_t> (i)] = g[n + i] * x[n + i];
                channel.lastClean = g[n - 1] * x[n - 1];
            }
            else
            {
                double in[2 * n]; // the steady loop's runs are 64 samples at most
                for (int i = 0; i < count; ++i)
                    in[i] = g[i] * x[i];
                dry.pushRun (in, y, count);
                if (count > 0)
                    channel.lastClean = y[count - 1];
                for (int i = 0; i < count; ++i)
                    y[i] = (y[i] + 0.0) * outputGain;
            }
            channel.lastDeviation = 0.0;
        }
        return true;
    }

    /** True when channels 0 to channelCount - 1 are quiet at this drive (drive off, nothing but zeros
        in the filters' windows, no DC left) and their delayed inputs are all +0.0: then a run of
        +0.0 inputs gives +0.0 clean values and deviations. */
    bool isResting (int channelCount, double drive) const noexcept;

    /** Level compensation gain for the symmetric curve at drive amount / 100 (amount 0 to 100). */
    double getCompensation (int amount) const noexcept { return compensation[static_cast<std::size_t> (amount)]; }

    /** Compensation gain interpolated for a drive fraction 0 to 1. */
    double interpolateCompensation (double drive) const noexcept;

    /** The clean (32-sample delayed) input of the channel's last call. */
    double getLastClean (int channel) const noexcept { return channels[static_cast<std::size_t> (channel)].lastClean; }
    /** The filtered deviation of the channel's last call. */
    double getLastDeviation (int channel) const noexcept { return channels[static_cast<std::size_t> (channel)].lastDeviation; }

    /** Filter tap i (0 to 128). */
    double getTap (int i) const noexcept { return taps[static_cast<std::size_t> (i)]; }
    double getDcCoefficient() const noexcept { return dcCoefficient; }

private:
    template <typename Arithmetic>
    friend struct driveKernels::Kernels;

    // Each base-rate sample has one input and four oversampled values. A channel keeps them in
    // straight arrays, oldest first, so that the filters read every window with plain loads: the
    // newest input is at end - 1, at least 32 older ones before it. When an array is full its last
    // 32 samples move to the front.
    static constexpr int historyLength = 32;
    static constexpr int windowLength = 160;

    struct Channel
    {
        alignas (32) std::array<double, windowLength> input {};
        int end = historyLength;
        // The oversampled values in the order of time: phase p of sample i at 4 i + p.
        alignas (32) std::array<double, oversampling * windowLength> timeline {};
        // Set while quiet: the oversampled values are all zeros but not written; they are filled
        // in before the stage next filters.
        bool timelineCleared = false;
        // Set while quiet: the inputs are not written into the window either; the newest 32 are the
        // dry line's, copied in before the stage next filters (catchUp).
        bool inputBehind = false;
        int silenceCount = 0;
        double dcState = 0.0;
        double lastClean = 0.0;
        double lastDeviation = 0.0;
        DelayLine<latency> dry;
    };

    static void makeRoom (Channel& channel, int count) noexcept;
    static void slideWindow (Channel& channel) noexcept;
    static void catchUp (Channel& channel) noexcept;
    static bool isQuiet (const Channel& channel, double drive) noexcept;
    bool bothQuiet (double drive) const noexcept;
    static double pushQuiet (Channel& channel, double x) noexcept;
    void run (int channelCount, const int* channelIndex, const double* const* x, double* const* clean,
              double* const* deviation, int count, double drive, double preGain, double warmth) noexcept;

    alignas (32) std::array<double, numTaps> taps {};
    std::array<double, 101> compensation {};
    double dcCoefficient = 0.0;

    // The filters' and the DC tracker's constants, each repeated over four lanes for the kernels.
    // The interpolation uses the prototype's symmetry. With x_k the input k samples before the
    // newest and t_p[k] = 4 x tap p + 4 k of the prototype (4, the interpolation gain), phase p's
    // value is the sum over k of t_p[k] x_k, and
    //   phase 0 = sum over k < 16 of t_0[k] (x_k + x_32-k), plus t_0[16] x_16,
    //   phase 2 = sum over k < 16 of t_2[k] (x_k + x_31-k),
    //   phases 1 and 3 = s + d and s - d, with s the sum of (t_1[k] + t_1[31 - k]) / 2 (x_k + x_31-k)
    //   and d that of (t_1[k] - t_1[31 - k]) / 2 (x_k - x_31-k), k < 16:
    // 65 products instead of 129. interpolationTaps[k] holds those four factors of x's fold k, in
    // the order phase 0, s, phase 2, d; interpolationCentre is t_0[16]. The decimation folds too,
    // its taps j < 64 read four at a time from taps; decimationCentre is tap 64.
    static constexpr int foldedLength = 16;
    alignas (32) std::array<std::array<std::array<double, 4>, oversampling>, foldedLength> interpolationTaps {};
    alignas (32) std::array<double, 4> interpolationCentre {};
    alignas (32) std::array<double, 4> decimationCentre {};
    // interpolationColumns[k][r] = interpolationTaps[k][r][0]: the four factors side by side.
    alignas (32) std::array<std::array<double, 4>, foldedLength> interpolationColumns {};
    // The DC tracker four phases at a time: after phase p the state is dcPowers[p] x the state
    // before the sample plus the sum over q <= p of dcInputs[q][p] x the curve value of phase q.
    alignas (32) std::array<std::array<double, 4>, oversampling> dcPowers {};
    alignas (32) std::array<std::array<std::array<double, 4>, oversampling>, oversampling> dcInputs {};

    std::array<Channel, 2> channels {};
    InstructionSet instructionSet = startingInstructionSet();
};
} // namespace tolvane::dynamics
