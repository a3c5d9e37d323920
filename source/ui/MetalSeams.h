#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::ui
{
/** Draws the joints between the panel's plates: straight runs joined by smooth bends. The lower plate
    is brushed the other way (the steel mirrored), so the grain breaks at the joint as on real plates. */
void drawMetalSeams (juce::Graphics& g, const juce::Image& steel);
} // namespace kl24::ui
