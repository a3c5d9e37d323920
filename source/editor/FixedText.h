#pragma once

#include <juce_core/juce_core.h>

namespace kl24
{
/** Writes value with `decimals` (1 to 9) digits after the point, as juce::String (value, decimals)
    writes any float, into [out, end); returns the end of what was written (out when it did not fit). */
char* writeFixed (char* out, char* end, double value, int decimals) noexcept;

/** The text of juce::String (value, decimals) for any float, made without a stream (and whole for
    larger doubles, which juce::String cuts at 48 characters): the display passes make
    their readouts thirty times a second, and a stream costs more than the rest of a pass. */
juce::String fixedText (double value, int decimals);
} // namespace kl24
