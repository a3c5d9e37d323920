#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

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
        // Four running sums and peaks side by side, so that no sample waits for the previous one's
        // addition; the finite test is a select, so the compiler can take several lanes at once.
        constexpr int lanes = 4;
        double peaks[lanes] {}, sums[lanes] {};
        auto add = [&] (int lane, Sample sample) {
            const auto value = static_cast<double> (sample);
            const double counted = std::abs (value) <= std::numeric_limits<double>::max() ? value : 0.0;
            peaks[lane] = std::max (peaks[lane], std::abs (counted));
            sums[lane] += counted * counted;
        };
        int i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                add (lane, samples[i + lane]);
        for (int lane = 0; i < numSamples; ++i, ++lane)
            add (lane, samples[i]);

        BlockLevels levels;
        levels.peak = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
        levels.sumSquares = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        return levels;
    }
};
} // namespace kl24
