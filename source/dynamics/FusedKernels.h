#pragma once

// The colour stage's kernels with fused multiply-add, for the files that build them: each file is
// built for its own processor (DriveKernelsFused.cpp for AVX2 and FMA, DriveKernelsFused32.cpp for
// those with AVX-512VL's 32 vector registers too) and gets its own copy, so that no code built for
// one runs on a processor meant for another. The same operations in both: the same bits.
#include "dynamics/DriveKernels.h"

#include <immintrin.h>

namespace tolvane::dynamics::driveKernels
{
namespace
{
    // The filters' multiply-adds with one rounding. The types are local to the file, so the kernels
    // built from them are too: none can stand in for a kernel of another set at link time.
    struct Fused
    {
#if defined(__AVX512VL__)
        static constexpr bool channelsApart = false;
#else
        static constexpr bool channelsApart = true;
#endif
        [[gnu::always_inline]] static inline lanes::Quad mulAdd (lanes::Quad a, lanes::Quad b, lanes::Quad c) noexcept
        {
            return _mm256_fmadd_pd (a, b, c);
        }
        [[gnu::always_inline]] static inline double mulAdd (double a, double b, double c) noexcept
        {
            return _mm_cvtsd_f64 (_mm_fmadd_sd (_mm_set_sd (a), _mm_set_sd (b), _mm_set_sd (c)));
        }
    };

    template <std::size_t channels>
    void chunkFused (const DriveStage& s, Channel* const* ch, const double* const* x, double* const* deviation, int count,
                     double drive, double preGain, double warmth) noexcept
    {
        Kernels<Fused>::chunk<lanes::Quad, channels, true> (s, ch, x, deviation, count, drive, preGain, warmth);
    }
    template <std::size_t channels>
    void oneFused (const DriveStage& s, Channel* const* ch, const double* x, double* deviation, double drive,
                   double preGain, double warmth) noexcept
    {
        Kernels<Fused>::one<lanes::Quad, channels, true> (s, ch, x, deviation, drive, preGain, warmth);
    }

    constexpr Table fusedTable { { &chunkFused<1>, &chunkFused<2> }, { &oneFused<1>, &oneFused<2> } };
} // namespace
} // namespace tolvane::dynamics::driveKernels
