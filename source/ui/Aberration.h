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

/** As above, but computes only the fringe pixels inside `region` and reads the content only within
    `fringeReach` of it; the fringe pixels outside the region are left as they were. */
const juce::Image& aberrationFringes (const juce::Image& content, juce::Point<float> centre, juce::Rectangle<int> region);

/** The farthest, in pixels, a fringe pixel of content of this size samples the ink away from itself. */
int fringeReach (int width, int height);

/** Draws the fringes of the content stretched into the area, clipped to the LCD window.
    The centre is given in the same coordinates as the area. Only the fringes under the context's clip are
    computed, so the content needs to be valid only within `fringeRegion` grown by `fringeReach`. */
void drawAberration (juce::Graphics& g, const juce::Image& content, juce::Rectangle<float> area, juce::Point<float> centre);

/** The content pixels whose fringes show inside `clip` (in the target's coordinates) when the content is
    stretched into the target: the clip mapped to content pixels with a margin for the image filtering. */
juce::Rectangle<int> fringeRegion (const juce::Image& content, juce::Rectangle<float> target, juce::Rectangle<int> clip);
} // namespace kl24::screen
