#pragma once

#include "ui/ScreenPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::screen
{
// How the screen's widgets put ink on the glass: strength by state, disabled ink, text widths
// and the dotted cue under a changeable value.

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
