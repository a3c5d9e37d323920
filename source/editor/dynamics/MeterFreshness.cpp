/*
 * Decides on the editor side whether the processor's stored meter readings are fresh, and turns
 * them into display values. Stale or non-finite readings become neutral ones. metersStale compares
 * the time since the last block with a limit. Each shown function calls it first and loads its
 * atomic only when the readings are fresh.
 */
#include "editor/dynamics/MeterFreshness.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace kl24
{
bool metersStale (const KL24Processor& processor, juce::uint32 nowMs) noexcept
{
    // Unsigned difference: correct across the millisecond counter's wrap.
    const juce::uint32 since = nowMs - processor.lastBlockMs.load (std::memory_order_relaxed);
    // With a 100 ms block the limit is 300 ms; with a 10 ms block the 250 ms floor applies.
    const juce::int64 limit = std::max<juce::int64> (250, 3 * static_cast<juce::int64> (processor.blockMs.load (std::memory_order_relaxed)));
    return static_cast<juce::int64> (since) > limit;
}

float shownGainReduction (const KL24Processor& processor, juce::uint32 nowMs) noexcept
{
    if (metersStale (processor, nowMs))
        return 0.0f;
    const float g = processor.gainReductionDb.load (std::memory_order_relaxed);
    return std::isfinite (g) ? std::max (g, 0.0f) : 0.0f;
}

float shownDetectorLevel (const KL24Processor& processor, juce::uint32 nowMs) noexcept
{
    if (metersStale (processor, nowMs))
        return -240.0f;
    const float d = processor.detectorLevelDb.load (std::memory_order_relaxed);
    return std::isfinite (d) ? d : -240.0f;
}
} // namespace kl24
