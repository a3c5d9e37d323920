#pragma once

#include <cstdint>

namespace tolvane::dynamics
{
/** Power of the clean signal and of the colour difference over one 10 ms frame. */
struct DriveFrame
{
    double cleanMeanSquare = 0.0;
    double differenceMeanSquare = 0.0;
    std::int32_t index = 0;      // frame number, +1 from frame to frame
    std::int32_t generation = 0; // telemetry generation when the frame closed
};
} // namespace tolvane::dynamics
