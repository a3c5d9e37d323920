// kl24-host-stress: loads the built VST3 and LV2 through JUCE's hosting and does to them what
// strict hosts and validators do. Without arguments it runs the checks (GoogleTest); with --bench
// it measures block timings and prints them, asserting nothing.
#include "AllocationCounter.h"
#include "Bench.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

int main (int argc, char** argv)
{
    bool bench = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--bench") == 0)
            bench = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    // This thread is the message thread, as in a host.
    juce::ScopedJuceInitialiser_GUI juce;

    if (! kl24::stress::allocationHooksActive())
    {
        std::cerr << "kl24-host-stress: the allocation hooks are not exported; link with the dynamic list\n";
        return 2;
    }

    if (bench)
        return kl24::stress::runBench();

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
