// A host that drives the plug-in's UI from its own idle callbacks (the LV2 idle interface) is the
// only one dispatching messages: the timers are called from those callbacks, and the timer thread
// sleeps instead of waking twice for each timer message.
#include <juce_events/juce_events.h>

#include "../ThreadWakes.h"
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace juce::detail
{
void setTimersDrivenByHost (bool shouldBe);
void callTimersForHost();
} // namespace juce::detail

namespace kl24::test
{
namespace
{
    struct CountingTimer : juce::Timer
    {
        void timerCallback() override { ++calls; }
        int calls = 0;
    };

    /** The most any other thread of the process went to sleep over that long, while this one
        pumps the message loop (which naps between its polls). */
    long busiestOtherThreadWhilePumping (int milliseconds)
    {
        const auto self = std::to_string (::gettid());
        const auto before = voluntarySwitches();
        pumpMessages (milliseconds);
        long busiest = 0;
        for (const auto& [thread, count] : voluntarySwitches())
            if (const auto was = before.find (thread); was != before.end() && thread != self)
                busiest = std::max (busiest, count - was->second);
        return busiest;
    }

    TEST (HostDrivenTimers, RunOnlyFromTheHostsCallsAndTheTimerThreadSleeps)
    {
        CountingTimer timer;
        timer.startTimer (5);
        pumpMessages (100);
        EXPECT_GT (timer.calls, 5) << "the thread drives the timer until the host takes over";

        juce::detail::setTimersDrivenByHost (true);
        pumpMessages (20); // a message already on its way
        timer.calls = 0;
        // A 5 ms timer driven by the thread wakes it about 400 times in a second.
        EXPECT_LT (busiestOtherThreadWhilePumping (1000), 40);
        EXPECT_EQ (timer.calls, 0) << "no timer message while the host drives the timers";

        // The host's idle call runs the timers that are due, once each, however late it comes.
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        juce::detail::callTimersForHost();
        EXPECT_EQ (timer.calls, 1);
        juce::detail::callTimersForHost();
        EXPECT_EQ (timer.calls, 1) << "not due again yet";
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        juce::detail::callTimersForHost();
        EXPECT_EQ (timer.calls, 2);

        // A timer started while the host drives them waits for the host too.
        CountingTimer later;
        later.startTimer (5);
        pumpMessages (50);
        EXPECT_EQ (later.calls, 0);
        juce::detail::callTimersForHost();
        EXPECT_EQ (later.calls, 1);

        // When the host lets go, the thread takes over again.
        juce::detail::setTimersDrivenByHost (false);
        timer.calls = 0;
        pumpMessages (100);
        EXPECT_GT (timer.calls, 5);
        EXPECT_GT (later.calls, 5);
    }
} // namespace
} // namespace kl24::test
