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
        if (position == 0 && n == 2 * size)
        {
            // The usual run, in copies of a fixed size: out gets the stored values, oldest first,
            // then the first half of the input; the second half is stored, again from slot 0.
            std::memcpy (out, values.data(), size * sizeof (double));
            std::memcpy (out + size, in, size * sizeof (double));
            std::memcpy (values.data(), in + size, size * sizeof (double));
            return;
        }

        // The stored values oldest first, followed by the input: out is its start, and its last N
        // values are stored oldest first from slot 0, so that later runs take the usual path.
        std::array<double, size> ordered;
        for (std::size_t j = 0; j < size; ++j)
            ordered[j] = values[(static_cast<std::size_t> (position) + j) & (size - 1)];
        auto joined = [&] (std::size_t k) { return k < size ? ordered[k] : in[k - size]; };
        for (std::size_t i = 0; i < n; ++i)
            out[i] = joined (i);
        for (std::size_t j = 0; j < size; ++j)
            values[j] = joined (n + j);
        position = 0;
    }

    /** pushRun for a run whose outputs are not wanted: only what the line keeps is updated. */
    void storeRun (const double* in, int count) noexcept
    {
        if (count >= N)
        {
            std::memcpy (values.data(), in + (count - N), size * sizeof (double));
            position = 0;
            return;
        }
        for (int i = 0; i < count; ++i)
            push (in[i]);
    }

    /** pushRun for a run of count > 0 samples of which only the last output is wanted; it reads
        in[count - N - 1] onwards. */
    double pushRunLast (const double* in, int count) noexcept
    {
        const double last = count > N ? in[count - 1 - N] : values[(static_cast<std::size_t> (position + count - 1)) & (size - 1)];
        storeRun (in, count);
        return last;
    }

    void clear() noexcept
    {
        values.fill (0.0);
        position = 0;
    }
};
} // namespace tolvane::dynamics
