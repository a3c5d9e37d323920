#pragma once

#include "Parameters.h"

namespace kl24
{
/** Display text of a value, as the host, the readout and typed entry show it. */
juce::String formatValue (const ParameterSpec& spec, double value);

/** Reads typed text as a value of this parameter; no clamping or snapping. False when unreadable. */
bool parseEnteredValue (const ParameterSpec& spec, juce::String text, double& value);
} // namespace kl24
