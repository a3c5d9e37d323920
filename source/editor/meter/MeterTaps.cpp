/*
 * Reads the processor's meter atomics for the display. Accumulating values (VU sums, peaks, key
 * level) are taken by exchanging in a neutral value, so the audio side starts afresh and each
 * reading is consumed once. Stored values (gain reduction, sidechain state, reference) are only
 * loaded. Gain reduction is shown only within the same staleness limit that the dynamics page
 * uses.
 */
#include "editor/meter/MeterTaps.h"

#include "PluginProcessor.h"

#include <cmath>

namespace kl24::meter
{
namespace
{
float peakValue (float p) noexcept { return std::isfinite (p) && p > 0.0f ? p : 0.0f; }

// The reader's own pointers: a lookup by name each display pass costs more than the rest of the tap.
float parameterValue (const std::atomic<float>* value, float fallback) noexcept
{
    // A null pointer yields the fallback, so externalSource reads false and threshold reads 0 dB.
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}
} // namespace

MeterTaps::VuTake MeterTaps::takeVu() noexcept
{
    // The count is taken before the sum. Zero samples or a non-finite sum give an unmeasured take,
    // and a negative sum is clamped to 0.
    const auto count = processor.vuSampleCount.exchange (0);
    const auto sum = processor.vuSumSquares.exchange (0.0);
    if (count < 1 || ! std::isfinite (sum))
        return {};
    return { std::max (sum, 0.0) / static_cast<double> (count), true };
}

float MeterTaps::takeInputPeak (size_t channel) noexcept { return peakValue (processor.inputPeak[channel].exchange (0.0f)); }

float MeterTaps::takeOutputPeak (size_t channel) noexcept { return peakValue (processor.outputPeak[channel].exchange (0.0f)); }

float MeterTaps::takeKeyLevel() noexcept
{
    // Exchanging in -240 means a pass with no new block reads -240; lower values are raised to it.
    const float level = processor.keyLevelDb.exchange (-240.0f);
    return std::isfinite (level) ? std::max (level, -240.0f) : -240.0f;
}

float MeterTaps::gainReduction() const noexcept
{
    if (stale())
        return 0.0f;
    const float gr = processor.gainReductionDb.load (std::memory_order_relaxed);
    return std::isfinite (gr) && gr > 0.0f ? gr : 0.0f;
}

bool MeterTaps::stale() const noexcept
{
    // Unsigned subtraction keeps the elapsed time right across the counter's wrap. With a 50 ms
    // block, the limit is still the 250 ms floor.
    const juce::uint32 since = juce::Time::getMillisecondCounter() - processor.lastBlockMs.load (std::memory_order_relaxed);
    const auto block = static_cast<juce::int64> (processor.blockMs.load (std::memory_order_relaxed));
    return static_cast<juce::int64> (since) > std::max<juce::int64> (250, 3 * block);
}

bool MeterTaps::sidechainActive() const noexcept { return processor.sidechainActive.load (std::memory_order_relaxed); }

// The switch counts as external from 0.5 up.
bool MeterTaps::externalSource() const noexcept { return parameterValue (processor.reader.sidechainSource, 0.0f) >= 0.5f; }

float MeterTaps::threshold() const noexcept { return parameterValue (processor.reader.threshold, 0.0f); }

float MeterTaps::vuReference() const noexcept { return processor.vuReference.load(); }
} // namespace kl24::meter
