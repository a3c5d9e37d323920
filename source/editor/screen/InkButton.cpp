/*
 * Base behaviour of the screen's buttons: title and hand cursor at construction, state ink from
 * inkAlpha with the active flag, and a shared triangle helper.
 */
#include "editor/screen/InkButton.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
InkButton::InkButton (const juce::String& name)
    : juce::Button (name)
{
    setTitle (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

float InkButton::stateAlpha (bool highlighted, bool down) const noexcept
{
    // Enablement is read from the component itself, so a disabled button draws at 0.25 whatever
    // its hover, press or active state.
    return inkAlpha (isEnabled(), active, highlighted, down);
}

juce::Colour InkButton::stateColour (bool highlighted, bool down) const
{
    return ink.withAlpha (stateAlpha (highlighted, down));
}

void InkButton::fillPointer (juce::Graphics& g, float cx, float cy, float d, float halfHeight)
{
    juce::Path p;
    p.addTriangle (cx - d, cy - halfHeight, cx + d, cy, cx - d, cy + halfHeight);
    g.fillPath (p);
}
} // namespace kl24::screen
