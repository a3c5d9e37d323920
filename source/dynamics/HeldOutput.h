#pragma once

#include "dynamics/SampleSteps.h"

namespace tolvane::dynamics
{
/** One run of plain output (fully wet, no clip, no bypass, no key listening, no telemetry) whose air
    shelf and final writes are held back until the next run's envelope: the shelf's recursion and
    the envelope's then share one loop, and each fills the time the other waits. */
template <typename Sample>
struct HeldOutput
{
    static constexpr int channels = 2;

    int count = 0; // samples held; 0 when none
    Sample* left = nullptr;
    Sample* right = nullptr; // the left pointer again for a mono signal
    int channelCount = 0;
    double airAmount = 0.0;
    double outputGain = 1.0;
    double y[channels][sampleSteps::steadyLength]; // the coloured signal before the air shelf, both lanes
};
} // namespace tolvane::dynamics
