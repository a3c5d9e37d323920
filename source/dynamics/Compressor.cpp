#include "dynamics/Compressor.h"
#include "dynamics/Exactly.h"

#include <algorithm>
#include <cmath>

namespace tolvane::dynamics
{
namespace
{
    constexpr double sampleLimit = 1000000.0;

    double readSample (double x) noexcept
    {
        return std::isfinite (x) ? std::clamp (x, -sampleLimit, sampleLimit) : 0.0;
    }

    double decibelsToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }
} // namespace

Compressor::Compressor()
{
    updateDerived();
}

Compressor::~Compressor() = default;

void Compressor::prepare (double newSampleRate, int numChannels, CompressorParameters parameters)
{
    sampleRate = std::clamp (std::isfinite (newSampleRate) ? newSampleRate : 48000.0, 8000.0, 768000.0);
    numChannelsPrepared = std::clamp (numChannels, 1, maxChannels);

    const auto targets = smoothed::targets (parameters.sanitised(), sampleRate, false);
    for (int q = 0; q < smoothed::count; ++q)
    {
        auto& s = smoothers[static_cast<size_t> (q)];
        s.length = smoothed::rampLength (static_cast<smoothed::Index> (q), sampleRate);
        s.snap (targets[static_cast<size_t> (q)]);
    }
    updateDerived();
    reset();
}

void Compressor::setParameters (CompressorParameters parameters, bool hostBypassed)
{
    const auto targets = smoothed::targets (parameters.sanitised(), sampleRate, hostBypassed);
    for (size_t q = 0; q < targets.size(); ++q)
        smoothers[q].setTarget (targets[q]);
}

void Compressor::reset()
{
    for (auto& ch : channelState)
    {
        ch.inputPeak = 0.0;
        ch.dry.clear();
        ch.trimmed.clear();
    }
    reductionDelay.clear();
    gainReductionDb = 0.0;
    keyLevelDb = -240.0;
}

double Compressor::getInputPeak (int channel) const noexcept
{
    if (channel < 0 || channel >= numChannelsPrepared)
        return 0.0;
    return channelState[static_cast<size_t> (channel)].inputPeak;
}

void Compressor::advanceSmoothers() noexcept
{
    for (auto& s : smoothers)
        s.next();
}

void Compressor::updateDerived() noexcept
{
    using namespace smoothed;
    derived.sidechainGain = decibelsToGain (smoothers[sidechainGain].current);
    derived.inputTrim = decibelsToGain (smoothers[inputTrim].current);
    derived.output = decibelsToGain (smoothers[output].current);
}

template <typename Sample>
void Compressor::process (Sample* const* channels, int numChannels, int numSamples,
                          const Sample* const* sidechain, int numSidechainChannels)
{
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
    const int nsc = sidechain == nullptr ? 0 : std::clamp (numSidechainChannels, 0, maxChannels);
    (void) nsc;

    for (auto& ch : channelState)
        ch.inputPeak = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        advanceSmoothers();
        updateDerived();
        const double A = smoothers[active].current;
        const double M = smoothers[mix].current;

        for (int c = 0; c < nch; ++c)
        {
            auto& state = channelState[static_cast<size_t> (c)];
            const double d = readSample (static_cast<double> (channels[c][n]));
            const double t = d * derived.inputTrim;
            state.inputPeak = std::max (state.inputPeak, std::abs (t));

            const double dDry = state.dry.push (d);
            const double dTrim = state.trimmed.push (t);
            const double ya = dTrim;
            double m = isExactly (M, 1.0) ? ya : dTrim + (ya - dTrim) * M;
            m *= derived.output;
            // At A = 1 the interpolation would round; the wet signal must pass bit for bit.
            const double o = isExactly (A, 1.0) ? m : isExactly (A, 0.0) ? dDry : dDry + (m - dDry) * A;
            channels[c][n] = static_cast<Sample> (o);
        }

        const double delayed = reductionDelay.push (0.0);
        gainReductionDb = isExactly (A, 0.0) ? 0.0 : delayed;
    }
}

template void Compressor::process<float> (float* const*, int, int, const float* const*, int);
template void Compressor::process<double> (double* const*, int, int, const double* const*, int);
} // namespace tolvane::dynamics
