#include "dynamics/Compressor.h"

#include "dynamics/Exactly.h"
#include "dynamics/FastMath.h"
#include "dynamics/SampleSteps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tolvane::dynamics
{
using namespace sampleSteps;

// A block of silence at rest. In the steady loop every sample then reads +0.0, and with the
// signal states below all +0.0 every product and sum on the way to the output is +0.0 again: the
// key and its filters, the mean squares and the peak hold give a detector level of 0, the gains
// multiply +0.0, the colour stage delays +0.0 and adds no deviation, the air shelf, the dry and
// trimmed delays, the mix, the clip, the bypass and the key listening all give +0.0. The block
// already holds those zeros. What still moves is replayed here with the loops' own steps: the
// envelope and the adaptive average on their way to the target of a silent detector, the mean
// squares' decay, the reduction meter's delay and the telemetry's counters.
namespace
{
    bool isPositiveZero (double x) noexcept { return std::bit_cast<std::uint64_t> (x) == 0; }
} // namespace

template <typename Sample>
bool Compressor::isSilentAtRest (Sample* const* channels, int nch, int numSamples, const Sample* const* sidechain,
                                 int nsc) const noexcept
{
    using namespace smoothed;
    // The state first: it is what usually decides, and it is cheaper than reading the block.
    if (! externalKey[0].isAtRest() || ! externalKey[1].isAtRest())
        return false;
    if (! (derived.inputTrim > 0.0 && derived.sidechainGain > 0.0 && derived.output > 0.0 && derived.compensation > 0.0))
        return false;
    // Without an RMS share the mean squares reach nothing but themselves, and their decay is replayed.
    const bool meanSquaresHeard = ! isExactly (value (contourRms), 0.0);
    for (int c = 0; c < nch; ++c)
    {
        const auto& state = channelState[static_cast<std::size_t> (c)];
        if (! isPositiveZero (state.internalKey.s1) || ! isPositiveZero (state.internalKey.s2) || ! isPositiveZero (state.air.z1)
            || ! isPositiveZero (state.air.z2) || ! isExactly (state.detector.peakHold, 0.0)
            || (meanSquaresHeard && ! isPositiveZero (state.meanSquare)))
            return false;
        if (! allPositiveZero (state.dry.values.data(), latencySamples) || ! allPositiveZero (state.trimmed.values.data(), latencySamples))
            return false;
    }
    if (! driveStage.isResting (nch, value (drive)))
        return false;

    for (int c = 0; c < nch; ++c)
        if (! allPositiveZero (channels[c], numSamples))
            return false;
    for (int c = 0; c < nsc; ++c)
        if (! allPositiveZero (sidechain[c], numSamples))
            return false;
    return true;
}

void Compressor::processSilence (int nch, int numSamples, bool historyOn, bool scopeOn) noexcept
{
    using namespace smoothed;
    const auto settings = detectorSettings();
    // The gain computer's target for a silent detector: its level is the floor.
    const double target = detectorSteps::gainReduction (settings, 20.0 * levelFloorLog - settings.threshold);

    const double msCoefficient = rate.meanSquare;
    const double driveNow = value (drive), warmthNow = value (warmth), preGain = derived.preGain;
    const double A = value (active);
    static constexpr double zeros[steadyLength] {};

    for (int first = 0; first < numSamples; first += steadyLength)
    {
        // The steady loop's runs, so that the colour stage and the delays see the same lengths.
        const int count = std::min (numSamples - first, steadyLength);
        double envelopes[maxChannels][steadyLength];
        for (int c = 0; c < nch; ++c)
        {
            auto& state = channelState[static_cast<std::size_t> (c)];
            auto& detector = state.detector;
            // The first silent sample takes the peak hold to +0.0 and starts its hold again.
            detector.peakHold = 0.0;
            detector.holdCounter = settings.holdLength;

            if (! isPositiveZero (state.meanSquare))
            {
                double ms = state.meanSquare;
                for (int i = 0; i < count; ++i)
                    ms = floored (0.0 + (ms - 0.0) * msCoefficient, stateFloor);
                state.meanSquare = ms;
            }

            double average = detector.adaptiveAverage, envelope = detector.envelope;
            if (isExactly (envelope, 0.0) && isPositiveZero (target))
            {
                // The envelope at the target already: each step gives it +0.0 whatever its
                // coefficient, and only the adaptive average still decays.
                std::fill (envelopes[c], envelopes[c] + count, 0.0);
                envelope = 0.0;
                if (! isPositiveZero (average))
                    for (int i = 0; i < count; ++i)
                        average = floored (target + (average - target) * settings.adaptiveCoefficient, stateFloor);
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    detectorSteps::followEnvelope (settings, target, average, envelope);
                    envelopes[c][i] = envelope;
                }
            }
            detector.adaptiveAverage = average;
            detector.envelope = envelope;
            state.dry.position = 0;
            state.trimmed.position = 0;
        }

        double clean[maxChannels][steadyLength], deviation[maxChannels][steadyLength];
        if (nch == 2)
            driveStage.processPairs ({ zeros, zeros }, { clean[0], clean[1] }, { deviation[0], deviation[1] }, count, driveNow,
                                     preGain, warmthNow);
        else
            for (int i = 0; i < count; ++i)
                driveStage.process (0.0, 0, driveNow, preGain, warmthNow);

        meterReductionRun (envelopes, nch, count, A, 0);
    }

    if (historyOn)
        history.addSilence (nch, numSamples);
    if (scopeOn)
        scope.feedSilence (numSamples);
}

template bool Compressor::isSilentAtRest<float> (float* const*, int, int, const float* const*, int) const noexcept;
template bool Compressor::isSilentAtRest<double> (double* const*, int, int, const double* const*, int) const noexcept;
} // namespace tolvane::dynamics
