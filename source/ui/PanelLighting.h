#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::lighting
{
/** The ring a knob of radius `radius` is mounted in: a soft dark halo, a graded metal collar and the hole. */
void mountingCollar (juce::Graphics& g, juce::Point<float> centre, float radius);

/** The shade under the rack's top edge, over the upper part of `area`. */
void topOcclusion (juce::Graphics& g, juce::Rectangle<float> area);
} // namespace kl24::lighting
