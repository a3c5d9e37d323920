#pragma once

#include "dynamics/AirShelf.h"
#include "dynamics/CompressorParameters.h"
#include "dynamics/DelayLine.h"
#include "dynamics/DetectorSteps.h"
#include "dynamics/DriveFrame.h"
#include "dynamics/DriveHistory.h"
#include "dynamics/DriveStage.h"
#include "dynamics/Exactly.h"
#include "dynamics/FastMath.h"
#include "dynamics/HeldOutput.h"
#include "dynamics/InputRun.h"
#include "dynamics/LinearSmoother.h"
#include "dynamics/ScopeCapture.h"
#include "dynamics/ScopeTelemetry.h"
#include "dynamics/SidechainHighPass.h"
#include "dynamics/SmoothedQuantities.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace tolvane::dynamics
{
/** The stereo compressor with its colour stage, dry/wet mix, output stages and display telemetry.

    Audio side: prepare, setParameters, process and reset run on one thread, never concurrently.
    Telemetry consumer side (one consumer, any other thread, usually the message thread):
    openTelemetry / closeTelemetry, takeFrames, getLatestFrameIndex, takeCapture and the
    enable flags. The two sides share only atomics. */
class Compressor
{
public:
    /** Constant latency of the engine in samples at the base rate. */
    static constexpr int latencySamples = 32;
    /** Most main (and sidechain) channels the engine processes. */
    static constexpr int maxChannels = 2;
    /** Frames the history queue holds. */
    static constexpr int frameQueueLength = DriveHistory::capacity;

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

    /** Whether the last block was silence met at rest, which skips the sample loops (for inspection). */
    bool wasLastBlockResting() const noexcept { return lastBlockResting; }
    /** For tests: false makes every block take the sample loops, silence at rest too. */
    void allowRestingShortcut (bool allowed) noexcept { restingShortcutAllowed = allowed; }

    /** The colour stage, for inspection (filter, compensation table). */
    const DriveStage& getDriveStage() const noexcept { return driveStage; }

    // Telemetry consumer ---------------------------------------------------------------------------

    /** Starts a consumer: clears both flags, discards every queued frame and any waiting capture,
        then sets both flags. History and scope work runs from the next block on. */
    void openTelemetry();
    /** Ends the consumer: clears both flags; the engine stops all telemetry work at the next block. */
    void closeTelemetry() noexcept;

    /** Switches history frames on or off (taking effect at the next block). */
    void setHistoryEnabled (bool enabled) noexcept { history.setEnabled (enabled); }
    /** Switches scope captures on or off (taking effect at the next block). */
    void setScopeEnabled (bool enabled) noexcept { scope.setEnabled (enabled); }
    bool isHistoryEnabled() const noexcept { return history.isEnabled(); }
    bool isScopeEnabled() const noexcept { return scope.isEnabled(); }

    /** Moves queued history frames, oldest first, into destination (at most 512); returns how many. */
    int takeFrames (std::span<DriveFrame> destination) noexcept { return history.take (destination); }
    /** Index of the last frame the engine closed, whether it was queued or dropped. */
    std::int32_t getLatestFrameIndex() const noexcept { return history.getLatestFrameIndex(); }

    /** True while a scope capture waits. */
    bool isCaptureReady() const noexcept { return scope.isReady(); }
    /** Copies a waiting capture (whole vectors, length, triggered) into destination and releases it
        to the engine; false when none waits. Copying into a destination of 4096 samples allocates nothing. */
    bool takeCapture (ScopeCapture& destination) { return scope.take (destination); }

    // Audio-thread inspection of the telemetry timing.
    const DriveHistory& getHistory() const noexcept { return history; }
    const ScopeTelemetry& getScope() const noexcept { return scope; }

private:
    struct Derived
    {
        double sidechainGain = 1.0;
        double inputTrim = 1.0;
        double output = 1.0;
        double preGain = 1.0;
        double compensation = 1.0;
        // the smoothed values the gains above were computed from
        double fromSidechainGain = 0.0, fromInputTrim = 0.0, fromOutput = 0.0, fromDrive = 0.0, fromDriveComp = 0.0;
    };

    struct RateConstants
    {
        int holdLength = 480;
        double holdRelease = 0.0;
        double meanSquare = 0.0;
        double adaptiveAverage = 0.0;
        double releaseCap = 0.0;
    };

    // The detector's per-channel state after the mean square.
    struct DetectorState
    {
        double peakHold = 0.0;
        int holdCounter = 0;
        double adaptiveAverage = 0.0;
        double envelope = 0.0; // dB of gain reduction
        // Last argument and result of the two transcendental steps: a repeated argument gives the
        // same result without recomputing it.
        double lastLevel = std::numeric_limits<double>::quiet_NaN(), lastLevelLog = 0.0;
        double lastGainExponent = std::numeric_limits<double>::quiet_NaN(), lastGain = 1.0;

        bool sameAs (const DetectorState& o) const noexcept
        {
            return isExactly (peakHold, o.peakHold) && holdCounter == o.holdCounter
                   && isExactly (adaptiveAverage, o.adaptiveAverage) && isExactly (envelope, o.envelope);
        }
        /** Takes o's detector state; the memo stays (it gives the same values either way). */
        [[gnu::always_inline]] void takeStateOf (const DetectorState& o) noexcept
        {
            // Field by field, each its own 8-byte load: the fields were just written one by one, and a
            // wider load spanning two of those stores would wait for both to reach the cache.
            peakHold = o.peakHold;
            holdCounter = o.holdCounter;
            adaptiveAverage = o.adaptiveAverage;
            envelope = o.envelope;
        }
        double levelMemo (double level) noexcept
        {
            if (! isExactly (level, lastLevel))
            {
                lastLevel = level;
                lastLevelLog = fastmath::log10 (level);
            }
            return lastLevelLog;
        }
        double gainMemo (double exponent) noexcept
        {
            if (! isExactly (exponent, lastGainExponent))
            {
                lastGainExponent = exponent;
                lastGain = fastmath::exp10 (exponent);
            }
            return lastGain;
        }
    };

    struct ChannelState
    {
        double meanSquare = 0.0;
        DetectorState detector;
        SidechainHighPass internalKey;
        AirShelf::State air;
        double inputPeak = 0.0;
        DelayLine<latencySamples> dry;
        DelayLine<latencySamples> trimmed;
    };

    template <typename Sample>
    void processBlock (Sample* const* channels, int numChannels, int numSamples,
                       const Sample* const* sidechain, int numSidechainChannels) noexcept;
    /** The rest of a block, from sample first on, while no ramp is in flight: runs of up to
        steadyLength samples through processSteady. */
    template <typename Sample>
    void processSteadyRest (Sample* const* channels, int nch, int first, int length, const Sample* const* sidechain, int nsc,
                            bool historyOn, bool scopeOn, double& keyMaximum, double& detectorMaximum) noexcept;
    /** One run of count samples (at most steadyLength) from sample first, while no ramp is in flight.
        Its input stage is in run unless run is empty; when nextCount samples follow in the block, their
        input stage goes into ahead while this run is in its envelope. */
    template <typename Sample>
    void processSteady (Sample* const* channels, int nch, int first, int count, int nextCount, const Sample* const* sidechain,
                        int nsc, bool historyOn, bool scopeOn, double& keyMaximum, double& detectorMaximum,
                        HeldOutput<Sample>& held, InputRun& run, InputRun& ahead) noexcept;
    /** True when every sample of the block (and of the key) is +0.0 and the state is such that the
        sample loops would write +0.0 throughout: see processSilence. */
    template <typename Sample>
    bool isSilentAtRest (Sample* const* channels, int nch, int numSamples, const Sample* const* sidechain, int nsc) const noexcept;
    /** What the sample loops do to the state, the readouts and the telemetry over a block of silence
        met at rest, without running them; the block itself already holds the output. */
    void processSilence (int nch, int numSamples, bool historyOn, bool scopeOn) noexcept;
    /** Pushes a run's largest envelope through the meter's delay and sets the gain-reduction readout,
        with the share of the wet signal A; nextCount is the length of the run that follows at once in
        the same loop (0 if none), which replaces what the delay keeps when it is longer than the delay. */
    void meterReductionRun (const double (&envelopes)[maxChannels][sampleSteps::steadyLength], int nch, int count, double A,
                            int nextCount) noexcept;
    /** Runs the air shelf and the writes of the held samples from the given one on, and empties it. */
    template <typename Sample>
    void releaseHeld (HeldOutput<Sample>& held, int from) noexcept;
    void advanceSmoothers() noexcept;
    detectorSteps::Settings detectorSettings() const noexcept;
    double detect (DetectorState& state, const detectorSteps::Settings& settings, double peak, double linkedMeanSquare,
                   double& level) noexcept;
    void updateDerived (bool force) noexcept;
    double value (smoothed::Index q) const noexcept { return smoothers[static_cast<std::size_t> (q)].current; }

    double sampleRate = 48000.0;
    int numChannelsPrepared = 2;
    std::array<LinearSmoother, smoothed::count> smoothers {};
    int rampSamplesLeft = 0; // samples until every ramp in flight has ended
    Derived derived;
    RateConstants rate;
    AirShelf airShelf;
    DriveStage driveStage;

    std::array<ChannelState, maxChannels> channelState {};
    std::array<SidechainHighPass, maxChannels> externalKey {};
    DelayLine<latencySamples> reductionDelay;

    double gainReductionDb = 0.0;
    double keyLevelDb = -240.0;
    double detectorLevelDb = -240.0;

    DriveHistory history;
    ScopeTelemetry scope;
    struct Settings
    {
        CompressorParameters parameters;
        bool hostBypassed = false;
        bool known = false;
    } lastSettings; // as last given to setParameters
    double levelFloorLog = 0.0; // log10 of the detector's level floor, as the steady loop computes it
    bool restingShortcutAllowed = true;
    bool lastBlockResting = false;
};
} // namespace tolvane::dynamics
