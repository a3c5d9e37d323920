#pragma once

#include <juce_graphics/juce_graphics.h>

// The LCD and control-bar drawing that the panel pieces compose. These forward to the screen's own
// drawing functions; until those are part of the build, plain stand-ins draw a simplified version.
namespace kl24::ui::screenDrawing
{
/** The LCD rectangle in editor coordinates. */
juce::Rectangle<int> area();

/** Glass reflections over the LCD, in editor coordinates. */
void glass (juce::Graphics& g);

/** Colour fringes of the rendered screen content, drawn into `area` around the optical centre. */
void aberration (juce::Graphics& g, const juce::Image& content, juce::Rectangle<float> area, juce::Point<float> centre);

/** One segment of the dark control bar. */
void barSegment (juce::Graphics& g, juce::Rectangle<float> area, bool roundLeft, bool roundRight, bool pressed);
} // namespace kl24::ui::screenDrawing
