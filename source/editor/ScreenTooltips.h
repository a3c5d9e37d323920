#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24
{
/** The tip for a point on the editor (editor coordinates) with a page showing: the panel meters on every
    page, the SIDECHAIN page's content, the METER page's bar and face; empty elsewhere. */
juce::String screenTooltipAt (juce::Point<int> point, int page);
} // namespace kl24
