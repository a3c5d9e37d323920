#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::ui
{
/** The maker's red: the VU meter's red zone and the external key lamp. */
inline const juce::Colour tolvaneRed { 0xffa62923 };
} // namespace kl24::ui
