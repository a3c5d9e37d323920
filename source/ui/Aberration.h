#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::screen
{
/** The colour fringes of rendered screen content: red where a slightly magnified copy of its ink reaches
    beyond the ink, blue where a slightly shrunk copy does.

    The centre is in the content's pixel coordinates (pixel (x, y) has its centre at (x, y)). The returned
    image is a buffer that is reused, and overwritten, by the next call while the content size stays the same.
    Message thread only. */
const juce::Image& aberrationFringes (const juce::Image& content, juce::Point<float> centre);

/** Draws the fringes of the content stretched into the area, clipped to the LCD window.
    The centre is given in the same coordinates as the area. */
void drawAberration (juce::Graphics& g, const juce::Image& content, juce::Rectangle<float> area, juce::Point<float> centre);
} // namespace kl24::screen
