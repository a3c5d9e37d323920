#pragma once

#include "editor/meter/ScreenText.h"

namespace kl24::meter
{
/** Draws the about page's texts: its title and the product name (its widgets draw themselves). */
void paintAboutPage (juce::Graphics& g, const ScreenText& text);
} // namespace kl24::meter
