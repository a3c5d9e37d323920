#pragma once

#include "render/BodyCache.h"

#include <juce_graphics/juce_graphics.h>

namespace kl24::knob
{
/** Draws one shaded knob: its base plate, the cached body scaled to the knob and the pointer. */
class Renderer
{
public:
    /** Draws the knob of the given body radius at the slider's angle. */
    void draw (juce::Graphics& g, juce::Point<float> centre, float radius, Style style,
               float sliderPos, float startAngle, float endAngle) const;

    /** The body image size for a radius at a physical pixel scale: twice the knob's pixels, 32 to 2048. */
    static int bodySize (double radius, double pixelScale);

    /** The fluted phase (0 to 89) that shows the flutes at a knob angle. */
    static int flutePhase (double angle);

    /** The shared body cache. */
    BodyCache& cache() const noexcept { return bodies.getObject(); }

private:
    juce::SharedResourcePointer<BodyCache> bodies;
};
} // namespace kl24::knob
