#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

namespace kl24::render
{
/** Gain reduction and levels gathered while rendering, one lowest and highest value per pixel
    column of the plot, so that its size does not depend on the length of the file. */
class GainTrace
{
public:
    /** The lowest and highest of the values that fell into one column. */
    struct Range
    {
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();

        bool isEmpty() const { return low > high; }
        void add (float v)
        {
            low = std::min (low, v);
            high = std::max (high, v);
        }
    };

    struct Column
    {
        Range gainReductionDb, inputPeakDb, outputPeakDb;
    };

    /** Width in pixels of the plot's data area, one column each. */
    static constexpr int columns = 1310;

    GainTrace (juce::int64 totalFrames, double sampleRate);

    /** Adds the figures of the block that starts at `startFrame`. */
    void add (juce::int64 startFrame, float gainReductionDb, float inputPeakDb, float outputPeakDb);

    const std::vector<Column>& getColumns() const { return data; }
    double getSeconds() const { return seconds; }

private:
    juce::int64 totalFrames;
    double seconds;
    std::vector<Column> data;
};

/** Draws gain reduction and input and output levels over time into a PNG; false with a message on failure. */
bool writeGainPlot (const GainTrace& trace, const juce::File& file, juce::String& error);
} // namespace kl24::render
