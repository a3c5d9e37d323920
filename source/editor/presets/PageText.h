#pragma once

#include "editor/EditorHooks.h"

namespace kl24::pagetext
{
/** Draws a page's title in the page-title style: utility face 12.5 in ink, left-aligned and
    vertically centred in the title row at the top of the screen's content area. */
void drawTitle (juce::Graphics& g, const EditorHooks& hooks, const juce::String& title);

/** Draws a screen text in a rectangle with the utility face at 1.15 times the given size,
    truncated with an ellipsis; skipped when the rectangle lies outside the clip region. */
void drawText (juce::Graphics& g, const EditorHooks& hooks, const juce::String& text, juce::Rectangle<float> area,
               float size, juce::Colour colour, juce::Justification justification);
} // namespace kl24::pagetext
