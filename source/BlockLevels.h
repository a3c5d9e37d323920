#pragma once

namespace kl24
{
/** Peak and energy of one channel of a processed block; non-finite samples count as silence. */
struct BlockLevels
{
    double peak = 0.0;
    double sumSquares = 0.0;

    /** Measures numSamples samples; the same bits for either sample type's values and any processor. */
    static BlockLevels measure (const float* samples, int numSamples) noexcept;
    static BlockLevels measure (const double* samples, int numSamples) noexcept;
};
} // namespace kl24
