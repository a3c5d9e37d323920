#pragma once

#include "render/Style.h"

#include <juce_graphics/juce_graphics.h>

namespace kl24::knob::detail
{
/** Shades a body of the style into a square ARGB image of the given size, 3 x 3 supersampled,
    with the flutes turned by the phase angle. Returns an invalid image when the thread-pool job
    running the render is asked to stop. A fluted body copies the pixels that no phase changes
    from an earlier body of its size (the last two sizes are kept). */
juce::Image renderBody (Style style, int size, float phase);

/** The same body with every pixel shaded, sharing nothing with earlier bodies. */
juce::Image renderEveryPixel (Style style, int size, float phase);
} // namespace kl24::knob::detail
