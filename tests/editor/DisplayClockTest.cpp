// The display tick rides on the window's frame clock: every frame of a display at up to 60 Hz
// ticks, a faster display ticks 60 times a second, and a stall never turns into a burst.
#include "editor/DisplayClock.h"

#include "EditorFixture.h"

#include <cmath>
#include <vector>

namespace kl24::test
{
namespace
{
    /** The frame times of a display at that rate over that long, each up to `jitter` seconds early
        or late (alternately, as a compositor's frames wobble). */
    std::vector<double> frames (double hz, double seconds, double jitter = 0.0)
    {
        std::vector<double> times;
        for (int i = 0; i < (int) std::lround (hz * seconds); ++i)
            times.push_back (i / hz + (i % 2 == 0 ? jitter : -jitter) + 1000.0);
        return times;
    }

    int ticksOf (const std::vector<double>& times, DisplayClock::Pacer& pacer)
    {
        int ticks = 0;
        for (const double t : times)
            ticks += pacer.frameTicks (t) ? 1 : 0;
        return ticks;
    }

    TEST (DisplayClock, TicksEveryFrameUpToSixtyHertzAndSixtyTimesASecondAbove)
    {
        struct Case
        {
            double hz, jitter;
        };
        for (const auto [hz, jitter] : { Case { 24.0, 0.0 }, Case { 30.0, 0.002 }, Case { 50.0, 0.0 }, Case { 59.94, 0.002 },
                                         Case { 60.0, 0.0035 }, Case { 75.0, 0.0 }, Case { 100.0, 0.0 }, Case { 120.0, 0.001 },
                                         Case { 144.0, 0.0 }, Case { 240.0, 0.0 } })
        {
            SCOPED_TRACE (juce::String (hz) + " Hz, jitter " + juce::String (jitter * 1000.0) + " ms");
            DisplayClock::Pacer pacer;
            const auto times = frames (hz, 10.0, jitter);
            const int ticks = ticksOf (times, pacer);
            if (hz <= 60.0)
                EXPECT_EQ (ticks, (int) times.size()) << "every frame ticks";
            else
                EXPECT_NEAR (ticks, 600, 2) << "60 ticks a second";
        }
    }

    TEST (DisplayClock, FramesAtHalfTheTickRateOrSlowerTickTwice)
    {
        // A host that calls the editor 30 times a second gives each call a whole pass (two ticks of
        // an editor that does its slower work every other tick); a 60 Hz display's jitter does not.
        struct Case
        {
            double hz, jitter;
            int ticksPerFrame;
        };
        for (const auto [hz, jitter, expected] : { Case { 15.0, 0.0, 2 }, Case { 24.0, 0.0, 2 }, Case { 30.0, 0.002, 2 },
                                                   Case { 40.0, 0.0, 1 }, Case { 59.94, 0.002, 1 }, Case { 60.0, 0.0035, 1 } })
        {
            SCOPED_TRACE (juce::String (hz) + " Hz, jitter " + juce::String (jitter * 1000.0) + " ms");
            DisplayClock::Pacer pacer;
            const auto times = frames (hz, 30.0, jitter);
            for (size_t i = 1; i < times.size(); ++i) // the first frame starts the schedule
                ASSERT_EQ (pacer.frameTicks (times[i]), i == 1 ? 2 : expected) << "frame " << i;
        }
    }

    TEST (DisplayClock, AStallRestartsTheScheduleWithoutABurst)
    {
        DisplayClock::Pacer pacer;
        for (const double t : frames (144.0, 1.0))
            pacer.frameTicks (t);

        // Half a second without frames, then a 144 Hz display again: the first 100 ms after it hold
        // the ticks of 100 ms (one more for the frame that ends the stall), not the missed thirty.
        int ticks = 0;
        for (int i = 0; i < 14; ++i)
            ticks += pacer.frameTicks (1001.5 + i / 144.0) ? 1 : 0;
        EXPECT_LE (ticks, 7);
        EXPECT_GE (ticks, 5);
    }

    TEST (DisplayClock, TicksOnlyWhileItsComponentIsOnAWindow)
    {
        juce::Component owner;
        owner.setBounds (60, 60, 200, 120);
        int ticks = 0;
        DisplayClock clock (owner, [&ticks]
                            {
                                ++ticks;
                                return true;
                            });
        pumpMessages (300);
        EXPECT_EQ (ticks, 0) << "no window, no frames";

        owner.addToDesktop (0);
        owner.setVisible (true);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pumpMessages (1000);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        // A loaded machine may deliver fewer frames; never more than 60 a second tick.
        EXPECT_GE (ticks, 10);
        EXPECT_LE (ticks, (int) std::ceil (seconds * DisplayClock::ticksPerSecond) + 1);

        owner.removeFromDesktop();
        const int atRemoval = ticks;
        pumpMessages (300);
        EXPECT_EQ (ticks, atRemoval);
    }

    /** Pumps messages until the clock's state is as asked or the time is up; whether it got there. */
    bool waitUntil (const DisplayClock& clock, bool resting, int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 20)
        {
            if (clock.isResting() == resting)
                return true;
            pumpMessages (20);
        }
        return clock.isResting() == resting;
    }

    // A still picture lets the frame clock sleep: the display tick rests on a slow timer of its own,
    // and a tick that changes the picture, or the pointer, brings the frame clock back.
    TEST (DisplayClock, RestsWhileThePictureIsStillAndWakesWhenItChanges)
    {
        juce::Component owner;
        owner.setBounds (60, 60, 200, 120);
        owner.addToDesktop (0);
        owner.setVisible (true);
        int ticks = 0;
        bool changing = false;
        DisplayClock clock (owner, [&]
                            {
                                ++ticks;
                                return changing;
                            });

        ASSERT_TRUE (waitUntil (clock, true, 5000)) << "a still picture rests the clock; ticks " << ticks;
        EXPECT_GE (ticks, DisplayClock::stillTicksBeforeRest);

        // Resting, it still ticks: twice per resting tick, about 15 resting ticks a second.
        const int atRest = ticks;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pumpMessages (600);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        EXPECT_GE (ticks - atRest, 2);
        EXPECT_LE (ticks - atRest, 2 * ((int) std::ceil (seconds * DisplayClock::restingTicksPerSecond) + 1));
        EXPECT_TRUE (clock.isResting());

        changing = true;
        EXPECT_TRUE (waitUntil (clock, false, 1000)) << "a tick that changes the picture wakes the clock";
        changing = false;
        ASSERT_TRUE (waitUntil (clock, true, 5000));

        clock.wake();
        EXPECT_FALSE (clock.isResting());
        const int woken = ticks;
        pumpMessages (300);
        EXPECT_GT (ticks, woken) << "awake, the frame clock ticks again";

        // Off its window a resting clock goes back to waiting for frames, and ticks no more.
        ASSERT_TRUE (waitUntil (clock, true, 5000));
        owner.removeFromDesktop();
        pumpMessages (300);
        EXPECT_FALSE (clock.isResting());
        const int offWindow = ticks;
        pumpMessages (300);
        EXPECT_EQ (ticks, offWindow);
    }
} // namespace
} // namespace kl24::test
