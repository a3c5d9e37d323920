/*
 * Draws a choice in one of two layouts picked by dropDown, measuring the value through a memo so
 * that repaints reshape it only when the text or font changes; inkArea reports how much of the
 * bounds the drop-down layout covers.
 */
#include "editor/screen/ScreenChoice.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
ScreenChoice::ScreenChoice (const juce::String& name, const juce::String& labelText)
    : InkButton (name), label (labelText)
{
    setWantsKeyboardFocus (true);
}

juce::Rectangle<float> ScreenChoice::inkArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    // The label-and-value layout is right-aligned with the label filling the rest, so the whole
    // bounds count as drawn.
    if (! dropDown)
        return bounds;
    // Up to the end of the underline, which runs 4 past the triangle's centre.
    return bounds.withWidth (juce::jmin (bounds.getWidth(), valueWidth (font, valueText) + 14.0f));
}

void ScreenChoice::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const float width = valueWidth (font, valueText);
    g.setFont (font);

    if (dropDown)
    {
        g.setColour (inkFor (*this, 1.0f));
        // The 2-unit inset (capped by the width) lines the text up with the underline, which
        // starts at x + 2.
        g.drawText (valueText, bounds.withTrimmedLeft (juce::jmin (2.0f, bounds.getWidth())),
                    juce::Justification::centredLeft, false);

        // The triangle is centred 10 past the value's end with its base spanning r ± 3, and the
        // underline runs to r + 4: for a value 30 wide, triangle at x + 40, underline from x + 2
        // to x + 44.
        const float r = bounds.getX() + width + 10.0f;
        const float t = bounds.getCentreY();
        juce::Path triangle;
        triangle.addTriangle (r - 3.0f, t - 1.5f, r + 3.0f, t - 1.5f, r, t + 2.0f);
        g.setColour (stateColour (highlighted, down));
        g.fillPath (triangle);

        drawDottedUnderline (g, bounds.getX() + 2.0f, r + 4.0f, bounds.getBottom(), highlighted, isEnabled());
        return;
    }

    g.setColour (stateColour (highlighted, down));
    // The label's box ends 8 short of the value's left edge so the two never overlap; jmax keeps
    // its width at zero when the value fills the bounds.
    g.drawText (label, bounds.withWidth (juce::jmax (bounds.getWidth() - 8.0f - width, 0.0f)),
                juce::Justification::centredRight, false);

    g.setColour (inkFor (*this, 1.0f));
    // The value stays at full ink (capped while disabled) while the label follows hover and press.
    g.drawText (valueText, bounds, juce::Justification::centredRight, false);
    drawDottedUnderline (g, bounds.getRight() - width, bounds.getRight(), bounds.getBottom(), highlighted, isEnabled());
}
} // namespace kl24::screen
