#pragma once

#include "PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace kl24::fuzz
{
/** Feeds one input to the state reader or, through a file, to the preset reader.
    Returns false when an invariant broke: a refused input changed something, or an accepted
    one left a value outside its range or an editor field outside its list. */
bool runOne (KL24Processor& processor, const juce::File& scratchFolder, const std::uint8_t* data, size_t size, bool asPreset,
             bool* accepted = nullptr);
} // namespace kl24::fuzz
