#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::screen
{
// The LCD's glass and ink: drawn by the glass (ui) and by everything on the screen (editor).

/** The glass colour at the LCD's bright centre. */
inline const juce::Colour lcdHi { 0xffc6e7f2 };

/** The glass colour towards the LCD's corners. */
inline const juce::Colour lcdLo { 0xff98cbde };

/** The LCD's ink. */
inline const juce::Colour ink { 0xff0a1b29 };

/** Secondary ink. */
inline const juce::Colour inkSoft = ink.withAlpha (0.58f);

/** Faint ink for grids and guides. */
inline const juce::Colour inkFaint = ink.withAlpha (0.16f);

/** Highlight ink. */
inline const juce::Colour accent { 0xff13598a };

/** The dark frame around the LCD window. */
inline const juce::Colour bezel { 0xff0a0b0c };
} // namespace kl24::screen
