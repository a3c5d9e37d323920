#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::screen
{
/** An invisible cover over the screen that catches the rest of a double-click after a page change. */
class ClickShield : public juce::Component
{
public:
    /** Owners give it the screen's bounds, let it intercept clicks (not for children) and keep it hidden. */
    explicit ClickShield (const juce::String& name = "Click shield");

    /** How long a raise lasts: the double-click interval plus a margin. */
    static int holdMilliseconds() noexcept;

    /** Shows the shield on top, without taking focus, and hides it again after holdMilliseconds(). */
    void raise();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickShield)
};
} // namespace kl24::screen
