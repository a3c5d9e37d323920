/*
 * Draws a framed text button: a rounded frame inset by half a pixel, a fill tinted by state, and
 * centred text. While the button is pressed, the frame and fill become solid ink and the text
 * turns lcdHi.
 */
#include "editor/screen/TextAction.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
TextAction::TextAction (const juce::String& name)
    : juce::TextButton (name)
{
    setTitle (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TextAction::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    // The half-pixel inset puts the 0.9-wide stroke on pixel centres. jmax keeps the size at zero
    // or more for a component under one pixel wide.
    const juce::Rectangle<float> frame (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                        juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                        juce::jmax (bounds.getHeight() - 1.0f, 0.0f));

    // Disabled (SAVE without a name), the frame and the text fade to the disabled ink.
    const bool enabled = isEnabled();
    // A disabled button never shows hover or press, whatever the base class reports.
    down = down && enabled;
    highlighted = highlighted && enabled;
    // Fill alpha: pressed is solid ink, hovered 0.12, resting 0.05, disabled 0.
    g.setColour (down ? ink : ink.withAlpha (enabled ? (highlighted ? 0.12f : 0.05f) : 0.0f));
    g.fillRoundedRectangle (frame, 3.0f);
    g.setColour (down ? ink : inkFor (*this, 0.75f));
    g.drawRoundedRectangle (frame, 3.0f, 0.9f);

    g.setColour (down ? lcdHi : inkFor (*this, 1.0f));
    g.setFont (font);
    g.drawText (getButtonText(), bounds, juce::Justification::centred, false);
}
} // namespace kl24::screen
