#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kl24::render
{
/** Per-block figures collected while rendering, for the plot. */
struct GainTrace
{
    double secondsPerPoint = 0.0;
    std::vector<float> gainReductionDb;
    std::vector<float> inputPeakDb;
    std::vector<float> outputPeakDb;
};

/** Draws gain reduction and input and output levels over time into a PNG; false with a message on failure. */
bool writeGainPlot (const GainTrace& trace, const juce::File& file, juce::String& error);
} // namespace kl24::render
