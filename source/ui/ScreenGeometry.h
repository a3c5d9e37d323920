#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::screen
{
/** The whole LCD with its frame, in editor coordinates; also the click shield's bounds. */
inline const juce::Rectangle<int> area { 399, 19, 357, 178 };

/** The page content area of the LCD. */
inline const juce::Rectangle<int> data { 421, 33, 312, 131 };

/** The footer row: readout on the left, icon buttons on the right. */
inline const juce::Rectangle<int> footer { 421, 171, 312, 20 };

/** Where the value readout and the typed value entry sit. */
inline const juce::Rectangle<int> value { 421, 171, 170, 20 };
} // namespace kl24::screen
