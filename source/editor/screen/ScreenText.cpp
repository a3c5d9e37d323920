/*
 * Draws single lines, word-wrapped blocks and the page title, in a face from a font source at 1.15
 * times the requested size; each draw first tests the clip, then hands the face and text to the
 * layout cache's draw.
 */
#include "editor/screen/ScreenText.h"

#include "editor/screen/Ink.h"
#include "editor/screen/ScreenFont.h"
#include "ui/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

namespace kl24::screen
{
ScreenText::ScreenText() : ScreenText (&kl24::screen::utilityFont) {}

// An empty font source falls back to utilityFont, so fontSource can always be called.
ScreenText::ScreenText (FontSource font) : fontSource (font ? std::move (font) : FontSource (&kl24::screen::utilityFont)) {}

bool ScreenText::visible (const juce::Graphics& g, juce::Rectangle<float> box)
{
    // The 2-unit margin on the integer box lets glyph overhang past the box still count as
    // visible.
    return g.clipRegionIntersects (box.getSmallestIntegerContainer().expanded (2));
}

void ScreenText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float size,
                       juce::Colour colour, juce::Justification justification) const
{
    if (! visible (g, box))
        return;
    // Sizes are scaled by 1.15, so a size of 10 asks for an 11.5 face.
    const auto face = fontSource (size * 1.15f);
    g.setFont (face);
    g.setColour (colour);
    layouts->draw (g, face, text, box, justification);
}

juce::StringArray ScreenText::wrap (const juce::String& text, float width, float size) const
{
    const auto face = fontSource (size * 1.15f);
    juce::StringArray lines;
    juce::String line;
    // Tokens split on single spaces, so runs of spaces give empty words, which are skipped and
    // collapse to one space.
    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
    {
        if (word.isEmpty())
            continue;
        const auto longer = line.isEmpty() ? word : line + " " + word;
        // A word joins a non-empty line only if the result fits; a word wider than the width alone
        // stays unbroken on its own line.
        if (line.isNotEmpty() && kl24::screen::textWidth (face, longer) > width)
        {
            lines.add (line);
            line = word;
        }
        else
        {
            line = longer;
        }
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}

void ScreenText::drawLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float size,
                            juce::Colour colour) const
{
    if (! visible (g, box))
        return;
    const auto lines = wrap (text, box.getWidth(), size);
    // Line height is the scaled size rounded up plus 1: size 10 gives ceil (11.5) + 1 = 13.
    const float lineHeight = std::ceil (size * 1.15f) + 1.0f;
    // The block is centred vertically: three lines of 13 in a box centred at y = 50 start at 30.5;
    // many lines can run past the box.
    float y = box.getCentreY() - lineHeight * (float) lines.size() / 2.0f;
    for (const auto& line : lines)
    {
        draw (g, line, { box.getX(), y, box.getWidth(), lineHeight }, size, colour, juce::Justification::centredLeft);
        y += lineHeight;
    }
}

// The title may use the data area's width less 24, never below zero.
float ScreenText::titleWidth() { return std::max ((float) kl24::screen::data.getWidth() - 24.0f, 0.0f); }

void ScreenText::title (juce::Graphics& g, const juce::String& text, float width) const
{
    const auto content = kl24::screen::data.toFloat();
    // A negative width asks for the full title width; any other is capped by it.
    width = width < 0.0f ? titleWidth() : std::min (width, titleWidth());
    // A 14-tall box at the top-left of the data area.
    const juce::Rectangle<float> box (content.getX(), content.getY(), width, 14.0f);
    // Laying out and drawing the glyphs costs even where the clip hides them: a needle's repaint
    // would pay for the title on every tick. The margin holds the title font's overhang.
    if (! g.clipRegionIntersects (box.getSmallestIntegerContainer().expanded (4)))
        return;
    const auto face = titleFont();
    g.setFont (face);
    g.setColour (kl24::screen::ink);
    layouts->draw (g, face, text, box, juce::Justification::centredLeft);
}
} // namespace kl24::screen
