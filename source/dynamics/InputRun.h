#pragma once

#include "dynamics/Lanes.h"
#include "dynamics/SampleSteps.h"

namespace tolvane::dynamics
{
/** The input stage's state, carried from run to run: the internal key's filter, the input peak and
    the mean squares of both channels (side by side in pairs), the block's largest key and detector
    levels, and the first detector's peak hold while its level is followed in the input stage. */
struct InputState
{
    lanes::Pair s1, s2, peak, meanSquare;
    double keyMaximum, peakHold, levelMaximum;
    int holdCounter;
};

/** One run of the steady loop through the input stage (read, trim, keys, mean squares and, with one
    detector, its level), kept until the run goes on. The next run's input stage is computed while
    this run is in its envelope: each is a recursion where a sample waits for the one before, and
    side by side each fills the other's waiting time. */
struct InputRun
{
    static constexpr int channels = 2;

    int count = 0;               // samples computed; 0 when none
    bool singleDetector = false; // the first detector's level was followed here, for both channels
    InputState state;            // after the run, handed to the channels when the run goes on

    double dry[channels][sampleSteps::steadyLength];
    double trimmed[channels][sampleSteps::steadyLength];
    double key[channels][sampleSteps::steadyLength];                // while the key is heard
    double detectorPeak[channels][sampleSteps::steadyLength];       // without a single detector
    double detectorMeanSquare[channels][sampleSteps::steadyLength]; // without a single detector
    double external[channels][sampleSteps::steadyLength];           // the external key after its filters
    double externalLevel[sampleSteps::steadyLength];                // while the external key is blended in
    double levels[sampleSteps::steadyLength];                       // the single detector's levels, floored
    double power[channels][sampleSteps::steadyLength];              // the key's powers, in the plain case
    double keyPeak[sampleSteps::steadyLength];                      // the linked key's level, in the plain case
};
} // namespace tolvane::dynamics
