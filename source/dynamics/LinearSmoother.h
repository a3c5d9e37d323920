#pragma once

#include "dynamics/Exactly.h"

#include <cstdint>

namespace tolvane::dynamics
{
/** A linear ramp from the value in use to a target over a fixed number of samples. */
struct LinearSmoother
{
    double current = 0.0;
    double target = 0.0;
    double step = 0.0;
    std::int32_t remaining = 0;
    std::int32_t length = 1;

    /** Jumps to v with no ramp in flight. */
    void snap (double v) noexcept
    {
        current = target = v;
        step = 0.0;
        remaining = 0;
    }

    /** Starts a ramp towards v from the value in use; a target equal to the present one changes nothing. */
    void setTarget (double v) noexcept
    {
        if (isExactly (v, target))
            return;
        target = v;
        remaining = length;
        step = (target - current) / length;
    }

    /** Advances the ramp by one sample and returns the value in use. */
    double next() noexcept
    {
        if (remaining > 0)
        {
            current += step;
            if (--remaining == 0)
                current = target;
        }
        return current;
    }

    bool isRamping() const noexcept { return remaining > 0; }
};
} // namespace tolvane::dynamics
