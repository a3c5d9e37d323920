/*
 * Paints an on/off setting as a label right-aligned before the word ON or OFF. The word is
 * measured first so that the label ends 8 pixels before it. ON is drawn at full ink and
 * underlined.
 */
#include "editor/screen/ScreenToggle.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
ScreenToggle::ScreenToggle (const juce::String& name, const juce::String& labelText)
    : InkButton (name), label (labelText)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
}

void ScreenToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool on = getToggleState();
    const juce::String word (on ? "ON" : "OFF");
    const float wordWidth = textWidth (font, word);
    g.setFont (font);

    g.setColour (stateColour (highlighted, down));
    // The label box is the width less the word and an 8-pixel gap, never below zero, so the
    // right-justified label and the word cannot overlap.
    g.drawText (label, bounds.withWidth (juce::jmax (bounds.getWidth() - 8.0f - wordWidth, 0.0f)),
                juce::Justification::centredRight, false);

    // OFF is dimmed to 0.5 of the ink, or 0.75 while hovered.
    g.setColour (inkFor (*this, on ? 1.0f : (highlighted ? 0.75f : 0.5f)));
    g.drawText (word, bounds, juce::Justification::centredRight, false);

    if (on)
        g.fillRect (bounds.getRight() - wordWidth, bounds.getBottom() - 1.5f, wordWidth, 1.0f);
}
} // namespace kl24::screen
