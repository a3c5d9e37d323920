#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace kl24::screen
{
/** Lines of text laid out as `juce::Graphics::drawText` lays them out, kept between paints, and drawn
    only where their glyphs meet the clip: the same pixels, without a glyph-cache look-up (and its font
    comparison) for every glyph the clip hides. One face per instance; message thread only. */
class ClippedText
{
public:
    /** Draws as `g.setFont (font); g.drawText (text, box, justification, true)` would. */
    void draw (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
               juce::Justification justification);

    /** The number of layouts kept. */
    size_t size() const noexcept { return layouts.size(); }

    /** The most layouts kept; past it they are all laid out again (readouts change their text). */
    static constexpr size_t capacity = 256;

private:
    struct Key
    {
        juce::String text;
        float fontHeight, width, height;
        int justification;

        bool operator< (const Key& other) const noexcept;
    };

    /** Where a glyph's ink may reach: its outline's bounds with the renderer's margin, empty for white space. */
    static juce::Rectangle<float> reachOf (const juce::PositionedGlyph& glyph);

    struct Layout
    {
        juce::GlyphArrangement glyphs;
        // Where each glyph's ink may reach (see reachOf), empty for white space: only glyphs whose ink
        // meets the clip are drawn.
        std::vector<juce::Rectangle<float>> reach;
    };

    std::map<Key, Layout> layouts;
};
} // namespace kl24::screen
