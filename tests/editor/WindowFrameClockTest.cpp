// A window's frame clock runs only while the window has something to paint or someone listening:
// an editor whose picture stands still must not wake the process a hundred times a second, and a
// window that has slept must still paint, and tick its listeners, as soon as something asks.
#include <juce_gui_basics/juce_gui_basics.h>

#include "../ThreadWakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <thread>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace kl24::test
{
namespace
{
    /** Runs the message loop as a host's idle loop does, sleeping until an event comes, for that long. */
    void sleepInMessageLoop (int milliseconds)
    {
        // The loop sleeps until an event: this message wakes it at the end if nothing else does.
        std::atomic<bool> done { false };
        std::thread alarm ([&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
            juce::MessageManager::callAsync ([&done] { done = true; });
        });
        while (! done)
            juce::detail::dispatchNextMessageOnSystemQueue (false);
        alarm.join();
    }

    /** The most any thread of the process woke in one second of the message loop sleeping between
        events. The quietest of up to three seconds counts, so that a loaded machine does not decide. */
    long quietestSecondsBusiestThread()
    {
        long quietest = std::numeric_limits<long>::max();
        for (int second = 0; second < 3 && quietest >= 50; ++second)
        {
            const auto before = voluntarySwitches();
            sleepInMessageLoop (1000);
            long busiest = 0;
            for (const auto& [thread, count] : voluntarySwitches())
                if (const auto was = before.find (thread); was != before.end())
                    busiest = std::max (busiest, count - was->second);
            quietest = std::min (quietest, busiest);
        }
        return quietest;
    }

    struct CountingWindow : juce::Component
    {
        CountingWindow()
        {
            setBounds (40, 40, 320, 200);
            addToDesktop (0);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            ++paints;
        }

        int paints = 0;
    };

    /** Dispatches messages until the condition holds or three seconds have passed: a window whose
        clock stays asleep never paints, and a loaded machine can take a second to get there. */
    template <typename Condition>
    bool within3s (Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return condition();
    }

    TEST (WindowFrameClock, AWindowWithNothingToPaintLetsTheProcessSleep)
    {
        CountingWindow window;
        ASSERT_TRUE (within3s ([&] { return window.paints > 0; })) << "the window's first paint";

        // A frame clock left running wakes the process several hundred times a second (its rate is
        // 100 Hz on a display that reports none, and each tick hops between threads); the timer
        // thread's own housekeeping is about ten.
        const auto wakes = quietestSecondsBusiestThread();
        EXPECT_LT (wakes, 50) << "a thread woke " << wakes << " times in a second with nothing to paint";
    }

    TEST (WindowFrameClock, ASleepingWindowPaintsAndTicksAsSoonAsAsked)
    {
        CountingWindow window;
        ASSERT_TRUE (within3s ([&] { return window.paints > 0; }));
        sleepInMessageLoop (300);

        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            const int before = window.paints;
            window.repaint (10, 10, 20, 20);
            EXPECT_TRUE (within3s ([&] { return window.paints > before; })) << "a repaint of a window that slept";
            sleepInMessageLoop (200);
        }

        // A listener attached to a sleeping window gets ticks; its window sleeps again once it goes.
        int ticks = 0;
        {
            juce::VBlankAttachment attachment (&window, [&ticks] { ++ticks; });
            EXPECT_TRUE (within3s ([&] { return ticks >= 5; })) << ticks << " ticks";
        }
        EXPECT_LT (quietestSecondsBusiestThread(), 50);
    }
} // namespace
} // namespace kl24::test
