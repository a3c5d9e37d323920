/*
 * Draws page titles and clipped screen text in the font supplied by the editor hooks.
 */
#include "editor/presets/PageText.h"

#include "editor/screen/Geometry.h"
#include "editor/screen/Palette.h"

namespace kl24::pagetext
{
void drawTitle (juce::Graphics& g, const EditorHooks& hooks, const juce::String& title)
{
    const auto& data = screen::data;
    g.setFont (hooks.font (12.5f));
    g.setColour (screen::ink);
    // The title row is 14 pixels tall and 24 pixels narrower than the content area, and its width
    // never goes negative.
    g.drawText (title, juce::Rectangle<int> (data.getX(), data.getY(), juce::jmax (data.getWidth() - 24, 0), 14),
                juce::Justification::centredLeft, true);
}

void drawText (juce::Graphics& g, const EditorHooks& hooks, const juce::String& text, juce::Rectangle<float> area,
               float size, juce::Colour colour, juce::Justification justification)
{
    // Skips text whose rounded-out rectangle, plus 2 pixels on each side, misses the clip.
    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (2)))
        return;

    g.setFont (hooks.font (size * 1.15f));
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}
} // namespace kl24::pagetext
