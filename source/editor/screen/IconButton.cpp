/*
 * Paints a footer icon by fitting a copy of its path, centred, into a 14 x 11 box, filled or
 * stroked in state ink, with a small bar under it while active.
 */
#include "editor/screen/IconButton.h"

namespace kl24::screen
{
IconButton::IconButton (const juce::String& name, const juce::Path& iconPath, bool fill)
    : InkButton (name), icon (iconPath), filled (fill)
{
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto centre = bounds.getCentre();
    g.setColour (stateColour (highlighted, down));

    if (! icon.isEmpty())
    {
        auto shape = icon;
        const juce::Rectangle<float> box (centre.x - 7.0f, centre.y - 6.5f, 14.0f, 11.0f);
        // The fit keeps the path's proportions, so an icon whose shape differs from 14 x 11 is
        // centred with spare room on one axis.
        shape.applyTransform (shape.getTransformToScaleToFit (box, true));

        if (filled)
            g.fillPath (shape);
        else
            g.strokePath (shape, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The bar is 10 wide and 1.6 tall, 2.2 above the bottom edge, in the same state colour as the
    // icon.
    if (active)
        g.fillRoundedRectangle (centre.x - 5.0f, bounds.getBottom() - 2.2f, 10.0f, 1.6f, 0.8f);
}
} // namespace kl24::screen
