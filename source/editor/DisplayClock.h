#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kl24
{
/** The editor's display tick, driven by its window's frame clock (so that the window's paints and
    the displays share one wake-up) and paced by time to at most 60 ticks a second whatever the
    display's rate. Without a window it does not tick.

    A picture that stays still for a second lets the clock rest: it leaves the frame clock (which can
    then sleep) and ticks 15 times a second on a timer of its own, until a tick changes the picture
    again or `wake` is called; the pointer at work over the component wakes it too. Message thread
    only. */
class DisplayClock : private juce::Timer,
                     private juce::MouseListener
{
public:
    /** The most ticks in a second. */
    static constexpr double ticksPerSecond = 60.0;

    /** Ticks a second while resting. */
    static constexpr int restingTicksPerSecond = 15;

    /** Ticks in a row that change nothing before the clock rests: one second's worth. */
    static constexpr int stillTicksBeforeRest = 60;

    /** Which frames tick: every frame of a display at up to 60 Hz (with its jitter), 60 a second of
        a faster one. A frame that comes a whole period late (a display or a host that calls at 40 Hz
        or less) ticks twice, so that each of its frames is a whole pass of an editor that steps its
        displays at half rate. */
    class Pacer
    {
    public:
        /** How many ticks the frame at this time (seconds) makes: 0, 1 or 2; the next is scheduled. */
        int frameTicks (double seconds) noexcept;

    private:
        double nextTick = -1.0e300;
        double lastFrame = -1.0e300;
    };

    /** Ticks while the component is on a window; the tick says whether it changed the picture. */
    DisplayClock (juce::Component& owner, std::function<bool()> tick);
    ~DisplayClock() override;

    /** Back to the frame clock at once, if resting. */
    void wake();

    /** Stops every tick, frame clock and resting timer alike, while paused (the window is hidden);
        resuming goes back to the frame clock. */
    void pause (bool shouldPause);

    /** Whether the clock rests. */
    bool isResting() const noexcept { return isTimerRunning(); }

    /** Whether the clock is paused. */
    bool isPaused() const noexcept { return paused; }

    /** Whether the clock follows the window's frame clock now. */
    bool onFrameClock() const noexcept { return frames.has_value(); }

private:
    void timerCallback() override;
    void mouseEnter (const juce::MouseEvent&) override { wake(); }
    void mouseExit (const juce::MouseEvent&) override { wake(); }
    void mouseMove (const juce::MouseEvent&) override { wake(); }
    void mouseDown (const juce::MouseEvent&) override { wake(); }
    void mouseDrag (const juce::MouseEvent&) override { wake(); }
    void mouseUp (const juce::MouseEvent&) override { wake(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wake(); }
    void counted (bool changed);
    void rest();

    juce::Component& owner;
    std::function<bool()> onTick;
    Pacer pacer;
    int stillTicks = 0;
    bool paused = false;
    std::optional<juce::VBlankAttachment> frames;

    JUCE_DECLARE_NON_COPYABLE (DisplayClock)
};
} // namespace kl24
