#pragma once

#include "ParameterReader.h"
#include "Parameters.h"
#include "dynamics/Compressor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in's audio processor: parameters, engine, meters and session fields. */
class KL24Processor : public juce::AudioProcessor
{
public:
    KL24Processor();
    ~KL24Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    double getTailLengthSeconds() const override { return 0.5; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Reported to the host from construction on; the engine's delay is constant. */
    static constexpr int latencySamples = tolvane::dynamics::Compressor::latencySamples;

    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    kl24::ParameterReader reader;
    tolvane::dynamics::Compressor compressor;

    // Meters: written by the audio thread, taken by the editor with exchange.
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> keyLevelDb { -240.0f };
    std::atomic<float> detectorLevelDb { -240.0f };
    std::atomic<juce::uint32> lastBlockMs { 0 };
    std::atomic<juce::int32> blockMs { 0 };
    double sampleRate = 48000.0;
    std::atomic<double> vuSumSquares { 0.0 };
    std::atomic<juce::int64> vuSampleCount { 0 };
    std::array<std::atomic<float>, 2> inputPeak {};
    std::array<std::atomic<float>, 2> outputPeak {};
    std::atomic<bool> sidechainActive { false };
    std::atomic<bool> sidechainListen { false };

    // Session fields the editor reads and writes.
    std::atomic<juce::int32> editorPage { 0 };
    std::atomic<float> editorScale { 0.0f };
    std::atomic<bool> editorPageLocked { false };
    std::atomic<bool> colourShape { false };
    std::atomic<bool> processingBypassed { false };
    std::atomic<float> vuReference { -18.0f };

private:
    static BusesProperties busLayout();

    template <typename Sample>
    void runBlock (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi, bool hostBypassed);

    void clearMeters() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KL24Processor)
};
