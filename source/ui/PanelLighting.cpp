/*
 * Lighting helpers that paint straight into the caller's graphics with gradient fills;
 * mountingCollar paints halo, metal collar and hole from the largest to the smallest circle, each
 * covering the one before.
 */
#include "ui/PanelLighting.h"

namespace kl24::lighting
{
namespace
{
    // The square bounding box of the circle, for fillEllipse.
    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    }
} // namespace

void mountingCollar (juce::Graphics& g, juce::Point<float> centre, float r)
{
    // The halo stops are fractions of `outer`: for r = 20, outer is 23.6, the shade is full out to
    // 21.9 (0.93), 0.09 at 22.5 (0.95), and clear at the edge.
    const float outer = r + 3.6f;
    juce::ColourGradient halo (juce::Colours::black.withAlpha (0.24f), centre.x, centre.y,
                               juce::Colours::transparentBlack, centre.x + outer, centre.y, true);
    halo.addColour ((r + 1.9f) / outer, juce::Colours::black.withAlpha (0.24f));
    halo.addColour ((r + 2.5f) / outer, juce::Colours::black.withAlpha (0.09f));
    g.setGradientFill (halo);
    g.fillEllipse (circle (centre, outer));

    // A vertical metal gradient across the knob's diameter; the visible collar is the 1.3 px ring
    // between r + 0.65 and r + 1.95.
    juce::ColourGradient collar (juce::Colour (0xffbfc7c9), 0.0f, centre.y - r, juce::Colour (0xff80898c), 0.0f, centre.y + r, false);
    collar.addColour (0.35, juce::Colour (0xffa6afb2));
    g.setGradientFill (collar);
    g.fillEllipse (circle (centre, r + 1.95f));

    // The dark hole sits just outside the knob's own radius.
    g.setColour (juce::Colour (0xff30383b));
    g.fillEllipse (circle (centre, r + 0.65f));
}

void topOcclusion (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Covers the upper 62% of the area, e.g. 62 px of a 100 px tall area, with the shade fading
    // from 0.13 to clear.
    const float depth = 0.62f * area.getHeight();
    juce::ColourGradient shade (juce::Colours::black.withAlpha (0.13f), 0.0f, area.getY(),
                                juce::Colours::transparentBlack, 0.0f, area.getY() + depth, false);
    shade.addColour (0.3, juce::Colours::black.withAlpha (0.065f));
    shade.addColour (0.6, juce::Colours::black.withAlpha (0.02f));
    g.setGradientFill (shade);
    g.fillRect (area.withHeight (depth));
}
} // namespace kl24::lighting
