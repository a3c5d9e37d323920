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

    /** Width of the plot's data area in logical pixels; the trace keeps one column per physical pixel. */
    static constexpr int plotWidth = 1310;

    GainTrace (juce::int64 totalFrames, double sampleRate, int scale = 1);

    /** Adds the figures of the block that starts at `startFrame`. */
    void add (juce::int64 startFrame, float gainReductionDb, float inputPeakDb, float outputPeakDb);

    const std::vector<Column>& getColumns() const { return data; }
    double getSeconds() const { return seconds; }
    int getScale() const { return scale; }

private:
    juce::int64 totalFrames;
    int scale;
    double seconds;
    std::vector<Column> data;
};

/** A round step for time ticks over `seconds`: about 5 to 10 ticks, from 1 ms to hours. */
double timeTickStep (double seconds);

/** A time tick's label: "1.5 s" for files under a minute, "2:30" (or "1:02:30") for longer ones. */
juce::String timeTickLabel (double seconds, double step, double totalSeconds);

/** Draws gain reduction and input and output levels over time into a PNG at the trace's scale
    (1400 x 700 logical pixels); false with a message on failure. */
bool writeGainPlot (const GainTrace& trace, const juce::File& file, juce::String& error);
} // namespace kl24::render
