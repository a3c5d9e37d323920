/*
 * Paints a step button as a filled pointer at its centre, in the ink of its hover and press state.
 */
#include "editor/screen/StepButton.h"

namespace kl24::screen
{
StepButton::StepButton (const juce::String& name, bool stepsForward)
    : InkButton (name), forward (stepsForward)
{
}

void StepButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    g.setColour (stateColour (highlighted, down));
    // The sign of 2.2 turns the pointer: positive for forward, negative for back.
    fillPointer (g, centre.x, centre.y, forward ? 2.2f : -2.2f, 3.6f);
}
} // namespace kl24::screen
