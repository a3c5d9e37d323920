// The editor's lifetime with audio running on a thread of its own, as a host runs it: the window is
// opened and closed many times, each time closed with a typed entry under way, a delayed message
// pending and a handle held; the knob renderer delivers bodies after the window has gone.
// It runs under AddressSanitizer and ThreadSanitizer too, where any use of the closed window shows.
#include "EditorFixture.h"

#include "render/BodyCache.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace kl24::test
{
namespace
{
/** Counts the host gestures the processor reports (from the message thread). */
struct GestureCounter : juce::AudioProcessorListener
{
    std::atomic<int> begun { 0 }, ended { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
};

class EditorLifetime : public ::testing::Test
{
protected:
    KL24Processor processor;
    GestureCounter gestures;
    std::thread audio;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };

    void SetUp() override { processor.addListener (&gestures); }

    void TearDown() override
    {
        stopAudio();
        processor.removeListener (&gestures);
    }

    // Blocks of a sine with host automation of the knobs' parameters, paced loosely like a device.
    void startAudio()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (48000.0, 128);
        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 128);
            juce::MidiBuffer midi;
            juce::Random random (24);
            double phase = 0.0;
            const auto& parameters = processor.getParameters();
            while (! stop.load())
            {
                if (random.nextInt (4) == 0)
                {
                    auto* p = parameters[random.nextInt (parameters.size())];
                    if (p != processor.getBypassParameter())
                        p->setValueNotifyingHost (random.nextFloat());
                }
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto s = static_cast<float> (0.7 * std::sin (phase));
                    phase += juce::MathConstants<double>::twoPi * 110.0 / 48000.0;
                    for (int c = 0; c < buffer.getNumChannels(); ++c)
                        buffer.setSample (c, i, s);
                }
                processor.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            ++nonFinite;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }

    void stopAudio()
    {
        stop = true;
        if (audio.joinable())
            audio.join();
    }
};

TEST_F (EditorLifetime, ClosingWithEntryAndDragUnderWayLeavesNothingBehind)
{
    // Held here, the knob bodies' cache outlives every window, so renders run on after each close.
    juce::SharedResourcePointer<knob::BodyCache> bodies;
    startAudio();

    constexpr int windows = 50;
    constexpr std::array<float, 4> hostScales { 1.0f, 1.25f, 1.5f, 2.0f };
    int bodiesAfterClose = 0;
    for (int round = 0; round < windows; ++round)
    {
        SCOPED_TRACE ("window " + std::to_string (round));
        std::unique_ptr<KL24Editor> editor (static_cast<KL24Editor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setScaleFactor (hostScales[static_cast<size_t> (round) % hostScales.size()]);

        // A few display passes with the knobs drawn at this scale, while the audio runs.
        pumpMessages (15);
        editor->timerCallback();
        (void) editor->createComponentSnapshot (editor->getLocalBounds(), true, editor->getDesktopScaleFactor());

        // A typed entry: every other window also commits a rejected text first, leaving its
        // delayed invalid-entry message pending.
        editor->knobGesture (0);
        if (round % 2 == 1)
        {
            editor->openReadoutEntry();
            ASSERT_NE (editor->valueEntry.getCurrentTextEditor(), nullptr);
            editor->valueEntry.getCurrentTextEditor()->setText ("no number", juce::sendNotification);
            editor->valueEntry.hideEditor (false);
            editor->knobGesture (0);
        }
        editor->openReadoutEntry();
        auto* typing = editor->valueEntry.getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        typing->insertTextAtCaret ("-1");

        // A handle grabbed and moved, never released.
        auto& view = editor->dynamicsView;
        const auto grip = view.handlePosition (DynamicsView::threshold);
        view.mouseDown (mouseEvent (view, juce::ModifierKeys::leftButtonModifier, 1, grip));
        view.mouseDrag (mouseEvent (view, juce::ModifierKeys::leftButtonModifier, 1, grip + juce::Point<float> (4.0f, 0.0f)));
        ASSERT_EQ (view.draggedHandle(), DynamicsView::threshold);

        const auto generation = bodies->generation.load();
        editor.reset();

        pumpMessages (20);
        EXPECT_EQ (gestures.begun.load(), gestures.ended.load());
        bodiesAfterClose += bodies->generation.load() != generation ? 1 : 0;
    }

    // The delayed messages and the last renders arrive with no window open.
    pumpMessages (1500);
    stopAudio();
    EXPECT_GT (blocks.load(), windows);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GT (bodiesAfterClose, 0);
}
} // namespace
} // namespace kl24::test
