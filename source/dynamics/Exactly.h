#pragma once

#include <functional>

namespace tolvane::dynamics
{
/** True when a and b are the same number. Ramps land exactly on their end values, and the engine
    switches between exact paths on those values, so exact comparison is intended here. */
constexpr bool isExactly (double a, double b) noexcept
{
    return std::equal_to<double>{}(a, b);
}
} // namespace tolvane::dynamics
