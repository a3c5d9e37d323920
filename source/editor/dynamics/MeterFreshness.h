#pragma once

#include <juce_core/juce_core.h>

class KL24Processor;

namespace kl24
{
/** True when the processor's stored meter values (gain reduction, detector level) are stale: no
    block for more than 250 ms or three block lengths, whichever is longer. */
bool metersStale (const KL24Processor& processor, juce::uint32 nowMs) noexcept;

/** The gain reduction to show in dB: 0 when stale, never negative or non-finite. */
float shownGainReduction (const KL24Processor& processor, juce::uint32 nowMs) noexcept;

/** The detector level to show in dB: -240 when stale or non-finite. */
float shownDetectorLevel (const KL24Processor& processor, juce::uint32 nowMs) noexcept;
} // namespace kl24
