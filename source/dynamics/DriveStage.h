#pragma once

#include "dynamics/DelayLine.h"

#include <array>
#include <cstdint>

namespace tolvane::dynamics
{
struct DriveKernels;

/** Four-times oversampled saturation with symmetric and asymmetric curves.
    The output is the input delayed by 32 samples plus the band-limited saturation deviation. */
class DriveStage
{
public:
    static constexpr int numTaps = 129;
    static constexpr int inputLength = 33;  // base-rate inputs one interpolation reads
    static constexpr int oversampling = 4;
    static constexpr int latency = 32;

    /** Builds the filter, compensation table and DC coefficient for sampleRate and clears both channels. */
    void prepare (double sampleRate, int numChannels);

    /** Clears both channels' histories and states. */
    void reset() noexcept;

    /** One base-rate sample of one channel (0 or 1); drive and warmth are 0 to 1, preGain linear. */
    double process (double x, int channel, double drive, double preGain, double warmth) noexcept;

    /** Both channels at once; gives exactly what two calls of process would give. */
    void processPair (const double (&x)[2], double (&out)[2], double drive, double preGain, double warmth) noexcept;

    /** count samples of both channels; clean and deviation receive what getLastClean and
        getLastDeviation would give after each of count calls of processPair. */
    void processPairs (const double* const (&x)[2], double* const (&clean)[2], double* const (&deviation)[2], int count,
                       double drive, double preGain, double warmth) noexcept;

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
    friend struct DriveKernels;

    struct Channel
    {
        int inputPosition = 0;
        int oversampledPosition = 0;
        int silenceCount = 0;
        double dcState = 0.0;
        double lastClean = 0.0;
        double lastDeviation = 0.0;
        DelayLine<latency> dry;
    };

    template <typename V, typename Access>
    void run (Access access, double drive, double preGain, double warmth, V& deviationOut) noexcept;
    void alignChannels() noexcept;

    std::array<double, numTaps> taps {};
    // taps regrouped by phase, oldest input first: phaseTaps[p][i] multiplies the input i samples
    // after the oldest of the 33 read; 4 x the prototype, the interpolation gain
    std::array<std::array<double, inputLength>, oversampling> phaseTaps {};
    // The same taps repeated for both lanes, so the paired kernel loads them without shuffling.
    alignas (16) std::array<double, 2 * numTaps> tapPairs {};
    alignas (16) std::array<std::array<double, 2 * inputLength>, oversampling> phaseTapPairs {};
    // tapPairs newest first, as the decimation walks its window oldest first
    alignas (16) std::array<double, 2 * numTaps> reversedTapPairs {};
    std::array<double, 101> compensation {};
    double dcCoefficient = 0.0;

    // Histories of both channels side by side (left, right) and stored twice over, so that every
    // window is contiguous: value j of a ring lives at j and j + length.
    alignas (16) std::array<double, 2 * 2 * inputLength> inputHistory {};
    alignas (16) std::array<double, 2 * 2 * numTaps> oversampledHistory {};
    std::array<Channel, 2> channels {};
};
} // namespace tolvane::dynamics
