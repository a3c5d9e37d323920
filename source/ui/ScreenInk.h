#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24::panel
{
/** Finishes the LCD over everything already drawn on it: renders the screen's ink (`painter` and the
    component's children on the screen) offscreen, and from it draws the colour fringes, then the glass. */
void paintScreenInk (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter);

/** A part of the screen's content that never moves and is drawn first: the ink layer keeps it,
    rendered once for each key and pixel scale, and copies it in where it renders again. */
struct StillInk
{
    int key = 0;
    std::function<void (juce::Graphics&)> painter;
};

/** Paints the screen's content and finishes the LCD: `painter` and the children left to the screen are
    rendered once, into the kept ink layer, which is drawn, then its fringes, then the glass. With
    `still`, its kept pixels come first and `painter` draws over them. */
void paintScreenLayers (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter,
                        const StillInk* still = nullptr);

/** Leaves a child on the screen to `paintScreenLayers`: its parent no longer paints it directly. */
void leaveToScreen (juce::Component& child);

/** Marks a child on the screen as covering what lies under it: the ink beneath its bounds is wiped
    before it is drawn, so that it needs no opaque background (which would read as ink and get
    colour fringes along its edges). */
void coverOnScreen (juce::Component& child);
} // namespace kl24::panel
