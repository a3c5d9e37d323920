#pragma once

#include "dynamics/ScopeCapture.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tolvane::dynamics
{
/** Recent clean and coloured samples of channel 0, from which the audio thread captures two-cycle
    snapshots (or a plain window) for one consumer. */
class ScopeTelemetry
{
public:
    static constexpr int ringLength = 8192;
    /** The envelope is taken as 0 below this level in runs. It matters only through the crossing
        threshold, which is the same for any envelope below 4 x 0.0001; and the flushed envelope
        differs from feed's only while both are below the floor (the first larger sample sets both
        to its magnitude). It spares the decay's products their slow subnormal range, and lets
        silence leave the envelope alone once it is 0. */
    static constexpr float envelopeFloor = 0.0001f;

    /** Allocates the rings and the capture; the only allocation. */
    ScopeTelemetry();

    // Audio thread -------------------------------------------------------------------------------

    /** Sets the timing constants for sampleRate and restarts. */
    void prepare (double sampleRate) noexcept;

    /** Reads the consumer flag once for the block; a change restarts. Returns whether to feed. */
    bool beginBlock() noexcept;

    /** Feeds one sample of the clean and coloured signals. */
    void feed (double clean, double coloured) noexcept;

    /** feed for count samples in turn: the same captures at the same samples. */
    void feedRun (const double* clean, const double* coloured, int count) noexcept;

    /** feedRun of count samples of +0.0 on both signals. */
    void feedSilence (int count) noexcept;

    /** Forgets the recent signal and the crossing history; a waiting capture stays. */
    void restart() noexcept;

    // Consumer (message thread) ------------------------------------------------------------------

    void setEnabled (bool shouldBeEnabled) noexcept { scopeEnabled.store (shouldBeEnabled); }
    bool isEnabled() const noexcept { return scopeEnabled.load(); }

    /** True while a capture waits for the consumer. */
    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }

    /** Copies a waiting capture into destination (whole vectors) and hands the slot back. */
    bool take (ScopeCapture& destination);

    /** Hands a waiting capture back without copying it. */
    bool discard() noexcept;

    int getMinimumPeriod() const noexcept { return minimumPeriod; }
    int getMaximumSpan() const noexcept { return maximumSpan; }
    int getWindow() const noexcept { return window; }
    int getMinimumInterval() const noexcept { return minimumInterval; }

private:
    friend class TelemetryRun;

    void capture (std::int64_t from, int length, bool isTriggered) noexcept;

    std::vector<float> cleanRing;
    std::vector<float> colouredRing;
    ScopeCapture latest;
    std::atomic<bool> ready { false };
    std::atomic<bool> scopeEnabled { false };
    std::int64_t writePosition = 0;
    std::array<std::int64_t, 3> crossings { -1, -1, -1 };
    int minimumPeriod = 12;
    int maximumSpan = 2400;
    int window = 960;
    int minimumInterval = 1600;
    int sinceCapture = 0;
    float envelope = 0.0f;
    float envelopeDecay = 0.9999f;
    bool armed = false;
    bool lastEnabled = false;
};
} // namespace tolvane::dynamics
