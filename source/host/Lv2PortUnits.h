#pragma once

#include <juce_core/juce_core.h>

namespace kl24::host
{
/** Turtle statements for the LV2 control port of a parameter: the unit of a continuous parameter from
    the parameter table ("dB", "ms", "Hz", "%", ":1"), each with the format that shows a value as the
    plug-in's own value text does, whole
    numbers where the parameter moves in whole steps, and logarithmic travel where the control's travel is skewed towards a positive minimum. Empty for
    switches and choices. */
juce::String lv2PortUnits (const juce::String& parameterId);
} // namespace kl24::host
