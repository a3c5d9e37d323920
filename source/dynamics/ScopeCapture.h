#pragma once

#include <cstdint>
#include <vector>

namespace tolvane::dynamics
{
/** One captured stretch of the clean and coloured signals. */
struct ScopeCapture
{
    static constexpr int capacity = 4096;

    std::vector<float> clean = std::vector<float> (capacity);
    std::vector<float> coloured = std::vector<float> (capacity);
    std::int32_t length = 0;  // valid samples
    bool triggered = false;   // two cycles between rising zero crossings (else a plain window)
};
} // namespace tolvane::dynamics
