/*
 * Gathers clean and colour-difference values into frames of frameLength samples, turns their sums
 * of squares into mean squares, and hands each closed frame to a reader through a bounded queue.
 * The writing side calls beginBlock, then add and endSample, addRun or addSilence; the reading
 * side drains frames with take. A change of historyEnabled, or a restart, drops the open frame and
 * moves the generation stamped on later frames. When the queue is full the frame is lost, but
 * latestFrameIndex still advances.
 */
#include "dynamics/DriveHistory.h"

#include "dynamics/TelemetryRun.h"

#include <algorithm>
#include <cmath>

namespace tolvane::dynamics
{
namespace
{
    // Counters wrap instead of overflowing.
    std::int32_t wrappingAdd (std::int32_t a, int b) noexcept
    {
        // The unsigned sum wraps modulo 2^32 and converts back, so INT32_MAX + 1 gives INT32_MIN.
        return static_cast<std::int32_t> (static_cast<std::uint32_t> (a) + static_cast<std::uint32_t> (b));
    }

    double bounded (double x) noexcept
    {
        // Non-finite input counts as 0, and clamping to ±1e6 keeps each square at most 1e12.
        return std::isfinite (x) ? std::clamp (x, -1000000.0, 1000000.0) : 0.0;
    }
} // namespace

void DriveHistory::setFrameLength (int samples) noexcept
{
    frameLength = std::max (1, samples);
}

bool DriveHistory::beginBlock() noexcept
{
    const bool enabled = historyEnabled.load (std::memory_order_acquire);
    if (enabled != lastEnabled)
    {
        clearOpenFrame();
        generation = wrappingAdd (generation, 1);
        lastEnabled = enabled;
    }
    return enabled;
}

void DriveHistory::add (double clean, double difference) noexcept
{
    const double c = bounded (clean), d = bounded (difference);
    open.cleanMeanSquare += c * c;
    open.differenceMeanSquare += d * d;
    ++valueCount;
}

void DriveHistory::endSample() noexcept
{
    if (++sampleCount < frameLength)
        return;
    closeFrame();
}

void DriveHistory::addRun (const double* const (&clean)[2], const double* const (&difference)[2], int channels,
                           int count) noexcept
{
    TelemetryRun::feed (this, nullptr, clean, difference, nullptr, channels, count);
}

void DriveHistory::addSilence (int channels, int count) noexcept
{
    // Zeros leave the sums as they are: only the counts move on.
    while (count > 0)
    {
        // The floor of 1 keeps the loop moving even if frameLength dropped below sampleCount.
        // Example: frameLength 480, sampleCount 470, count 25 closes a frame after 10 samples and
        // leaves 15 in the next one.
        const int untilClose = std::max (1, frameLength - sampleCount);
        const int n = std::min (count, untilClose);
        count -= n;
        sampleCount += n;
        valueCount += n * channels;
        if (n == untilClose)
            closeFrame();
    }
}

void DriveHistory::closeFrame() noexcept
{
    // With fewer than two values the sums are left as they are, since one value is already its own
    // mean.
    if (valueCount >= 2)
    {
        open.cleanMeanSquare /= valueCount;
        open.differenceMeanSquare /= valueCount;
    }
    frameCounter = wrappingAdd (frameCounter, 1);
    open.index = frameCounter;
    open.generation = generation;

    const auto written = frameWriteCount.load (std::memory_order_relaxed);
    // The unsigned difference stays correct after the counters wrap, and a frame that does not fit
    // is dropped.
    if (written - frameReadCount.load (std::memory_order_acquire) < static_cast<std::uint32_t> (capacity))
    {
        queue[written % capacity] = open;
        frameWriteCount.store (written + 1, std::memory_order_release);
    }
    latestFrameIndex.store (frameCounter, std::memory_order_release);
    clearOpenFrame();
}

void DriveHistory::restart (int generationSteps) noexcept
{
    clearOpenFrame();
    generation = wrappingAdd (generation, generationSteps);
}

void DriveHistory::clearOpenFrame() noexcept
{
    open = DriveFrame {};
    sampleCount = 0;
    valueCount = 0;
}

int DriveHistory::take (std::span<DriveFrame> destination) noexcept
{
    int taken = 0;
    auto read = frameReadCount.load (std::memory_order_relaxed);
    // One call copies at most capacity frames, even into a larger destination.
    const auto limit = std::min (destination.size(), static_cast<std::size_t> (capacity));
    while (static_cast<std::size_t> (taken) < limit && read != frameWriteCount.load (std::memory_order_acquire))
    {
        destination[static_cast<std::size_t> (taken++)] = queue[read % capacity];
        frameReadCount.store (++read, std::memory_order_release);
    }
    return taken;
}
} // namespace tolvane::dynamics
