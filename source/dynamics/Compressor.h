#pragma once

#include "dynamics/CompressorParameters.h"
#include "dynamics/DelayLine.h"
#include "dynamics/LinearSmoother.h"
#include "dynamics/SmoothedQuantities.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane::dynamics
{
/** The stereo compressor with its colour stage, dry/wet mix, output stages and display telemetry. */
class Compressor
{
public:
    /** Constant latency of the engine in samples at the base rate. */
    static constexpr int latencySamples = 32;
    /** Most main (and sidechain) channels the engine processes. */
    static constexpr int maxChannels = 2;

    /** Builds an unprepared engine that passes its input through with 32 samples of delay. */
    Compressor();
    ~Compressor();

    Compressor (const Compressor&) = delete;
    Compressor& operator= (const Compressor&) = delete;

    /** Fixes sample rate and channel count, snaps every ramp to parameters and clears all signal state. */
    void prepare (double sampleRate, int numChannels, CompressorParameters parameters);

    /** Sets new ramp targets; hostBypassed is the host running the plug-in through its bypassed path. */
    void setParameters (CompressorParameters parameters, bool hostBypassed);

    /** Processes the first min(numChannels, prepared channels) channels in place; sidechain may be null. */
    template <typename Sample>
    void process (Sample* const* channels, int numChannels, int numSamples,
                  const Sample* const* sidechain, int numSidechainChannels);

    /** Clears the signal state; settings, ramps in flight and per-rate constants stay. */
    void reset();

    /** Gain reduction heard at the output after the last processed sample, dB (>= 0). */
    double getGainReductionDb() const noexcept { return gainReductionDb; }
    /** Largest key level of the last block after sidechain gain, dB (>= -240). */
    double getKeyLevelDb() const noexcept { return keyLevelDb; }
    /** Largest detector level of the last block, dB (>= -240). */
    double getDetectorLevelDb() const noexcept { return detectorLevelDb; }
    /** Largest absolute trimmed input sample of the last block; 0 for a channel the engine does not process. */
    double getInputPeak (int channel) const noexcept;
    /** Number of channels the engine was prepared for (1 or 2). */
    int getNumChannels() const noexcept { return numChannelsPrepared; }
    /** Sample rate the engine was prepared for, after clamping. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** The ramp of a working quantity, for inspection. */
    const LinearSmoother& getSmoother (smoothed::Index quantity) const noexcept
    {
        return smoothers[static_cast<std::size_t> (quantity)];
    }

private:
    struct Derived
    {
        double sidechainGain = 1.0;
        double inputTrim = 1.0;
        double output = 1.0;
    };

    struct ChannelState
    {
        double inputPeak = 0.0;
        DelayLine<latencySamples> dry;
        DelayLine<latencySamples> trimmed;
    };

    template <typename Sample>
    void processBlock (Sample* const* channels, int numChannels, int numSamples,
                       const Sample* const* sidechain, int numSidechainChannels) noexcept;
    void advanceSmoothers() noexcept;
    void updateDerived() noexcept;

    double sampleRate = 48000.0;
    int numChannelsPrepared = 2;
    std::array<LinearSmoother, smoothed::count> smoothers {};
    Derived derived;
    std::array<ChannelState, maxChannels> channelState {};
    DelayLine<latencySamples> reductionDelay;

    double gainReductionDb = 0.0;
    double keyLevelDb = -240.0;
    double detectorLevelDb = -240.0;
};
} // namespace tolvane::dynamics
