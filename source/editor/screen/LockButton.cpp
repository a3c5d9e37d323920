/*
 * Draws a padlock as a stroked shackle over a filled body with a keyhole cut out, both in one
 * transparency layer; the shackle's right leg reaches down into the body only while the toggle
 * state is on.
 */
#include "editor/screen/LockButton.h"

#include "editor/screen/Ink.h"

#include <cmath>

namespace kl24::screen
{
LockButton::LockButton (const juce::String& name)
    : InkButton (name)
{
}

void LockButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool locked = getToggleState();
    // Locked draws at full ink (capped while disabled) regardless of hover; unlocked uses state
    // ink at 85 %, so about 0.58 at rest (0.68 × 0.85).
    const auto colour = locked ? inkFor (*this, 1.0f) : stateColour (highlighted, down).withMultipliedAlpha (0.85f);
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float cx = centre.x;
    const float cy = centre.y;
    const float pi = juce::MathConstants<float>::pi;

    // One layer so that the overlapping shackle and body blend as a single shape.
    g.beginTransparencyLayer (colour.getFloatAlpha());
    // Inside the layer the colour is opaque; the layer applies the alpha once to the combined
    // shape, so overlaps don't darken.
    g.setColour (colour.withAlpha (1.0f));

    juce::Path shackle;
    shackle.startNewSubPath (cx - 3.1f, cy + 0.8f);
    shackle.lineTo (cx - 3.1f, cy - 3.2f);
    shackle.addCentredArc (cx, cy - 3.2f, 3.1f, 3.1f, 0.0f, -pi * 0.5f, pi * 0.5f, false);
    // Unlocked, the right leg stops at cy - 2.4, above the body's top at cy - 0.6, so the shackle
    // reads as open.
    shackle.lineTo (cx + 3.1f, locked ? cy + 0.8f : cy - 2.4f);
    g.strokePath (shackle, juce::PathStrokeType (1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float holeRadius = 1.25f;
    const float holeAngle = std::asin (0.44f);
    juce::Path body;
    // Even-odd filling turns the keyhole subpath into a hole in the rounded body instead of adding
    // to it.
    body.setUsingNonZeroWinding (false);
    body.addRoundedRectangle (cx - 5.2f, cy - 0.6f, 10.4f, 7.6f, 2.2f);
    // The start is the arc's first point: 0.55 is 1.25 × 0.44 (the sine of holeAngle) and
    // 1.1224972 is √(1.25² − 0.55²), so the arc joins without a gap.
    body.startNewSubPath (cx - 0.55f, cy + 2.3f + 1.1224972f);
    body.addCentredArc (cx, cy + 2.3f, holeRadius, holeRadius, 0.0f, holeAngle - pi, pi - holeAngle, false);
    // From the round head the keyhole narrows to a tail with a curved bottom, and closing returns
    // to the start.
    body.lineTo (cx + 0.8f, cy + 5.2f);
    body.quadraticTo (cx, cy + 5.7f, cx - 0.8f, cy + 5.2f);
    body.closeSubPath();
    g.fillPath (body);

    g.endTransparencyLayer();
}
} // namespace kl24::screen
