// The processor driven from two threads at once, as a host and an open editor drive it: blocks and
// the host's automation on the audio thread (the VST3 wrapper applies automation there), edits,
// undo, A/B, presets, state and meter reads on the message thread. Run under ThreadSanitizer too.
#include "SessionFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
class Threads : public SessionFixture
{
protected:
    // Runs blocks of noise with random host automation until stopped; counts non-finite output.
    void startAudio()
    {
        ASSERT_TRUE (processor.setBusesLayout (layout()));
        processor.prepareToPlay (48000.0, 32);
        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 32);
            juce::MidiBuffer midi;
            juce::Random random (7);
            const auto& parameters = processor.getParameters();
            while (! stop.load())
            {
                auto* p = parameters[random.nextInt (parameters.size())];
                if (p != processor.getBypassParameter())
                    p->setValueNotifyingHost (random.nextFloat());
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, random.nextFloat() - 0.5f);
                processor.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            nonFinite.fetch_add (1);
                blocks.fetch_add (1);
            }
        });
        awaitBlock();
    }

    // Lets the audio thread run at least one more block, so the two threads really interleave.
    void awaitBlock()
    {
        const auto seen = blocks.load();
        const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
        while (blocks.load() == seen && juce::Time::getMillisecondCounter() < giveUp)
            std::this_thread::yield();
    }

    void stopAudio()
    {
        stop = true;
        audio.join();
        EXPECT_GT (blocks.load(), 0);
        EXPECT_EQ (nonFinite.load(), 0);
    }

    // What the editor's timer does with the meters.
    void readMeters()
    {
        for (auto& peak : processor.outputPeak)
            peak.exchange (0.0f);
        for (auto& peak : processor.inputPeak)
            peak.exchange (0.0f);
        processor.keyLevelDb.exchange (-240.0f);
        processor.vuSampleCount.exchange (0);
        processor.vuSumSquares.exchange (0.0);
        (void) processor.gainReductionDb.load();
        (void) processor.lastBlockMs.load();
    }

    static juce::AudioProcessor::BusesLayout layout()
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (juce::AudioChannelSet::stereo());
        l.inputBuses.add (juce::AudioChannelSet::stereo());
        l.outputBuses.add (juce::AudioChannelSet::stereo());
        return l;
    }

    std::thread audio;
    std::atomic<bool> stop { false };
    std::atomic<juce::int64> blocks { 0 };
    std::atomic<juce::int64> nonFinite { 0 };
};

TEST_F (Threads, EditorEditsUndoAndABWhileAutomatedAudioRuns)
{
    startAudio();
    const char* ids[] = { "threshold", "ratio", "drive", "mix", "output", "air" };
    for (int i = 0; i < 200; ++i)
    {
        const auto* id = ids[i % 6];
        auto& p = parameter (id);
        drag (id, p.convertFrom0to1 (static_cast<float> ((i * 37) % 100) / 100.0f));
        if (i % 7 == 3)
            processor.undoEdit();
        if (i % 11 == 5)
            processor.redoEdit();
        if (i % 13 == 0)
            processor.switchAB();
        processor.sidechainListen = (i % 17 == 0);
        readMeters();
        awaitBlock();
    }
    processor.sidechainListen = false;
    stopAudio();
}

TEST_F (Threads, StateAndPresetsWhileAutomatedAudioRuns)
{
    startAudio();
    juce::String error;
    const auto& presets = processor.factoryPresets();
    for (int i = 0; i < 100; ++i)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        if (i % 5 == 0 && ! presets.isEmpty())
            processor.loadPreset (presets[i % presets.size()], error, nullptr);
        readMeters();
        awaitBlock();
    }
    stopAudio();
}
} // namespace
