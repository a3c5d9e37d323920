/*
 * Paints the power button as a bar segment carrying a power symbol; a click toggles the state, and
 * the state picks between a green glow and the plain outline colour.
 */
#include "ui/PowerButton.h"

#include "ui/BarPalette.h"
#include "ui/BarSegment.h"

namespace tamsel::bar
{
PowerButton::PowerButton (const juce::String& name) : juce::Button (name)
{
    // Each click flips the toggle state, which paintButton reads to light the symbol.
    setClickingTogglesState (true);
    setTitle ("Power");
}

PowerButton::~PowerButton() = default;

juce::Path PowerButton::symbol (juce::Rectangle<float> bounds, float& strokeWidth)
{
    // Insets the bounds by 0.6 on each side; empty bounds give zero sizes, not negative ones.
    const float innerWidth = juce::jmax (bounds.getWidth() - 1.2f, 0.0f);
    const float innerHeight = juce::jmax (bounds.getHeight() - 1.2f, 0.0f);
    const juce::Point<float> c (bounds.getX() + 0.6f + innerWidth / 2.0f, bounds.getY() + 0.6f + innerHeight / 2.0f);
    // The ring's radius is an eighth of the inner height: a 24 px button gives r = 2.85, and the
    // stroke becomes max(0.77, 0.9) = 0.9.
    const float r = innerHeight * 0.125f;

    juce::Path path;
    // JUCE measures arc angles clockwise from twelve o'clock, so this arc leaves an opening at the
    // top for the stem.
    path.addCentredArc (c.x, c.y, r, r, 0.0f, 0.62831855f, 5.654867f, true);
    // The stem runs from 1.18 r above the centre down to 0.18 r above it, through the arc's
    // opening.
    path.startNewSubPath (c.x, c.y - 1.18f * r);
    path.lineTo (c.x, c.y - 0.18f * r);
    strokeWidth = juce::jmax (0.27f * r, 0.9f);
    return path;
}

void PowerButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    drawBarSegment (g, bounds, roundLeft, true, false);

    float s = 0.0f;
    const auto path = symbol (bounds, s);
    const auto stroke = [&] (float width)
    { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

    // When on, a faint stroke three times as wide lies under the solid green one as a glow.
    if (getToggleState())
    {
        g.setColour (palette::ledGreen.withAlpha (0.22f));
        g.strokePath (path, stroke (3.0f * s));
        g.setColour (palette::ledGreen);
        g.strokePath (path, stroke (s));
    }
    else
    {
        g.setColour (palette::outline);
        g.strokePath (path, stroke (s));
    }
}
} // namespace tamsel::bar
