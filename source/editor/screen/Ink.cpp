/*
 * Maps widget state to ink strength, caps disabled ink, measures text and draws the dotted
 * underline; TextWidthMemo keeps one measurement between paints.
 */
#include "editor/screen/Ink.h"

namespace kl24::screen
{
float inkAlpha (bool enabled, bool active, bool highlighted, bool down) noexcept
{
    // Pressed and disabled are checked first, so a disabled button reads 0.25 even when pressed or
    // active, and an enabled pressed one reads full ink.
    if (down || ! enabled)
        return enabled ? 1.0f : disabledInkAlpha;

    if (active)
        return 1.0f;

    return highlighted ? 0.9f : 0.68f;
}

juce::Colour inkFor (const juce::Component& component, float alpha)
{
    // jmin keeps a lower alpha as it is: on a disabled component 0.1 stays 0.1, while 1.0 drops to
    // 0.25.
    return ink.withAlpha (component.isEnabled() ? alpha : juce::jmin (alpha, disabledInkAlpha));
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

float TextWidthMemo::operator() (const juce::Font& font, const juce::String& text) const
{
    // A negative width means nothing has been measured yet, so the first call measures even if
    // text and font equal the defaults.
    if (width < 0.0f || text != lastText || font != lastFont)
    {
        lastFont = font;
        lastText = text;
        width = textWidth (font, text);
    }
    return width;
}

void drawDottedUnderline (juce::Graphics& g, float x0, float x1, float bottom, bool highlighted, bool enabled)
{
    constexpr float pitch = 2.5f;
    constexpr float dotWidth = 1.0f;
    constexpr float dotHeight = 0.8f;

    g.setColour (ink.withAlpha (enabled ? (highlighted ? 0.6f : 0.3f) : juce::jmin (0.3f, disabledInkAlpha)));
    const float y = bottom - 1.5f;
    // The 0.001 tolerance keeps a last dot whose right edge lands on x1; with x0 = 0 and x1 = 6,
    // dots start at 0, 2.5 and 5.
    for (float x = x0; x + dotWidth <= x1 + 0.001f; x += pitch)
        g.fillRect (x, y, dotWidth, dotHeight);
}
} // namespace kl24::screen
