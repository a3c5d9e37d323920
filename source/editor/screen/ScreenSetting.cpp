/*
 * Sets up a slider as a vertical-drag rotary with no text box, and paints it as its label and
 * rounded percentage with a dotted underline, brighter while hovered or dragged.
 */
#include "editor/screen/ScreenSetting.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
ScreenSetting::ScreenSetting (const juce::String& name, const juce::String& labelText, double defaultValue)
    : juce::Slider (name), label (labelText)
{
    setTitle (name);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Double-click, or a click with alt held, returns the slider to the default given at
    // construction.
    setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    // Holding shift switches dragging to velocity mode at 0.15 sensitivity.
    setVelocityModeParameters (0.15, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    // A drag of 220 pixels covers the whole range.
    setMouseDragSensitivity (220);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

juce::String ScreenSetting::getDisplayText() const
{
    // The value is rounded but not scaled, so the owner's range must already be in percent: 42.6
    // shows as "43 %".
    return label + "  " + juce::String (juce::roundToInt (getValue())) + " %";
}

void ScreenSetting::paint (juce::Graphics& g)
{
    paintFace (g, isMouseOverOrDragging());
}

void ScreenSetting::paintFace (juce::Graphics& g, bool highlighted)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto text = getDisplayText();
    g.setFont (font);
    // Ink is 0.75 at rest and full while hovered or dragged, capped at 0.25 while disabled.
    g.setColour (inkFor (*this, highlighted ? 1.0f : 0.75f));
    g.drawText (text, bounds, juce::Justification::centredRight, false);
    drawDottedUnderline (g, bounds.getRight() - textWidth (font, text), bounds.getRight(), bounds.getBottom(), highlighted,
                         isEnabled());
}
} // namespace kl24::screen
