/*
 * Runs the compressor sample by sample while any parameter ramp is in flight, hands the rest of a
 * block to the steady-run path once ramps have ended, and skips a silent block met at rest. Each
 * sample flows from input trim through the key filters, mean-square and peak detectors, gain
 * computer and envelope, colour stage, air shelf, mix, output gain, safety clip and the active and
 * listen blends. setParameters only moves ramp targets, and updateDerived turns the ramps' current
 * values into linear gains.
 */
#include "dynamics/Compressor.h"

#include "dynamics/Exactly.h"
#include "dynamics/FastMath.h"
#include "dynamics/SafetyClip.h"
#include "dynamics/SampleSteps.h"

#include <algorithm>
#include <cmath>

namespace tolvane::dynamics
{
using namespace sampleSteps;

namespace
{
    // Pole of a one-pole smoother with the given time constant: 0.025 s at 48 kHz gives
    // exp(-1/1200) ≈ 0.99917, so each sample keeps that share of the old value.
    double oneMinusExpOver (double seconds, double fs) noexcept { return std::exp (-1.0 / (seconds * fs)); }
} // namespace

Compressor::Compressor()
{
    // These defaults match the member sampleRate of 48 kHz: 10 ms is 480 samples, which is what
    // prepare computes from the real rate.
    history.setFrameLength (480);
    rate.holdLength = 480;
    rate.holdRelease = oneMinusExpOver (0.002, sampleRate);
    rate.meanSquare = oneMinusExpOver (0.025, sampleRate);
    rate.adaptiveAverage = oneMinusExpOver (0.5, sampleRate);
    rate.releaseCap = oneMinusExpOver (6.0, sampleRate);
    // Forced, so every derived gain is computed once from the initial smoother values.
    updateDerived (true);
    levelFloorLog = levelFloor;
    fastmath::log10Block (&levelFloorLog, &levelFloorLog, 1);
}

Compressor::~Compressor() = default;

void Compressor::prepare (double newSampleRate, int numChannels, CompressorParameters parameters)
{
    // A non-finite rate falls back to 48 kHz before clamping; NaN gives 48000 and 4 MHz gives
    // 768000. Channels are clamped to 1 or 2.
    sampleRate = std::clamp (std::isfinite (newSampleRate) ? newSampleRate : 48000.0, 8000.0, 768000.0);
    numChannelsPrepared = std::clamp (numChannels, 1, maxChannels);

    const auto targets = smoothed::targets (parameters.sanitised(), sampleRate, false);
    for (int q = 0; q < smoothed::count; ++q)
    {
        auto& s = smoothers[static_cast<std::size_t> (q)];
        s.length = smoothed::rampLength (static_cast<smoothed::Index> (q), sampleRate);
        // This is a snap, not a ramp: after prepare every quantity starts at its target with no
        // ramp pending.
        s.snap (targets[static_cast<std::size_t> (q)]);
    }
    rampSamplesLeft = 0;
    lastSettings.known = false; // the targets depend on the sample rate

    const double fs = sampleRate;
    // The constructor's values assume 48 kHz; at 44.1 kHz the hold becomes lround(441) = 441
    // samples.
    rate.holdLength = static_cast<int> (std::lround (0.01 * fs));
    rate.holdRelease = oneMinusExpOver (0.002, fs);
    rate.meanSquare = oneMinusExpOver (0.025, fs);
    rate.adaptiveAverage = oneMinusExpOver (0.5, fs);
    rate.releaseCap = oneMinusExpOver (6.0, fs);
    history.setFrameLength (static_cast<int> (std::lround (0.01 * fs)));
    scope.prepare (fs);
    airShelf = AirShelf::forSampleRate (fs);
    driveStage.prepare (fs, numChannelsPrepared);
    // This runs after driveStage.prepare because the compensation gain reads the drive stage's
    // table.
    updateDerived (true);

    reset();
    history.restart (1); // with reset's step: two generations for a prepare
}

void Compressor::setParameters (CompressorParameters parameters, bool hostBypassed)
{
    // Hosts call this every block, nearly always with the settings of the block before: their
    // targets would be the same again, and setting a ramp's target again changes nothing.
    if (lastSettings.known && hostBypassed == lastSettings.hostBypassed && parameters.isSameAs (lastSettings.parameters))
        return;
    // The settings are stored before the targets are computed, so the next identical call returns
    // early.
    lastSettings = { parameters, hostBypassed, true };

    const auto targets = smoothed::targets (parameters.sanitised(), sampleRate, hostBypassed);
    for (std::size_t q = 0; q < targets.size(); ++q)
    {
        smoothers[q].setTarget (targets[q]);
        // rampSamplesLeft becomes the longest remaining ramp, so the per-sample path runs until
        // every ramp has ended.
        rampSamplesLeft = std::max (rampSamplesLeft, static_cast<int> (smoothers[q].remaining));
    }
}

void Compressor::reset()
{
    for (auto& ch : channelState)
    {
        ch.meanSquare = 0.0;
        ch.detector = {};
        ch.internalKey = {};
        ch.air = {};
        ch.inputPeak = 0.0;
        ch.dry.clear();
        ch.trimmed.clear();
    }
    for (auto& k : externalKey)
        k = {};
    reductionDelay.clear();
    driveStage.reset();
    gainReductionDb = 0.0;
    keyLevelDb = -240.0;
    history.restart (1);
    scope.restart();
}

double Compressor::getInputPeak (int channel) const noexcept
{
    // Channels beyond the prepared count report 0.
    if (channel < 0 || channel >= numChannelsPrepared)
        return 0.0;
    return channelState[static_cast<std::size_t> (channel)].inputPeak;
}

void Compressor::openTelemetry()
{
    // The flags go off first so that, from the next block on, the engine adds nothing while the
    // old frames and capture are drained; they go on again afterwards.
    history.setEnabled (false);
    scope.setEnabled (false);
    DriveFrame discarded[64];
    // Drains up to 64 frames per call until take returns 0.
    while (history.take (discarded) > 0)
    {
    }
    while (scope.discard())
    {
    }
    history.setEnabled (true);
    scope.setEnabled (true);
}

void Compressor::closeTelemetry() noexcept
{
    history.setEnabled (false);
    scope.setEnabled (false);
}

void Compressor::advanceSmoothers() noexcept
{
    for (auto& s : smoothers)
        s.next();
}

void Compressor::updateDerived (bool force) noexcept
{
    using namespace smoothed;
    // Each gain is recomputed only when a quantity it comes from has moved: during a ramp of one
    // setting the others' powers would give the same values again.
    auto moved = [force] (double& last, double now) {
        // force skips the exact-equality check, so every gain is recomputed even when the value
        // matches the stored one.
        if (! force && isExactly (last, now))
            return false;
        last = now;
        return true;
    };
    if (moved (derived.fromSidechainGain, value (sidechainGain)))
        derived.sidechainGain = decibelsToGain (derived.fromSidechainGain);
    if (moved (derived.fromInputTrim, value (inputTrim)))
        derived.inputTrim = decibelsToGain (derived.fromInputTrim);
    if (moved (derived.fromOutput, value (output)))
        derived.output = decibelsToGain (derived.fromOutput);

    const bool driveMoved = moved (derived.fromDrive, value (drive));
    const bool compMoved = moved (derived.fromDriveComp, value (driveComp));
    // The clamp limits only the curve's input; fromDrive keeps the raw smoothed value for the next
    // comparison.
    const double d = std::clamp (derived.fromDrive, 0.0, 1.0);
    if (driveMoved)
        derived.preGain = std::pow (10.0, 12.0 * d * std::sqrt (d) / 20.0);
    if (driveMoved || compMoved)
    {
        const double comp = derived.fromDriveComp;
        // comp moves the gain from unity toward the drive stage's table value at d; exactly 0
        // gives 1 without consulting the table.
        derived.compensation = isExactly (comp, 0.0) ? 1.0 : 1.0 + comp * (driveStage.interpolateCompensation (d) - 1.0);
    }
}

detectorSteps::Settings Compressor::detectorSettings() const noexcept
{
    using namespace smoothed;
    detectorSteps::Settings s;
    s.holdLength = rate.holdLength;
    s.holdRelease = rate.holdRelease;
    s.smoothPeak = value (smoothPeak);
    s.rmsShare = value (contourRms);
    s.threshold = value (smoothed::threshold);
    s.slope = value (slope);
    s.knee = value (knee);
    s.adaptiveCoefficient = rate.adaptiveAverage;
    // An external key scales adaptive release down: external 1 gives an amount of 0 whatever
    // adaptive is.
    s.adaptiveAmount = (1.0 - value (external)) * value (adaptive);
    s.attack = value (attack);
    s.release = value (release);
    s.releaseCap = rate.releaseCap;
    return s;
}

// Inlined into the sample loop: a call would spill every live floating-point register.
[[gnu::always_inline]] inline double Compressor::detect (DetectorState& s, const detectorSteps::Settings& settings, double pk,
                                                         double linkedMs, double& det) noexcept
{
    using namespace detectorSteps;
    det = followLevel (settings, pk, linkedMs, s.peakHold, s.holdCounter);
    // The level is raised to at least levelFloor before the log, then its dB value minus the
    // threshold feeds the gain computer.
    const double target = gainReduction (settings, 20.0 * s.levelMemo (std::max (det, levelFloor)) - settings.threshold);
    followEnvelope (settings, target, s.adaptiveAverage, s.envelope);
    // The gain is makeup minus envelope in dB, made linear: makeup 3 and envelope 9 give 10^(-0.3)
    // ≈ 0.50.
    return s.gainMemo ((value (smoothed::makeup) - s.envelope) / 20.0);
}

template <typename Sample>
void Compressor::process (Sample* const* channels, int numChannels, int numSamples,
                          const Sample* const* sidechain, int numSidechainChannels)
{
    // The public entry only forwards to the noexcept worker, which is instantiated below for float
    // and double.
    processBlock (channels, numChannels, numSamples, sidechain, numSidechainChannels);
}

template <typename Sample>
void Compressor::processBlock (Sample* const* channels, int numChannels, int numSamples,
                               const Sample* const* sidechain, int numSidechainChannels) noexcept
{
    using namespace smoothed;
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const int nch = std::min (numChannels, numChannelsPrepared);
    // A null sidechain counts as zero sidechain channels, whatever count is passed.
    const int nsc = sidechain == nullptr ? 0 : std::clamp (numSidechainChannels, 0, maxChannels);

    const bool historyOn = history.beginBlock();
    const bool scopeOn = scope.beginBlock();
    const bool telemetryOn = historyOn || scopeOn;

    // Peaks are per block, so they restart before either path, the resting one included.
    for (auto& ch : channelState)
        ch.inputPeak = 0.0;
    double keyMaximum = 0.0, detectorMaximum = 0.0;

    // Silence after the music has died away: every sample would write +0.0 and the states that
    // still move (the envelope's release, the meters, the telemetry's counters) move without input.
    lastBlockResting = restingShortcutAllowed && rampSamplesLeft == 0
                       && isSilentAtRest (channels, nch, numSamples, sidechain, nsc);
    if (lastBlockResting)
    {
        // Both maxima are still 0 here, so the key and detector readouts are set from a level of
        // 0.
        processSilence (nch, numSamples, historyOn, scopeOn);
        keyLevelDb = gainToDecibels (keyMaximum);
        detectorLevelDb = gainToDecibels (detectorMaximum);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        if (rampSamplesLeft == 0)
        {
            // No ramp in flight: every smoothed value holds for the rest of the block (ramps begin
            // only between blocks).
            processSteadyRest (channels, nch, n, numSamples - n, sidechain, nsc, historyOn, scopeOn, keyMaximum, detectorMaximum);
            // Once the ramps end within a block, the steady path finishes the block and this loop
            // stops.
            break;
        }
        advanceSmoothers();
        updateDerived (false);
        // updateDerived runs after the smoothers step, so the derived gains match this sample's
        // values.
        --rampSamplesLeft;

        const double sg = derived.sidechainGain;
        const double E = value (external);
        const double S = value (slope12);
        const double g = value (highPassGain);
        const double linkAmount = value (link);

        // Input and internal key.
        double d[maxChannels] {}, t[maxChannels] {}, k[maxChannels] {};
        double Li = 0.0;
        for (int c = 0; c < nch; ++c)
        {
            auto& state = channelState[static_cast<std::size_t> (c)];
            d[c] = readSample (static_cast<double> (channels[c][n]));
            // The trimmed signal feeds the key, the peak meter and the wet path; d stays untrimmed
            // for the dry side of the active blend.
            t[c] = d[c] * derived.inputTrim;
            state.inputPeak = std::max (state.inputPeak, std::abs (t[c]));
            k[c] = state.internalKey.process (t[c], g, S);
            // Li is the loudest internal key across the channels, the fully linked level.
            Li = std::max (Li, std::abs (k[c]));
        }

        // External key, never trimmed; its filters run whether or not it is selected (a channel
        // without input whose filter has come to rest gives exactly 0).
        const double e0 = nsc >= 1 ? readSample (static_cast<double> (sidechain[0][n])) : 0.0;
        const double e1 = nsc >= 2 ? readSample (static_cast<double> (sidechain[1][n])) : 0.0;
        // When a key channel has no input and its filter is at rest, skipping the filter writes
        // the 0 it would give anyway.
        const double x[maxChannels] = { nsc < 1 && externalKey[0].isAtRest() ? 0.0 : externalKey[0].process (e0, g, S),
                                        nsc < 2 && externalKey[1].isAtRest() ? 0.0 : externalKey[1].process (e1, g, S) };
        const double Le = std::max (std::abs (x[0]), std::abs (x[1]));
        const double Lk = blend (Li, Le, E);

        // Mean-square detectors.
        double msMax = 0.0;
        for (int c = 0; c < nch; ++c)
        {
            auto& state = channelState[static_cast<std::size_t> (c)];
            const double level = blend (std::abs (k[c]), Le, E) * sg;
            const double p = level * level;
            // This is a one-pole mean square: starting from 0 with p = 1 and a pole of 0.99917, it
            // reaches about 0.00083 after one sample.
            state.meanSquare = p + (state.meanSquare - p) * rate.meanSquare;
            // Zeroing values under stateFloor lets the state settle to exactly 0 in silence.
            if (state.meanSquare < stateFloor)
                state.meanSquare = 0.0;
            msMax = std::max (msMax, state.meanSquare);
        }

        // Detector, gain computer and envelope.
        const auto settings = detectorSettings();
        double gains[maxChannels] {};
        double envelopeMaximum = 0.0;
        DetectorState firstBefore;
        double firstPeak = 0.0, firstMeanSquare = 0.0;
        for (int c = 0; c < nch; ++c)
        {
            auto& state = channelState[static_cast<std::size_t> (c)];
            const double ak = std::abs (k[c]);
            // An exact link of 1 takes Li directly, with no interpolation rounding; otherwise, for
            // example, ak 0.2, Li 0.6 and link 0.5 give 0.4.
            const double linked = isExactly (linkAmount, 1.0) ? Li : ak + (Li - ak) * linkAmount;
            const double pk = blend (linked, Le, E) * sg;
            const double linkedMs = isExactly (linkAmount, 1.0) ? msMax
                                                                : state.meanSquare + (msMax - state.meanSquare) * linkAmount;

            // A channel that starts from the first channel's state and sees the same detector input
            // ends where the first one ended: always so while the channels are linked.
            if (c == 1 && isExactly (pk, firstPeak) && isExactly (linkedMs, firstMeanSquare) && state.detector.sameAs (firstBefore))
            {
                state.detector.takeStateOf (channelState[0].detector);
                gains[1] = gains[0];
                continue;
            }
            firstBefore = state.detector;
            firstPeak = pk;
            firstMeanSquare = linkedMs;

            double det = 0.0;
            gains[c] = detect (state.detector, settings, pk, linkedMs, det);
            envelopeMaximum = std::max (envelopeMaximum, state.detector.envelope);
            detectorMaximum = std::max (detectorMaximum, det);
        }

        // Colour stage.
        double coloured[maxChannels] {};
        const double driveNow = value (drive), warmthNow = value (warmth);
        if (nch == 2)
        {
            const double in[2] = { gains[0] * t[0], gains[1] * t[1] };
            // Stereo takes the paired drive path; otherwise nch is 1 and only channel 0 is
            // coloured.
            driveStage.processPair (in, coloured, driveNow, derived.preGain, warmthNow);
        }
        else
        {
            coloured[0] = driveStage.process (gains[0] * t[0], 0, driveNow, derived.preGain, warmthNow);
        }

        // Output stages.
        const double A = value (active), M = value (mix), F = value (safety), L = value (listen);
        const double airAmount = value (air);
        for (int c = 0; c < nch; ++c)
        {
            auto& state = channelState[static_cast<std::size_t> (c)];
            const double y = coloured[c] * derived.compensation;
            const double yf = airShelf.process (y, state.air);
            // The shelf runs even at air 0, so its state stays current; exactly 0 passes y
            // untouched.
            const double ya = isExactly (airAmount, 0.0) ? y : y + (yf - y) * airAmount;

            if (telemetryOn)
            {
                const double clean = driveStage.getLastClean (c);
                // With unity compensation the stage's own deviation is used; otherwise the colour
                // is recomputed from the compensated signal.
                const double colour = isExactly (derived.compensation, 1.0) ? driveStage.getLastDeviation (c) : y - clean;
                const double cleanShown = clean * A;
                // The telemetry difference is the air and colour added on top of the clean signal,
                // scaled by the active and mix shares as heard.
                const double difference = ((ya - y) + colour) * A * M;
                if (historyOn)
                    history.add (cleanShown, difference);
                if (scopeOn && c == 0)
                    scope.feed (cleanShown, cleanShown + difference);
            }

            // Both dry paths pass through 32-sample delay lines, the engine's stated latency,
            // before they are mixed with the wet signal.
            const double dDry = state.dry.push (d[c]);
            const double dTrim = state.trimmed.push (t[c]);
            // Mix blends against the trimmed dry, so input trim stays in the mixed signal; the
            // active blend below uses the untrimmed dry instead.
            double m = isExactly (M, 1.0) ? ya : dTrim + (ya - dTrim) * M;
            m *= derived.output;
            if (! isExactly (F, 0.0))
                m = m + (safetyClip (m) - m) * F;

            // At A = 1 the interpolation would round; the wet signal must pass bit for bit.
            double out = isExactly (A, 1.0) ? m : isExactly (A, 0.0) ? dDry : dDry + (m - dDry) * A;

            if (! isExactly (L, 0.0))
            {
                // Each channel hears its own external key channel. With a single sidechain channel
                // both channels hear it, and with none the external share is 0.
                const double kx = c < nsc ? x[c] : nsc == 1 ? x[0] : 0.0;
                double kk = blend (k[c], kx, E) * sg;
                if (! isExactly (F, 0.0))
                    kk = kk + (safetyClip (kk) - kk) * F;
                // Listen 1 replaces the output with the key; values between 0 and 1 blend the key
                // in.
                out = isExactly (L, 1.0) ? kk : out + (kk - out) * L;
            }
            channels[c][n] = static_cast<Sample> (out);
        }

        if (historyOn)
            history.endSample();

        // The larger channel envelope goes through the same 32-sample delay, so the readout lines
        // up with the output.
        const double D = reductionDelay.push (envelopeMaximum);
        gainReductionDb = isExactly (A, 0.0)   ? 0.0
                          : isExactly (A, 1.0) ? D
                                               : -gainToDecibels (std::pow (10.0, -D / 20.0) * A + (1.0 - A));
        keyMaximum = std::max (keyMaximum, Lk * sg);
    }

    keyLevelDb = gainToDecibels (keyMaximum);
    detectorLevelDb = gainToDecibels (detectorMaximum);
}

// These explicit instantiations let the template bodies stay in this file.
template void Compressor::process<float> (float* const*, int, int, const float* const*, int);
template void Compressor::process<double> (double* const*, int, int, const double* const*, int);
} // namespace tolvane::dynamics
