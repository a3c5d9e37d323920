/*
 * An A/B compare button drawing "A" and "B" side by side: the shown slot in full ink with a short
 * underline, the other dimmed by the button's state colour, and a thin divider between them. A
 * press that isPopupClick accepts calls onCopy instead of pressing, when onCopy is set.
 */
#include "editor/screen/ABButton.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
ABButton::ABButton()
    : InkButton ("A/B compare")
{
    setWantsKeyboardFocus (true);
}

void ABButton::mouseDown (const juce::MouseEvent& e)
{
    // Without onCopy, such a click falls through to a normal press.
    if (isPopupClick (e.mods) && onCopy)
    {
        onCopy();
        return;
    }

    InkButton::mouseDown (e);
}

void ABButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto state = stateColour (highlighted, down);
    g.setFont (font);

    for (int slot = 0; slot < 2; ++slot)
    {
        // Each slot takes half the width; slot 0 is the left half, slot 1 the right.
        const auto half = bounds.withWidth (bounds.getWidth() * 0.5f)
                              .withX (bounds.getX() + (float) slot * bounds.getWidth() * 0.5f);
        const bool shown = slot == shownSlot;
        g.setColour (shown ? inkFor (*this, 1.0f) : state.withMultipliedAlpha (0.7f));
        g.drawText (slot == 0 ? "A" : "B", half, juce::Justification::centred, false);

        if (shown)
        {
            g.setColour (inkFor (*this, 1.0f));
            // The underline is 7 px wide, centred under the letter and 2 px above the bottom.
            g.fillRect (half.getCentreX() - 3.5f, bounds.getBottom() - 2.0f, 7.0f, 1.4f);
        }
    }

    g.setColour (inkFor (*this, 0.35f));
    // The divider is 0.8 px wide, centred, and inset 4 px from top and bottom.
    g.fillRect (bounds.getX() + bounds.getWidth() * 0.5f - 0.4f, bounds.getY() + 4.0f, 0.8f, bounds.getHeight() - 8.0f);
}
} // namespace kl24::screen
