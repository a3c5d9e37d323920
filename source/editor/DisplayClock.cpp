#include "editor/DisplayClock.h"

namespace kl24
{
int DisplayClock::Pacer::frameTicks (double seconds) noexcept
{
    constexpr double period = 1.0 / ticksPerSecond;
    // A 60 Hz display's frames arrive a few milliseconds early or late: half a period of slack keeps
    // every one of them, while the schedule itself never runs faster than the period.
    constexpr double slack = 0.5 * period;
    if (seconds < nextTick - slack)
        return 0;
    // After a stall (a busy host, a hidden window) the schedule restarts from now instead of
    // catching up with a burst of ticks.
    nextTick = seconds - nextTick > period ? seconds + period : nextTick + period;
    // Longer after the last ticking frame than a 60 Hz display's jitter allows: the frames come at
    // half the tick rate or slower.
    const double sinceLast = seconds - lastFrame;
    lastFrame = seconds;
    return sinceLast > 1.6 * period ? 2 : 1;
}

DisplayClock::DisplayClock (juce::Component& o, std::function<bool()> tick) : owner (o), onTick (std::move (tick))
{
    wake();
    owner.addMouseListener (this, true);
}

DisplayClock::~DisplayClock()
{
    owner.removeMouseListener (this);
    stopTimer();
}

void DisplayClock::wake()
{
    stillTicks = 0;
    stopTimer();
    if (paused || frames.has_value())
        return;
    frames.emplace (&owner, [this] (double seconds)
                    {
                        for (int ticks = pacer.frameTicks (seconds); ticks > 0; --ticks)
                            counted (onTick());
                    });
}

void DisplayClock::pause (bool shouldPause)
{
    if (paused == shouldPause)
        return;
    paused = shouldPause;
    stopTimer();
    frames.reset();
    wake();
}

void DisplayClock::counted (bool changed)
{
    if (changed)
        wake(); // also calls off a rest that has not begun yet
    else if (++stillTicks >= stillTicksBeforeRest)
        rest();
}

void DisplayClock::rest()
{
    // The frame clock's callback is running: the attachment is dropped on the first resting tick.
    if (! paused && ! isTimerRunning())
        startTimerHz (restingTicksPerSecond);
}

void DisplayClock::timerCallback()
{
    frames.reset();
    // Off its window the clock goes back to the frame clock, which waits for the next window.
    if (owner.getPeer() == nullptr)
    {
        wake();
        return;
    }
    // Two ticks, so that every resting tick is a whole pass of an editor that steps its displays at
    // half rate.
    const bool first = onTick();
    const bool second = onTick();
    if (first || second)
        wake();
}
} // namespace kl24
