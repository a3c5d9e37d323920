#pragma once

#include "dynamics/DriveFrame.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace tolvane::dynamics
{
/** 10 ms power frames of the character signals, passed from the audio thread to one consumer
    through a lock-free single-producer, single-consumer queue. */
class DriveHistory
{
public:
    static constexpr int capacity = 512;

    // Audio thread -------------------------------------------------------------------------------

    /** Sets the frame length in samples (at least 1). */
    void setFrameLength (int samples) noexcept;
    int getFrameLength() const noexcept { return frameLength; }

    /** Reads the consumer flag once for the block; a change restarts the open frame and the
        generation. Returns whether frames are to be accumulated in this block. */
    bool beginBlock() noexcept;

    /** Adds one channel's clean and difference values to the open frame. */
    void add (double clean, double difference) noexcept;

    /** Ends a sample; closes and queues the frame once it is full. */
    void endSample() noexcept;

    /** add for each of channels (1 or 2) channels, then endSample, for count samples in turn:
        the same frames, bit for bit. */
    void addRun (const double* const (&clean)[2], const double* const (&difference)[2], int channels, int count) noexcept;

    /** addRun of count samples of +0.0 on channels channels. */
    void addSilence (int channels, int count) noexcept;

    /** Clears the open frame and advances the generation (prepare: 2, reset: 1). */
    void restart (int generationSteps) noexcept;

    std::int32_t getGeneration() const noexcept { return generation; }

    // Consumer (message thread) ------------------------------------------------------------------

    /** Switches accumulation on or off from the next block on. */
    void setEnabled (bool shouldBeEnabled) noexcept { historyEnabled.store (shouldBeEnabled); }
    bool isEnabled() const noexcept { return historyEnabled.load(); }

    /** Moves queued frames, oldest first, into destination; returns how many. */
    int take (std::span<DriveFrame> destination) noexcept;

    /** Number of the last frame closed, queued or dropped. */
    std::int32_t getLatestFrameIndex() const noexcept { return latestFrameIndex.load (std::memory_order_acquire); }

private:
    friend class TelemetryRun;

    void clearOpenFrame() noexcept;
    void closeFrame() noexcept;

    std::array<DriveFrame, capacity> queue {};
    std::atomic<std::uint32_t> frameWriteCount { 0 };
    std::atomic<std::uint32_t> frameReadCount { 0 };
    std::atomic<std::int32_t> latestFrameIndex { 0 };
    std::atomic<bool> historyEnabled { false };

    DriveFrame open;
    int frameLength = 480;
    int sampleCount = 0;
    int valueCount = 0;
    std::int32_t frameCounter = 0;
    std::int32_t generation = 0;
    bool lastEnabled = false;
};
} // namespace tolvane::dynamics
