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

void TelemetryRun::feed (DriveHistory* history, ScopeTelemetry* scope, const double* const (&clean)[2],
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
void TelemetryRun::loop (DriveHistory* history, ScopeTelemetry* scope, const double* const (&clean)[2],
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

    for (int i = 0; i < count; ++i)
    {
        if constexpr (withHistory)
        {
            const lanes::Pair v = readSample (lanes::Pair { clean[0][i], clean[channels - 1][i] });
            const lanes::Pair d = readSample (lanes::Pair { difference[0][i], difference[channels - 1][i] });
            const lanes::Pair vv = v * v, dd = d * d;
            for (int c = 0; c < channels; ++c)
            {
                cleanSum += vv[c];
                differenceSum += dd[c];
            }
            if (__builtin_expect (++sampleCount >= frameLength, 0))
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

        if constexpr (withScope)
        {
            const lanes::Pair shown = readSample (lanes::Pair { clean[0][i], coloured[i] });
            const float value = static_cast<float> (shown[0]);
            const auto slot = static_cast<std::size_t> (p & ringMask);
            cleanSlots[slot] = value;
            colouredSlots[slot] = static_cast<float> (shown[1]);
            ++since;

            envelope = std::max (std::fabs (value), envelope * decay);
            if (__builtin_expect (envelope < ScopeTelemetry::envelopeFloor, 0))
                envelope = 0.0f;
            const float threshold = 0.25f * envelope > 0.0001f ? -0.25f * envelope : -0.0001f;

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
