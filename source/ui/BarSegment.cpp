/*
 * Paints one segment of the control bar as layered fills: the dark well, an inset face with a
 * vertical gradient, thin highlight and shadow strips along the face's straight part, and at each
 * square end a dark groove or faint light line. The roundLeft and roundRight flags choose which
 * corners are rounded and which sides of the face are inset, so a row of segments can be drawn as
 * one bar with rounded outer ends.
 */
#include "ui/BarSegment.h"

namespace tamsel::bar
{
namespace
{
// Rounds only the corners on the chosen ends: addRoundedRectangle's four flags are top-left,
// top-right, bottom-left and bottom-right, so roundLeft sets both left corners.
juce::Path roundedEnds (juce::Rectangle<float> r, float corner, bool roundLeft, bool roundRight)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner,
                           roundLeft, roundRight, roundLeft, roundRight);
    return p;
}
} // namespace

void drawBarSegment (juce::Graphics& g, juce::Rectangle<float> r, bool roundLeft, bool roundRight, bool pressed)
{
    constexpr float outerCorner = 4.8f;
    constexpr float faceCorner = 4.2f;
    constexpr float inset = 0.6f;

    g.setColour (palette::well);
    g.fillPath (roundedEnds (r, outerCorner, roundLeft, roundRight));

    // Clamped so a segment narrower than the inset is trimmed by no more than its own width on a
    // rounded end.
    const float side = juce::jmin (r.getWidth(), inset);
    auto face = r.withTrimmedTop (inset).withTrimmedBottom (inset);
    face = face.withTrimmedLeft (roundLeft ? side : 0.0f);
    face = face.withTrimmedRight (roundRight ? side : 0.0f);

    // Pressed faces get a dark two-stop gradient; raised faces run light to dark with raiseMid
    // added halfway.
    juce::ColourGradient shade (pressed ? palette::pressTop : palette::raiseHi, 0.0f, face.getY(),
                                pressed ? palette::pressBot : palette::raiseLo, 0.0f, face.getBottom(), false);
    if (! pressed)
        shade.addColour (0.5, palette::raiseMid);
    g.setGradientFill (shade);
    g.fillPath (roundedEnds (face, faceCorner, roundLeft, roundRight));

    // The strips stop outerCorner short of each rounded end to stay on the straight edge; x1 > x0
    // skips them on narrow segments, e.g. width 8 rounded at both ends gives x1 - x0 = -1.6.
    const float x0 = r.getX() + (roundLeft ? outerCorner : 0.0f);
    const float x1 = r.getRight() - (roundRight ? outerCorner : 0.0f);
    if (x1 > x0)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (x0, face.getY(), x1 - x0, 0.6f);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRect (x0, face.getBottom() - 0.6f, x1 - x0, 0.6f);
    }

    // A square right end gets a one-pixel dark groove on its last column, and a square left end a
    // faint light line on its first, marking the joint between neighbouring segments.
    if (! roundRight)
    {
        g.setColour (palette::groove);
        g.fillRect (r.getRight() - 1.0f, r.getY(), 1.0f, r.getHeight());
    }
    if (! roundLeft)
    {
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.fillRect (r.getX(), r.getY(), 1.0f, r.getHeight());
    }
}
} // namespace tamsel::bar
