#pragma once

#include "dynamics/DriveHistory.h"
#include "dynamics/ScopeTelemetry.h"

namespace tolvane::dynamics
{
/** Feeds a run of samples to the history frames and the scope in one loop. Each of the two waits,
    sample after sample, for its own recursion (the frame's sums, the scope's envelope); in one loop
    each fills the other's waiting time. */
class TelemetryRun
{
public:
    /** history->addRun (clean, difference, channels, count) and scope->feedRun (clean[0], coloured,
        count) at once; either may be null. The same frames and captures as the two calls. */
    static void feed (DriveHistory* history, ScopeTelemetry* scope, const double* const (&clean)[2],
                      const double* const (&difference)[2], const double* coloured, int channels, int count) noexcept;

private:
    template <int channels, bool withHistory, bool withScope>
    static void loop (DriveHistory* history, ScopeTelemetry* scope, const double* const (&clean)[2],
                      const double* const (&difference)[2], const double* coloured, int count) noexcept;
};
} // namespace tolvane::dynamics
