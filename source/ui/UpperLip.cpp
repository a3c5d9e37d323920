/*
 * Strokes a soft highlight along part of a circle as 36 thin arcs whose alpha rises and falls
 * along the run.
 */
#include "ui/UpperLip.h"

#include <cmath>

namespace kl24::lighting
{
void upperLip (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    constexpr int arcs = 36;
    constexpr double pi = juce::MathConstants<double>::pi;

    for (int k = 0; k < arcs; ++k)
    {
        const double from = -1.15 + 2.3 * k / arcs;
        const double to = -1.15 + 2.3 * (k + 1) / arcs;
        // Half sine over the arcs, near 0 at both ends; alpha is 0.13·fade², e.g. arc 17 gets
        // about 0.13.
        const double fade = std::sin ((k + 0.5) * pi / arcs);

        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, static_cast<float> (from), static_cast<float> (to), true);
        g.setColour (juce::Colour (0xffe5e8e3).withAlpha (static_cast<float> (0.13 * fade * fade)));
        g.strokePath (arc, juce::PathStrokeType (0.35f));
    }
}
} // namespace kl24::lighting
