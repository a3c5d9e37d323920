// What an open editor does while nothing changes: the host runs silent blocks, or a steady tone,
// and the display timer ticks at the host's idle pace. A still picture asks for no repaint.
#include "EditorFixture.h"
#include "render/BodyCache.h"

#include <cmath>

namespace kl24::test
{
namespace
{
    class Idle : public EditorTest
    {
    protected:
        static constexpr double sampleRate = 48000.0;
        static constexpr int hostBlock = 256;

        void SetUp() override
        {
            processor.prepareToPlay (sampleRate, hostBlock);
            EditorTest::SetUp();
        }

        /** Real time passes (the displays step by the clock): the blocks of that time, then a tick. */
        void tickAfter (int milliseconds, float amplitude)
        {
            juce::Thread::sleep (milliseconds);
            process (milliseconds, amplitude);
            editor->timerCallback();
        }

        /** The blocks of that much time, as the host's audio thread would have run them. */
        void process (int milliseconds, float amplitude)
        {
            for (owed += milliseconds * sampleRate / 1000.0; owed >= hostBlock; owed -= hostBlock)
            {
                juce::AudioBuffer<float> block (processor.getTotalNumInputChannels(), hostBlock);
                block.clear();
                for (int i = 0; i < hostBlock; ++i, ++sample)
                    for (int c = 0; c < 2; ++c)
                        block.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * (double) sample / sampleRate));
                juce::MidiBuffer midi;
                processor.processBlock (block, midi);
            }
        }

        /** Ticks for a while and collects every area the ticks asked to repaint. */
        juce::RectangleList<int> repaintsOver (int ticks, float amplitude)
        {
            juce::RectangleList<int> all;
            for (int i = 0; i < ticks; ++i)
            {
                tickAfter (i % 3 == 0 ? 10 : 20, amplitude);
                all.add (editor->lastTickRepaints());
            }
            return all;
        }

        /** Every knob body made: each one the worker adds repaints the knobs, so until the cache is
            complete the picture is not still. At full speed (the worker paces itself), and with
            messages dispatched, since an editor put on a window lets the worker go on from there;
            the cache must stay idle for half a second. */
        void waitForKnobBodies()
        {
            auto& bodies = **processor.knobBodyCache;
            bodies.setBackgroundShare (1.0);
            for (int waited = 0, idleFor = 0; idleFor < 5 && waited < 600; ++waited)
            {
                pumpMessages (100);
                idleFor = bodies.idle() ? idleFor + 1 : 0;
            }
            bodies.setBackgroundShare (std::nullopt);
            ASSERT_TRUE (bodies.idle());
            editor->timerCallback(); // the knobs' repaint for the last bodies
            editor->timerCallback();
        }

        double owed = 0.0;
        juce::int64 sample = 0;
    };

    TEST_F (Idle, SilenceRepaintsNothingOnAnyMainPage)
    {
        waitForKnobBodies();
        for (const int page : { 0, 1, 2, 3 })
        {
            editor->setPage (page);
            repaintsOver (60, 0.0f); // the needle and the meters come to rest
            const auto repaints = repaintsOver (60, 0.0f);
            EXPECT_TRUE (repaints.isEmpty()) << "page " << page << ": " << repaints.getBounds().toString();
        }
    }

    // On a window the editor's own clock ticks it: silence lets the clock rest (the window's frame
    // clock then sleeps), and sound wakes it within a resting tick or two.
    TEST_F (Idle, OnAWindowSilenceRestsTheDisplayTickAndSoundWakesIt)
    {
        // Shown first: the worker makes the bodies no paint asked for only while an editor shows.
        editor->addToDesktop (0);
        editor->setVisible (true);
        waitForKnobBodies();

        const auto runFor = [this] (int milliseconds, float amplitude, bool resting)
        {
            for (int waited = 0; waited < milliseconds; waited += 20)
            {
                process (20, amplitude);
                pumpMessages (20);
                if (editor->displayResting() == resting)
                    return true;
            }
            return false;
        };

        EXPECT_TRUE (runFor (6000, 0.0f, true)) << "silence rests the display tick";
        EXPECT_TRUE (runFor (1000, 0.5f, false)) << "sound wakes it";
        EXPECT_FALSE (runFor (500, 0.5f, true)) << "and it stays awake while the needle moves";
        editor->removeFromDesktop();
    }
} // namespace
} // namespace kl24::test
