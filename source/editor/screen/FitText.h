#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::screen
{
/** The horizontal ellipsis that ends a shortened name. */
inline const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

/** head + name + tail, with only the name shortened (ending in an ellipsis) when the whole would be
    wider than the width in that font: the words around a name (a marker, an instruction) stay whole.
    When even an empty name does not fit, the name is reduced to the ellipsis. */
juce::String fitName (const juce::Font& font, const juce::String& head, const juce::String& name,
                      const juce::String& tail, float width);
} // namespace kl24::screen
