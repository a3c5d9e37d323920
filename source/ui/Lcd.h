#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::screen
{
/** Draws the LCD's bezel and the lit window behind the screen content, in editor coordinates. */
void drawLcd (juce::Graphics& g);

/** Draws the glass over the screen content: sheen, slanted reflections, scan lines, vignette and rims. */
void drawGlass (juce::Graphics& g);
} // namespace kl24::screen
