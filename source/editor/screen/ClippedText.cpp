#include "editor/screen/ClippedText.h"

#include <tuple>

namespace kl24::screen
{
bool ClippedText::Key::operator< (const Key& other) const noexcept
{
    return std::tie (fontHeight, width, height, justification, text)
           < std::tie (other.fontHeight, other.width, other.height, other.justification, other.text);
}

juce::Rectangle<float> ClippedText::reachOf (const juce::PositionedGlyph& glyph)
{
    juce::Path outline;
    glyph.createPath (outline);
    if (outline.isEmpty())
        return {};
    // The renderer truncates a glyph's device row and antialiases its edges: a device pixel each way,
    // which the margin holds down to half the pixel scale of a 100 % window.
    constexpr float margin = 3.0f;
    return outline.getBounds().expanded (margin);
}

void ClippedText::draw (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                        juce::Justification justification)
{
    // drawText's own test, so that a text is drawn exactly when drawText would draw it.
    if (text.isEmpty() || ! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
        return;

    Key key { text, font.getHeight(), box.getWidth(), box.getHeight(), justification.getFlags() };
    auto found = layouts.find (key);
    if (found == layouts.end())
    {
        if (layouts.size() >= capacity)
            layouts.clear();
        Layout layout;
        layout.glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), true);
        layout.glyphs.justifyGlyphs (0, layout.glyphs.getNumGlyphs(), 0.0f, 0.0f, box.getWidth(), box.getHeight(), justification);
        for (int i = 0; i < layout.glyphs.getNumGlyphs(); ++i)
            layout.reach.push_back (reachOf (layout.glyphs.getGlyph (i)));
        found = layouts.emplace (std::move (key), std::move (layout)).first;
    }
    auto& layout = found->second;

    const auto clip = g.getClipBounds().toFloat() - box.getPosition();
    const auto origin = juce::AffineTransform::translation (box.getX(), box.getY());

    // Glyph by glyph, as the software renderer draws a run of them; the context keeps its font.
    auto& context = g.getInternalContext();
    context.saveState();
    for (int i = 0; i < layout.glyphs.getNumGlyphs(); ++i)
    {
        const auto& reach = layout.reach[static_cast<size_t> (i)];
        if (! reach.isEmpty() && reach.intersects (clip))
            layout.glyphs.getGlyph (i).draw (g, origin);
    }
    context.restoreState();
}
} // namespace kl24::screen
