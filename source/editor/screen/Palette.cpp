/*
 * Ink strength, text measurement and the dotted underline for the palette's declarations; the
 * underline here takes no enablement and always draws at 0.3, or 0.6 on hover.
 */
#include "editor/screen/Palette.h"

namespace kl24::screen
{
float inkAlpha (bool enabled, bool active, bool highlighted, bool down) noexcept
{
    if (down || ! enabled)
        return enabled ? 1.0f : 0.25f;

    if (active)
        return 1.0f;

    return highlighted ? 0.9f : 0.68f;
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

void drawDottedUnderline (juce::Graphics& g, float x0, float x1, float bottom, bool highlighted)
{
    constexpr float pitch = 2.5f;
    constexpr float dotWidth = 1.0f;
    constexpr float dotHeight = 0.8f;

    g.setColour (ink.withAlpha (highlighted ? 0.6f : 0.3f));
    const float y = bottom - 1.5f;
    // Dots every 2.5 units, each 1 wide; a span narrower than one dot draws nothing.
    for (float x = x0; x + dotWidth <= x1 + 0.001f; x += pitch)
        g.fillRect (x, y, dotWidth, dotHeight);
}
} // namespace kl24::screen
