#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace kl24::meter::test
{
/** A processor at 48 kHz fed by real blocks, and a bare component standing in for the editor. */
class ProcessorFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 800; // 1/60 s

    KL24Processor processor;
    juce::Component editor;
    double phase = 0.0;

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void prepare() { processor.prepareToPlay (sampleRate, blockSize); }

    /** Processes one stereo block of samples from a generator (sample index within the block). */
    juce::AudioBuffer<float> processBlock (const std::function<float (int)>& sample, int numSamples = blockSize)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), numSamples);
        buffer.clear();
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
                buffer.setSample (c, i, sample (i));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Processes one block of a sine of the given amplitude and frequency, continuing its phase. */
    juce::AudioBuffer<float> processSine (float amplitude, double frequency = 600.0, int numSamples = blockSize)
    {
        const double start = phase;
        phase += numSamples * frequency / sampleRate;
        return processBlock ([=] (int i)
                             { return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * (start + i * frequency / sampleRate))); },
                             numSamples);
    }

    juce::AudioBuffer<float> processSilence (int numSamples = blockSize)
    {
        return processBlock ([] (int) { return 0.0f; }, numSamples);
    }

    /** Makes the meters look as if the host stopped calling the plug-in a second ago. */
    void makeStale() { processor.lastBlockMs.store (juce::Time::getMillisecondCounter() - 1000); }
};

/** Mean square of a processed stereo block as the meters count it: averaged over the channels. */
inline double meanSquare (const juce::AudioBuffer<float>& buffer, int channels = 2)
{
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += static_cast<double> (buffer.getSample (c, i)) * buffer.getSample (c, i);
    return sum / channels / buffer.getNumSamples();
}

/** The needle angle for a level relative to the reference, straight from the scale's definition:
    amplitudes 0.1 (-20 VU) to 10^(3/20) (+3 VU) spread linearly over -24..+24 degrees, a rest at the
    angle of -22 VU below that, end stops 0.03 rad past the scale. */
inline double expectedAngle (double relativeDb)
{
    const double halfSweep = 24.0 * juce::MathConstants<double>::pi / 180.0;
    const auto linear = [&] (double db)
    { return -halfSweep + (std::pow (10.0, db / 20.0) - 0.1) / (std::pow (10.0, 3.0 / 20.0) - 0.1) * 2.0 * halfSweep; };
    const double angle = relativeDb < -22.0 ? linear (-22.0) : linear (relativeDb);
    return std::clamp (angle, -(halfSweep + 0.03), halfSweep + 0.03);
}
} // namespace kl24::meter::test
