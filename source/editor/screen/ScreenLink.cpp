/*
 * Draws a link's label with a dotted underline as long as the label, and opens the stored address
 * in the default browser when clicked.
 */
#include "editor/screen/ScreenLink.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
ScreenLink::ScreenLink (const juce::String& name, const juce::String& labelText, const juce::URL& url)
    : InkButton (name), label (labelText), address (url)
{
}

void ScreenLink::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setFont (font);
    g.setColour (stateColour (highlighted, down));
    g.drawText (label, bounds, juce::Justification::centredLeft, false);
    // The underline spans the label's advance width from the left edge, measured again on every
    // paint.
    drawDottedUnderline (g, bounds.getX(), bounds.getX() + textWidth (font, label), bounds.getBottom(), highlighted, isEnabled());
}

void ScreenLink::clicked()
{
    address.launchInDefaultBrowser();
}
} // namespace kl24::screen
