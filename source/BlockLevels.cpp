#include "BlockLevels.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

// Built for the baseline processor and for 256-bit registers, chosen at start-up. The clone resolver
// runs while the program is being loaded, before ThreadSanitizer's runtime is up, and crashes there:
// sanitized builds keep the baseline version only.
#if defined(__SANITIZE_THREAD__) || defined(KL24_NO_WIDE_KERNELS) || ! defined(__x86_64__)
    #define KL24_LEVELS_CLONES
#else
    #define KL24_LEVELS_CLONES [[gnu::target_clones ("avx2", "default")]]
#endif

namespace kl24
{
namespace
{
// Running sums and peaks side by side, sample i in lane i % 4, so that no sample waits for the
// previous one's addition. Each lane does the same operations in the same order on either clone, and
// no multiply is fused with an add, so the result does not depend on the processor.
using Quad = double __attribute__ ((vector_size (32)));
using QuadBits = std::int64_t __attribute__ ((vector_size (32)));

// By reference: a 256-bit vector passed by value would have a different calling convention in the
// baseline and the wide clone.
inline void load (Quad& values, const float* samples) noexcept
{
    using Floats = float __attribute__ ((vector_size (16)));
    Floats narrow;
    std::memcpy (&narrow, samples, sizeof (narrow));
    values = __builtin_convertvector (narrow, Quad);
}

inline void load (Quad& values, const double* samples) noexcept { std::memcpy (&values, samples, sizeof (values)); }

template <typename Sample>
KL24_LEVELS_CLONES BlockLevels measureLanes (const Sample* samples, int numSamples) noexcept
{
    const QuadBits magnitude { INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX };
    const Quad largest { DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX };
    // Two sets of lanes, samples i to i + 3 and i + 4 to i + 7 of every eight, so that a sum waits for
    // the addition of eight samples before rather than four: the additions' latency, not their count,
    // sets this loop's pace.
    Quad peaks[2] {}, sums[2] {};
    auto add = [&] (const Quad& values, int set) {
        const auto absolute = reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (values) & magnitude);
        const QuadBits finite = absolute <= largest; // false for NaN and infinities: they count as +0
        const auto counted = reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (values) & finite);
        const auto countedAbsolute = reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (absolute) & finite);
        peaks[set] = peaks[set] < countedAbsolute ? countedAbsolute : peaks[set];
        sums[set] += counted * counted;
    };
    Quad values[2];
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        load (values[0], samples + i);
        load (values[1], samples + i + 4);
        add (values[0], 0);
        add (values[1], 1);
    }
    if (i + 4 <= numSamples)
    {
        load (values[0], samples + i);
        add (values[0], 0);
        i += 4;
    }
    if (i < numSamples)
    {
        // The last few samples padded with +0, which changes neither a peak nor a sum.
        Sample tail[4] {};
        std::copy (samples + i, samples + numSamples, tail);
        load (values[1], tail);
        add (values[1], 1);
    }

    const Quad peak = peaks[0] < peaks[1] ? peaks[1] : peaks[0];
    const Quad sum = sums[0] + sums[1];
    BlockLevels levels;
    levels.peak = std::max (std::max (peak[0], peak[1]), std::max (peak[2], peak[3]));
    levels.sumSquares = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    return levels;
}
} // namespace

BlockLevels BlockLevels::measure (const float* samples, int numSamples) noexcept { return measureLanes (samples, numSamples); }

BlockLevels BlockLevels::measure (const double* samples, int numSamples) noexcept { return measureLanes (samples, numSamples); }
} // namespace kl24
