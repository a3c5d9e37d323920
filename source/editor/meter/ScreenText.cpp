/*
 * Draws screen text in the utility face, or in a font source given at construction, and skips any
 * drawing whose rectangle lies outside the clip region.
 */
#include "editor/meter/ScreenText.h"

#include "editor/screen/Geometry.h"
#include "editor/screen/Palette.h"
#include "editor/screen/ScreenFont.h"

namespace kl24::meter
{
ScreenText::ScreenText() : ScreenText (&kl24::screen::utilityFont) {}

// An empty font source falls back to the utility face, so fontSource can always be called.
ScreenText::ScreenText (FontSource font) : fontSource (font ? std::move (font) : FontSource (&kl24::screen::utilityFont)) {}

bool ScreenText::visible (const juce::Graphics& g, juce::Rectangle<float> area)
{
    // Rounds the rectangle out to whole pixels and adds 2 on each side before testing it against
    // the clip.
    return g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (2));
}

void ScreenText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size,
                       juce::Colour colour, juce::Justification justification) const
{
    if (! visible (g, area))
        return;
    g.setFont (fontSource (size * 1.15f));
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}

void ScreenText::title (juce::Graphics& g, const juce::String& text) const
{
    const auto data = kl24::screen::data.toFloat();
    g.setFont (fontSource (12.5f));
    g.setColour (kl24::screen::ink);
    g.drawText (text, juce::Rectangle<float> (data.getX(), data.getY(), std::max (data.getWidth() - 24.0f, 0.0f), 14.0f),
                juce::Justification::centredLeft, true);
}
} // namespace kl24::meter
