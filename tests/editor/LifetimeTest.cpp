// The editor's lifetime with audio running on a thread of its own, as a host runs it: the window is
// opened and closed many times, each time closed with a typed entry under way, a delayed message
// pending, a handle held and popup menus open or answered but not yet delivered; the menus' answers
// and the knob renderer's bodies arrive after the window has gone.
// It runs under AddressSanitizer and ThreadSanitizer too, where any use of the closed window shows.
#include "EditorFixture.h"

#include "render/BodyCache.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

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

/** The popup menu windows on the desktop, most recently opened last. */
std::vector<juce::Component*> menuWindows()
{
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            found.push_back (c);
    return found;
}

int openMenuWindows() { return static_cast<int> (menuWindows().size()); }

juce::Component* topMenuWindow()
{
    const auto found = menuWindows();
    return found.empty() ? nullptr : found.back();
}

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

TEST_F (EditorLifetime, ClosingWithEntryDragAndMenusUnderWayLeavesNothingBehind)
{
    // Held here, the knob bodies' cache outlives every window, so renders run on after each close.
    juce::SharedResourcePointer<knob::BodyCache> bodies;
    // At 100 % whatever size earlier tests left remembered: the host scales below then draw the
    // knobs at sizes of their own, within the screen, instead of all at the largest size that fits.
    processor.editorScaleValue.store (1.0f);
    startAudio();

    constexpr int windows = 50;
    constexpr std::array<float, 4> hostScales { 1.0f, 1.25f, 1.5f, 2.0f };
    int bodiesAfterClose = 0;
    const auto unsaved = KL24Processor::userPresetFolder().getChildFile ("Never saved.kl24preset");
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

        // Menus: the VU reference menu with an item chosen, its answer still on the way; the A/B
        // copy menu and the window size menu left open.
        editor->showVuReferenceMenu();
        auto* vuMenu = topMenuWindow();
        ASSERT_NE (vuMenu, nullptr);
        for (const int key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
            vuMenu->keyPressed (juce::KeyPress (key)); // the second reference, not the one in use
        editor->abButton.onCopy();
        editor->showWindowSizeMenu();
        ASSERT_EQ (openMenuWindows(), 3); // the chosen menu stays up until its answer is delivered
        // The save icon's menu answer as the menu holds it, to be given "Save over" after the close.
        auto lateSave = editor->saveMenuCompletion (unsaved);

        const auto generation = bodies->generation.load();
        editor.reset();

        // The chosen item arrives now; the open menus notice their editor has gone, and whatever
        // is left open is dismissed (answering 0) as a host closing its window would.
        pumpMessages (20);
        lateSave (1);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        EXPECT_EQ (openMenuWindows(), 0);
        EXPECT_EQ (gestures.begun.load(), gestures.ended.load());
        bodiesAfterClose += bodies->generation.load() != generation ? 1 : 0;
    }

    // The delayed messages and the last renders arrive with no window open.
    pumpMessages (1500);
    stopAudio();
    EXPECT_GT (blocks.load(), windows);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GT (bodiesAfterClose, 0);
    EXPECT_FALSE (unsaved.exists()) << "a menu answered after the close saved a preset";
}
} // namespace
} // namespace kl24::test
