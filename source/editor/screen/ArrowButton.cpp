/*
 * Draws a focusable page arrow as a filled triangle at the button's centre, in the state ink
 * InkButton gives for hover, press and enablement.
 */
#include "editor/screen/ArrowButton.h"

namespace kl24::screen
{
ArrowButton::ArrowButton (const juce::String& name, bool pointsRightward)
    : InkButton (name), pointsRight (pointsRightward)
{
    setWantsKeyboardFocus (true);
    setTooltip (name + ".");
}

void ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    g.setColour (stateColour (highlighted, down));
    // The triangle runs 2.75 either side of the centre and 8.5 above and below; a negative
    // half-width mirrors it to point left.
    fillPointer (g, centre.x, centre.y, pointsRight ? 2.75f : -2.75f, 8.5f);
}
} // namespace kl24::screen
