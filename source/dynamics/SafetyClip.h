#pragma once

#include <cmath>

namespace tolvane::dynamics
{
/** Soft clip that passes levels up to -1 dBFS unchanged and approaches 0 dBFS above. */
inline double safetyClip (double v) noexcept
{
    constexpr double knee = 0.8912509381337456;  // -1 dBFS
    constexpr double room = 0.10874906186625444; // 1 - knee
    const double a = std::fabs (v);
    if (a <= knee)
        return v;
    return std::copysign (knee + room * std::tanh ((a - knee) / room), v);
}
} // namespace tolvane::dynamics
