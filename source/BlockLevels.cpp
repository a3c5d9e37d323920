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
// Four running sums and peaks side by side, sample i in lane i % 4, so that no sample waits for the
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
    Quad peaks {}, sums {};
    Quad values;
    auto add = [&] {
        const auto absolute = reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (values) & magnitude);
        const QuadBits finite = absolute <= largest; // false for NaN and infinities: they count as +0
        const auto counted = reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (values) & finite);
        const auto countedAbsolute = reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (absolute) & finite);
        peaks = peaks < countedAbsolute ? countedAbsolute : peaks;
        sums += counted * counted;
    };
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        load (values, samples + i);
        add();
    }
    if (i < numSamples)
    {
        // The last few samples padded with +0, which changes neither a peak nor a sum.
        Sample tail[4] {};
        std::copy (samples + i, samples + numSamples, tail);
        load (values, tail);
        add();
    }

    BlockLevels levels;
    levels.peak = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
    levels.sumSquares = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return levels;
}
} // namespace

BlockLevels BlockLevels::measure (const float* samples, int numSamples) noexcept { return measureLanes (samples, numSamples); }

BlockLevels BlockLevels::measure (const double* samples, int numSamples) noexcept { return measureLanes (samples, numSamples); }
} // namespace kl24
