#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::lighting
{
/** The highlight that fades in and out along the upper edge of the gain knob: 36 short arcs
    of the given radius between -1.15 and +1.15 radians (0 = up, clockwise). */
void upperLip (juce::Graphics& g, juce::Point<float> centre, float radius);
} // namespace kl24::lighting
