#pragma once

#include "editor/screen/ClippedText.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace kl24::screen
{
/** How every text is placed on the screen: in a rectangle, in the utility face, skipped when it lies
    outside the clip region before any font is built. */
class ScreenText
{
public:
    /** Makes the utility face at a height. */
    using FontSource = std::function<juce::Font (float)>;

    /** Uses the screen's utility face. */
    ScreenText();

    explicit ScreenText (FontSource font);

    /** Draws a text in a rectangle at a size (the face is 1.15 times that), truncated with an ellipsis. */
    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float size,
               juce::Colour colour, juce::Justification justification) const;

    /** Splits a text between words into lines no wider than the width at a size (the face is 1.15
        times that); a word wider than the width gets a line of its own. */
    juce::StringArray wrap (const juce::String& text, float width, float size) const;

    /** Draws a text wrapped into lines, left-aligned, the block centred vertically in the area. */
    void drawLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float size,
                    juce::Colour colour) const;

    /** Draws a page title at the top left of the content area. Its box spans the content area
        less the screen lock's corner, or a narrower width when one is given. */
    void title (juce::Graphics& g, const juce::String& text, float width = -1.0f) const;

    /** The widest a title box can be: the content area less the screen lock's corner. */
    static float titleWidth();

    /** The face of page titles. */
    juce::Font titleFont() const { return fontSource (12.5f); }

    /** Whether a text in that rectangle would be drawn under the current clip. */
    static bool visible (const juce::Graphics& g, juce::Rectangle<float> box);

    /** The utility face at a height. */
    juce::Font font (float height) const { return fontSource (height); }

private:
    FontSource fontSource;
    std::shared_ptr<ClippedText> layouts = std::make_shared<ClippedText>(); // kept layouts, shared by copies
};
} // namespace kl24::screen
