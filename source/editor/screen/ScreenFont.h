#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::screen
{
/** The monospaced utility face of the screen at the given height.

    The one place the screen's own code and its review sheets take the utility face from, so that
    it follows the rack look-and-feel's font once that is available. */
juce::Font utilityFont (float height);
} // namespace kl24::screen
