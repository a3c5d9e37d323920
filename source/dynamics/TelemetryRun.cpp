#include "dynamics/TelemetryRun.h"

#include "dynamics/Lanes.h"
#include "dynamics/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tolvane::dynamics
{
namespace
{
    // Values outside plus or minus 1000000 are clamped, and ones that are not finite give 0: the
    // sample reading's bound, on two values at once without a branch.
    using sampleSteps::readSample;

    constexpr std::int64_t ringMask = ScopeTelemetry::ringLength - 1;
} // namespace

// Built for the baseline processor and for 256-bit registers, chosen at start-up, as the steady
// loop is (and for the same reasons only the baseline one in sanitized builds and builds that
// define KL24_NO_WIDE_KERNELS); neither fuses a multiply and an add, so both give the same bits.
#if defined(__SANITIZE_THREAD__) || defined(KL24_NO_WIDE_KERNELS)
    #define KL24_TELEMETRY_CLONES
#else
    #define KL24_TELEMETRY_CLONES [[gnu::target_clones ("avx2", "default")]]
#endif

KL24_TELEMETRY_CLONES void TelemetryRun::feed (DriveHistory* history, ScopeTelemetry* scope, const double* const (&clean)[2],
                         const double* const (&difference)[2], const double* coloured, int channels, int count) noexcept
{
    if (history != nullptr && scope != nullptr)
        channels == 2 ? loop<2, true, true> (history, scope, clean, difference, coloured, count)
                      : loop<1, true, true> (history, scope, clean, difference, coloured, count);
    else if (history != nullptr)
        channels == 2 ? loop<2, true, false> (history, scope, clean, difference, coloured, count)
                      : loop<1, true, false> (history, scope, clean, difference, coloured, count);
    else if (scope != nullptr)
        loop<1, false, true> (history, scope, clean, difference, coloured, count);
}

template <int channels, bool withHistory, bool withScope>
[[gnu::always_inline]] inline void TelemetryRun::loop (DriveHistory* history, ScopeTelemetry* scope, const double* const (&clean)[2],
                         const double* const (&difference)[2], const double* coloured, int count) noexcept
{
    // Both states in locals, so that they stay in registers; written back at the end (and around
    // the rare frame ends and captures).
    DriveHistory* const h = history;
    double cleanSum = withHistory ? h->open.cleanMeanSquare : 0.0, differenceSum = withHistory ? h->open.differenceMeanSquare : 0.0;
    int sampleCount = withHistory ? h->sampleCount : 0;
    const int frameLength = withHistory ? h->frameLength : 0;

    ScopeTelemetry* const s = scope;
    std::int64_t p = withScope ? s->writePosition : 0;
    int since = withScope ? s->sinceCapture : 0;
    float envelope = withScope ? s->envelope : 0.0f;
    bool armed = withScope && s->armed;
    float* const cleanSlots = withScope ? s->cleanRing.data() : nullptr;
    float* const colouredSlots = withScope ? s->colouredRing.data() : nullptr;
    const float decay = withScope ? s->envelopeDecay : 0.0f;
    const int minimumPeriod = withScope ? s->minimumPeriod : 0, maximumSpan = withScope ? s->maximumSpan : 0;
    const int minimumInterval = withScope ? s->minimumInterval : 0, window = withScope ? s->window : 0;
    // The signals' pointers in locals too: read through the arrays, they were loaded again every
    // sample after the ring's stores.
    const double* const clean0 = clean[0];
    const double* const cleanLast = clean[channels - 1];
    const double* const difference0 = difference[0];
    const double* const differenceLast = difference[channels - 1];

    // In runs that end at the open frame's end (or the block's), so that no sample counts towards
    // the frame or tests for its end.
    for (int i = 0; i < count;)
    {
        const int runStart = i;
        const int runEnd = withHistory ? std::min (count, i + std::max (1, frameLength - sampleCount)) : count;
        for (; i < runEnd; ++i)
        {
            // With the history on, the scope's clean sample is the history's first one, already read.
            lanes::Pair v {};
            if constexpr (withHistory)
            {
                v = readSample (lanes::Pair { clean0[i], cleanLast[i] });
                const lanes::Pair d = readSample (lanes::Pair { difference0[i], differenceLast[i] });
                const lanes::Pair vv = v * v, dd = d * d;
                for (int c = 0; c < channels; ++c)
                {
                    cleanSum += vv[c];
                    differenceSum += dd[c];
                }
            }

            if constexpr (withScope)
            {
                // The bound on a pair: without a branch, unlike the single value's.
                const lanes::Pair shown = readSample (lanes::Pair { withHistory ? coloured[i] : clean0[i], withHistory ? 0.0 : coloured[i] });
                const float value = static_cast<float> (withHistory ? v[0] : shown[0]);
                const auto slot = static_cast<std::size_t> (p & ringMask);
                cleanSlots[slot] = value;
                colouredSlots[slot] = static_cast<float> (withHistory ? shown[0] : shown[1]);
                ++since;

                envelope = std::max (std::fabs (value), envelope * decay);
                if (__builtin_expect (envelope < ScopeTelemetry::envelopeFloor, 0))
                    envelope = 0.0f;
                // Below -0.0001 and below a quarter of the envelope; -0.25f * envelope is exact, so this
                // is the same value as taking the larger of 0.25f * envelope and 0.0001f, negated.
                // In this order std::min is the processor's minimum, one instruction.
                const float threshold = std::min (-0.0001f, -0.25f * envelope);

                bool captured = false;
                if (value < threshold)
                {
                    armed = true;
                }
                else if (value >= 0.0f && armed)
                {
                    armed = false;
                    s->crossings = { s->crossings[1], s->crossings[2], p };
                    const std::int64_t a = s->crossings[0];
                    const std::int64_t span = p - a;
                    if (a >= 0 && span >= 2 * minimumPeriod && span <= maximumSpan && since >= minimumInterval)
                    {
                        since = 0;
                        s->capture (a, static_cast<int> (span), true);
                        captured = true;
                    }
                }
                if (! captured && since >= 3 * minimumInterval && p + 1 >= window)
                {
                    since = 0;
                    s->capture (p + 1 - window, window, false);
                }
                ++p;
            }
        }
        if constexpr (withHistory)
        {
            sampleCount += runEnd - runStart;
            if (sampleCount >= frameLength)
            {
                h->open.cleanMeanSquare = cleanSum;
                h->open.differenceMeanSquare = differenceSum;
                h->valueCount += (sampleCount - h->sampleCount) * channels;
                h->sampleCount = sampleCount;
                h->closeFrame();
                cleanSum = h->open.cleanMeanSquare;
                differenceSum = h->open.differenceMeanSquare;
                sampleCount = h->sampleCount;
            }
        }
    }

    if constexpr (withHistory)
    {
        h->open.cleanMeanSquare = cleanSum;
        h->open.differenceMeanSquare = differenceSum;
        h->valueCount += (sampleCount - h->sampleCount) * channels;
        h->sampleCount = sampleCount;
    }
    if constexpr (withScope)
    {
        s->writePosition = p;
        s->sinceCapture = since;
        s->envelope = envelope;
        s->armed = armed;
    }
}
} // namespace tolvane::dynamics
