#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane::dynamics
{
/** A fixed delay of N samples (N a power of two). */
template <int N>
struct DelayLine
{
    static_assert (N > 0 && (N & (N - 1)) == 0);
    static constexpr size_t size = static_cast<std::size_t> (N);

    std::array<double, size> values {};
    std::int32_t position = 0;

    /** Writes x and returns the value written N samples earlier. */
    double push (double x) noexcept
    {
        const double out = values[static_cast<std::size_t> (position)];
        values[static_cast<std::size_t> (position)] = x;
        position = (position + 1) & (N - 1);
        return out;
    }

    /** push for count samples in turn: out[i] = push (in[i]). */
    void pushRun (const double* in, double* out, int count) noexcept
    {
        auto p = static_cast<std::size_t> (position);
        for (int i = 0; i < count; ++i)
        {
            out[i] = values[p];
            values[p] = in[i];
            p = (p + 1) & (size - 1);
        }
        position = static_cast<std::int32_t> (p);
    }

    void clear() noexcept
    {
        values.fill (0.0);
        position = 0;
    }
};
} // namespace tolvane::dynamics
