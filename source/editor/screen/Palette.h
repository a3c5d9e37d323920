#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::screen
{
/** The glass colour at the LCD's bright centre. */
inline const juce::Colour lcdHi { 0xffc6e7f2 };

/** The glass colour towards the LCD's corners. */
inline const juce::Colour lcdLo { 0xff98cbde };

/** The LCD's ink. */
inline const juce::Colour ink { 0xff0a1b29 };

/** Secondary ink. */
inline const juce::Colour inkSoft = ink.withAlpha (0.58f);

/** Faint ink for grids and guides. */
inline const juce::Colour inkFaint = ink.withAlpha (0.16f);

/** Highlight ink. */
inline const juce::Colour accent { 0xff13598a };

/** The dark frame around the LCD window. */
inline const juce::Colour bezel { 0xff0a0b0c };

/** Ink strength of a button-like widget: pressed or disabled first, then active, then hover. */
float inkAlpha (bool enabled, bool active, bool highlighted, bool down) noexcept;

/** The strongest ink a disabled widget draws with. */
constexpr float disabledInkAlpha = 0.25f;

/** Ink at an alpha, held down to the disabled alpha while the component is disabled, so that every
    part of a disabled widget (texts, frames, underlines) reads as unavailable. */
juce::Colour inkFor (const juce::Component& component, float alpha);

/** Advance width of a text in a font. */
float textWidth (const juce::Font& font, const juce::String& text);

/** The advance width of the text last asked for, kept until the font or the text changes: a widget
    that measures its value on every paint shapes it only when it changes. */
class TextWidthMemo
{
public:
    /** textWidth (font, text), measured again only when either differs from the last call. */
    float operator() (const juce::Font& font, const juce::String& text) const;

private:
    mutable juce::Font lastFont { juce::FontOptions() };
    mutable juce::String lastText;
    mutable float width = -1.0f;
};

/** The dotted cue under a value that can be changed, from x0 to x1 just above the given bottom edge. */
void drawDottedUnderline (juce::Graphics& g, float x0, float x1, float bottom, bool highlighted, bool enabled = true);
} // namespace kl24::screen
