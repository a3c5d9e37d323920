#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24
{
/** The editor's display tick, driven by its window's frame clock (so that the window's paints and
    the displays share one wake-up) and paced by time to at most 60 ticks a second whatever the
    display's rate. Without a window it does not tick. Message thread only. */
class DisplayClock
{
public:
    /** The most ticks in a second. */
    static constexpr double ticksPerSecond = 60.0;

    /** Which frames tick: every frame of a display at up to 60 Hz (with its jitter), 60 a second of
        a faster one. */
    class Pacer
    {
    public:
        /** Whether the frame at this time (seconds) ticks; if so, the next tick is scheduled. */
        bool frameTicks (double seconds) noexcept;

    private:
        double nextTick = -1.0e300;
    };

    /** Ticks while the component is on a window. */
    DisplayClock (juce::Component& owner, std::function<void()> tick);

private:
    std::function<void()> onTick;
    Pacer pacer;
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE (DisplayClock)
};
} // namespace kl24
