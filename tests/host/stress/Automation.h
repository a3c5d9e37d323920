#pragma once

#include "AllocationCounter.h"
#include "StressHost.h"

namespace kl24::stress
{
/** What the audio thread saw while the message thread moved every parameter at random. */
struct AutomationRun
{
    std::int64_t blocks = 0;
    std::int64_t nonFinite = 0;
    std::int64_t blocksWithHeapCalls = 0;
    AllocationCounts heapCalls;
    std::string heapCallSites;
    double worstBlockMs = 0.0;
    double meanBlockMs = 0.0;
    int parameterSweeps = 0;
};

/** Processes `seconds` of noise in 32-sample blocks on an audio thread of its own, as fast as it
    can, while this (the message) thread sets every host parameter to random values and runs the
    message loop. */
AutomationRun runAutomation (const Hosted& hosted, double sampleRate, double seconds);
} // namespace kl24::stress
