#pragma once

#include "ui/BarPalette.h"

namespace tamsel::bar
{
/** One segment of the dark control bar: a raised face in its well, rounded only at the ends asked for. */
void drawBarSegment (juce::Graphics& g, juce::Rectangle<float> area, bool roundLeft, bool roundRight, bool pressed);
} // namespace tamsel::bar
