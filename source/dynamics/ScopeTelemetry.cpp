/*
 * Keeps the last 8192 clean and coloured samples of one channel in two rings indexed by
 * writePosition masked to the ring length. feed follows a decaying peak envelope of the clean
 * signal and arms on a dip below a threshold under zero, counting a rising crossing when the
 * signal returns to zero or above. When the oldest of the last three crossings lies two cycles
 * back within the allowed span, that stretch is copied as a triggered capture; otherwise a plain
 * window follows after three minimum intervals. The single capture slot passes to the consumer
 * through the ready flag: the audio thread writes it only while ready is false, and take or
 * discard clear it. prepare sets the lengths, keeping them within ScopeCapture::capacity.
 */
#include "dynamics/ScopeTelemetry.h"

#include "dynamics/TelemetryRun.h"

#include <algorithm>
#include <cmath>

namespace tolvane::dynamics
{
namespace
{
    float bounded (double x) noexcept
    {
        // Non-finite input becomes 0, and the clamp keeps the float conversion finite.
        return static_cast<float> (std::isfinite (x) ? std::clamp (x, -1000000.0, 1000000.0) : 0.0);
    }

    constexpr std::int64_t ringMask = ScopeTelemetry::ringLength - 1;
    // The mask stands in for a modulo only when ringLength is a power of two.
    static_assert ((ScopeTelemetry::ringLength & ringMask) == 0);
} // namespace

ScopeTelemetry::ScopeTelemetry()
    : cleanRing (ringLength), colouredRing (ringLength)
{
}

void ScopeTelemetry::prepare (double fs) noexcept
{
    // At 48000 Hz: minimumPeriod 12, maximumSpan 2400, window 960, minimumInterval 1600, and the
    // envelope falls by a factor of e over 9600 samples.
    minimumPeriod = std::max (2, static_cast<int> (fs / 4000.0));
    maximumSpan = std::min (static_cast<int> (0.05 * fs), ScopeCapture::capacity);
    window = std::min (static_cast<int> (0.02 * fs), ScopeCapture::capacity);
    minimumInterval = std::max (1, static_cast<int> (fs / 30.0));
    envelopeDecay = static_cast<float> (std::exp (-1.0 / (0.2 * fs)));
    restart();
}

bool ScopeTelemetry::beginBlock() noexcept
{
    const bool enabled = scopeEnabled.load (std::memory_order_acquire);
    if (enabled != lastEnabled)
    {
        restart();
        lastEnabled = enabled;
    }
    return enabled;
}

void ScopeTelemetry::restart() noexcept
{
    writePosition = 0;
    crossings = { -1, -1, -1 };
    armed = false;
    sinceCapture = 0;
    envelope = 0.0f;
}

void ScopeTelemetry::feed (double cleanValue, double colouredValue) noexcept
{
    const std::int64_t p = writePosition;
    const float clean = bounded (cleanValue);
    cleanRing[static_cast<std::size_t> (p & ringMask)] = clean;
    colouredRing[static_cast<std::size_t> (p & ringMask)] = bounded (colouredValue);
    writePosition = p + 1;
    ++sinceCapture;

    envelope = std::max (std::fabs (clean), envelope * envelopeDecay);
    // An envelope of 0.8 gives a threshold of -0.2; an envelope of 0.0004 or less gives -0.0001.
    const float threshold = 0.25f * envelope > 0.0001f ? -0.25f * envelope : -0.0001f;

    if (clean < threshold)
    {
        armed = true;
    }
    else if (clean >= 0.0f && armed)
    {
        armed = false;
        // The history holds the last three crossings, with -1 marking one not yet seen; that is
        // why a >= 0 is tested.
        crossings = { crossings[1], crossings[2], p };
        const std::int64_t a = crossings[0];
        const std::int64_t span = p - a;
        // A 1000 Hz sine at 48000 Hz gives a span of 96, inside 24..2400.
        if (a >= 0 && span >= 2 * minimumPeriod && span <= maximumSpan && sinceCapture >= minimumInterval)
        {
            sinceCapture = 0;
            capture (a, static_cast<int> (span), true);
            return;
        }
    }

    // A plain window needs at least window samples written since the last restart.
    if (sinceCapture >= 3 * minimumInterval && p + 1 >= window)
    {
        sinceCapture = 0;
        capture (p + 1 - window, window, false);
    }
}

void ScopeTelemetry::feedRun (const double* cleanValues, const double* colouredValues, int count) noexcept
{
    TelemetryRun::feed (nullptr, this, { cleanValues, cleanValues }, { colouredValues, colouredValues }, colouredValues, 1, count);
}

void ScopeTelemetry::feedSilence (int count) noexcept
{
    static constexpr double zero = 0.0;
    // Only the first silent sample can end an armed crossing; the rest cannot arm (the threshold is
    // below zero), so they only count on towards the next plain window.
    if (count > 0 && armed)
    {
        feedRun (&zero, &zero, 1);
        --count;
    }
    while (count > 0)
    {
        // The sample of this stretch at which a plain window is due, if it comes in it.
        const std::int64_t due = std::max<std::int64_t> (
            { 0, 3 * static_cast<std::int64_t> (minimumInterval) - sinceCapture - 1, window - writePosition - 1 });
        // due is the zero-based sample at which both plain-window conditions first hold. With
        // sinceCapture 4000, minimumInterval 1600 and writePosition past window, due = 799, so n =
        // 800.
        const int n = due < count ? static_cast<int> (due) + 1 : count;
        // More than ringLength zeros would only rewrite the same slots, and each piece stops at
        // the ring's end.
        for (int written = 0; written < std::min (n, ringLength);)
        {
            const auto slot = static_cast<std::size_t> ((writePosition + written) & ringMask);
            const auto length = static_cast<std::size_t> (std::min (n - written, ringLength - static_cast<int> (slot)));
            std::fill_n (cleanRing.begin() + static_cast<std::ptrdiff_t> (slot), length, 0.0f);
            std::fill_n (colouredRing.begin() + static_cast<std::ptrdiff_t> (slot), length, 0.0f);
            written += static_cast<int> (length);
        }
        for (int i = 0; i < n && envelope > 0.0f; ++i)
        {
            envelope = std::max (0.0f, envelope * envelopeDecay);
            if (envelope < envelopeFloor)
                envelope = 0.0f;
        }
        writePosition += n;
        sinceCapture += n;
        count -= n;
        // The window ends at the last zero written, as feed's window ends at p.
        if (due < n)
        {
            sinceCapture = 0;
            capture (writePosition - window, window, false);
        }
    }
}

void ScopeTelemetry::capture (std::int64_t from, int length, bool isTriggered) noexcept
{
    // A capture still waiting for the consumer is never overwritten.
    if (ready.load (std::memory_order_acquire))
        return;
    // In at most two contiguous pieces: the ring's end, then its start.
    for (int copied = 0; copied < length;)
    {
        // Each piece runs from the slot to the ring's end or to the remaining length; a length
        // within capacity spans at most two pieces.
        const auto slot = static_cast<std::ptrdiff_t> ((from + copied) & ringMask);
        const auto n = static_cast<std::ptrdiff_t> (std::min (length - copied, ringLength - static_cast<int> (slot)));
        std::copy_n (cleanRing.begin() + slot, n, latest.clean.begin() + copied);
        std::copy_n (colouredRing.begin() + slot, n, latest.coloured.begin() + copied);
        copied += static_cast<int> (n);
    }
    latest.length = length;
    latest.triggered = isTriggered;
    // The release store publishes latest's contents before the flag; take's acquire load pairs
    // with it.
    ready.store (true, std::memory_order_release);
}

bool ScopeTelemetry::take (ScopeCapture& destination)
{
    if (! ready.load (std::memory_order_acquire))
        return false;
    destination.clean = latest.clean;
    destination.coloured = latest.coloured;
    destination.length = latest.length;
    destination.triggered = latest.triggered;
    // Clearing only after the copy stops the audio thread from overwriting latest mid-copy.
    ready.store (false, std::memory_order_release);
    return true;
}

bool ScopeTelemetry::discard() noexcept
{
    if (! ready.load (std::memory_order_acquire))
        return false;
    ready.store (false, std::memory_order_release);
    return true;
}
} // namespace tolvane::dynamics
