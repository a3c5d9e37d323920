#include "editor/DisplayClock.h"

namespace kl24
{
bool DisplayClock::Pacer::frameTicks (double seconds) noexcept
{
    constexpr double period = 1.0 / ticksPerSecond;
    // A 60 Hz display's frames arrive a few milliseconds early or late: half a period of slack keeps
    // every one of them, while the schedule itself never runs faster than the period.
    constexpr double slack = 0.5 * period;
    if (seconds < nextTick - slack)
        return false;
    // After a stall (a busy host, a hidden window) the schedule restarts from now instead of
    // catching up with a burst of ticks.
    nextTick = seconds - nextTick > period ? seconds + period : nextTick + period;
    return true;
}

DisplayClock::DisplayClock (juce::Component& owner, std::function<void()> tick)
    : onTick (std::move (tick)),
      frames (&owner, [this] (double seconds)
              {
                  if (pacer.frameTicks (seconds))
                      onTick();
              })
{
}
} // namespace kl24
