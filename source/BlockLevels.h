#pragma once

#include <algorithm>
#include <cmath>

namespace kl24
{
/** Peak and energy of one channel of a processed block; non-finite samples count as silence. */
struct BlockLevels
{
    double peak = 0.0;
    double sumSquares = 0.0;

    template <typename Sample>
    static BlockLevels measure (const Sample* samples, int numSamples) noexcept
    {
        BlockLevels levels;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = static_cast<double> (samples[i]);
            if (! std::isfinite (value))
                continue;
            levels.peak = std::max (levels.peak, std::abs (value));
            levels.sumSquares += value * value;
        }
        return levels;
    }
};
} // namespace kl24
