/*
 * Draws a page mark: a full-ink bar for the active page, otherwise a small dot whose ink
 * strengthens on hover; the pressed state is ignored.
 */
#include "editor/screen/NavMark.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
NavMark::NavMark (const juce::String& name)
    : InkButton (name)
{
    // Underscores become spaces, so a mark named "MAIN_MIX" gets the tooltip "Show the main mix
    // page."
    setTooltip ("Show the " + name.toLowerCase().replace ("_", " ") + " page.");
}

void NavMark::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto centre = getLocalBounds().toFloat().getCentre();

    if (active)
    {
        g.setColour (inkFor (*this, 1.0f));
        g.fillRoundedRectangle (centre.x - 6.5f, centre.y - 1.8f, 13.0f, 3.6f, 1.8f);
        return;
    }

    g.setColour (inkFor (*this, highlighted ? 0.6f : 0.3f));
    g.fillEllipse (centre.x - 1.8f, centre.y - 1.8f, 3.6f, 3.6f);
}
} // namespace kl24::screen
