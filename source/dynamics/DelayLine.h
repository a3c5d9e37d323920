#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

    /** push for count samples in turn: out[i] = push (in[i]); in and out must not overlap. */
    void pushRun (const double* in, double* out, int count) noexcept
    {
        const auto n = static_cast<std::size_t> (std::max (count, 0));
        const auto p = static_cast<std::size_t> (position);
        // The first N outputs are the stored values, oldest (at position) first; later ones are inputs.
        const std::size_t stored = std::min (n, size);
        const std::size_t tail = std::min (stored, size - p);
        std::memcpy (out, values.data() + p, tail * sizeof (double));
        std::memcpy (out + tail, values.data(), (stored - tail) * sizeof (double));
        if (n > size)
            std::memcpy (out + size, in, (n - size) * sizeof (double));

        // The newest min(n, N) inputs go where their pushes would have written them.
        const std::size_t kept = std::min (n, size);
        const std::size_t firstSlot = (p + n - kept) & (size - 1);
        const std::size_t upToEnd = std::min (kept, size - firstSlot);
        std::memcpy (values.data() + firstSlot, in + (n - kept), upToEnd * sizeof (double));
        std::memcpy (values.data(), in + (n - kept) + upToEnd, (kept - upToEnd) * sizeof (double));
        position = static_cast<std::int32_t> ((p + n) & (size - 1));
    }

    void clear() noexcept
    {
        values.fill (0.0);
        position = 0;
    }
};
} // namespace tolvane::dynamics
