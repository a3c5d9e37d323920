#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::panel
{
/** Geist Medium at the given height with the panel's extra letter spacing, for printed legends. */
juce::Font legendFont (float height);

/** The embedded Geist Medium typeface, created on first use and kept for the life of the process. */
juce::Typeface::Ptr legendTypeface();
} // namespace kl24::panel
