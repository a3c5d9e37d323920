// kl24-render: renders a generated test signal through the plug-in's processor and prints
// the input and output levels and the latency measured from an impulse.
#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
struct Levels
{
    double peak = 0.0;
    double sumSquares = 0.0;
    juce::int64 count = 0;

    void add (const juce::AudioBuffer<float>& buffer, int channels)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const double v = buffer.getSample (c, i);
                peak = std::max (peak, std::abs (v));
                sumSquares += v * v;
                ++count;
            }
    }

    static double db (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }
    double peakDb() const { return db (peak); }
    double rmsDb() const { return db (count > 0 ? std::sqrt (sumSquares / (double) count) : 0.0); }
};

// A short drum-and-bass-like loop: a decaying kick, a bass line and noise hats.
juce::AudioBuffer<float> makeSignal (double sampleRate, double seconds)
{
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> signal (2, length);
    juce::Random random (24);
    const double beat = 60.0 / 174.0 * sampleRate;
    for (int i = 0; i < length; ++i)
    {
        const double inBeat = std::fmod ((double) i, beat);
        const double t = inBeat / sampleRate;
        const double kick = 0.6 * std::exp (-t * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 90.0 * std::exp (-t * 40.0)) * t);
        const double bass = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * (double) i / sampleRate);
        const double hat = std::fmod ((double) i, beat / 2.0) < sampleRate * 0.02 ? 0.15 * (random.nextDouble() * 2.0 - 1.0) : 0.0;
        signal.setSample (0, i, (float) (kick + bass + hat));
        signal.setSample (1, i, (float) (kick + 0.9 * bass - hat));
    }
    return signal;
}

int measureLatency (KL24Processor& processor, double sampleRate)
{
    processor.prepareToPlay (sampleRate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 0.1f);
    buffer.setSample (1, 0, 0.1f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > 0.05f)
            return i;
    return -1;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    auto processor = std::make_unique<KL24Processor>();
    const int latency = measureLatency (*processor, sampleRate);

    auto* threshold = processor->parameters.getParameter ("threshold");
    threshold->setValueNotifyingHost (threshold->convertTo0to1 (-18.0f));
    processor->prepareToPlay (sampleRate, blockSize);

    const auto signal = makeSignal (sampleRate, 4.0);
    Levels in, out;
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, start, n);
        in.add (block, 2);
        processor->processBlock (block, midi);
        out.add (block, 2);
    }

    std::printf ("input   peak %7.2f dBFS   rms %7.2f dBFS\n", in.peakDb(), in.rmsDb());
    std::printf ("output  peak %7.2f dBFS   rms %7.2f dBFS\n", out.peakDb(), out.rmsDb());
    std::printf ("latency reported %d samples, measured %d samples\n", processor->getLatencySamples(), latency);
    return latency == processor->getLatencySamples() ? 0 : 1;
}
