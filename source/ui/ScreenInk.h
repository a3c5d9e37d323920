#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24::panel
{
/** Finishes the LCD over everything drawn on it: renders the screen's ink (the component's children
    on the screen and `painter`) offscreen, and from it draws the colour fringes, then the glass. */
void paintScreenInk (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter);
} // namespace kl24::panel
