#include "GainPlot.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace kl24::render
{
namespace
{
    constexpr float floorDb = -60.0f;

    // The columns' highest values joined left to right and their lowest right to left: a band
    // as wide as the values spread in each column, a line where a column holds one value.
    juce::Path envelope (const std::vector<GainTrace::Column>& columns, GainTrace::Range GainTrace::Column::*series,
                         juce::Rectangle<float> area, float top, float bottom)
    {
        const auto y = [&] (float v)
        { return juce::jmap (juce::jlimit (std::min (top, bottom), std::max (top, bottom), v), top, bottom, area.getY(), area.getBottom()); };
        const auto x = [&] (size_t i) { return area.getX() + static_cast<float> (i) + 0.5f; };

        juce::Path path;
        std::vector<size_t> used;
        for (size_t i = 0; i < columns.size(); ++i)
            if (! (columns[i].*series).isEmpty())
                used.push_back (i);
        if (used.empty())
            return path;

        path.startNewSubPath (x (used.front()), y ((columns[used.front()].*series).high));
        for (const auto i : used)
            path.lineTo (x (i), y ((columns[i].*series).high));
        for (auto i = used.rbegin(); i != used.rend(); ++i)
            path.lineTo (x (*i), y ((columns[*i].*series).low));
        path.closeSubPath();
        return path;
    }
} // namespace

GainTrace::GainTrace (juce::int64 frames, double sampleRate)
    : totalFrames (std::max<juce::int64> (1, frames)), seconds (static_cast<double> (frames) / sampleRate), data (columns)
{
}

void GainTrace::add (juce::int64 startFrame, float gainReductionDb, float inputPeakDb, float outputPeakDb)
{
    const auto column = static_cast<size_t> (juce::jlimit<juce::int64> (0, columns - 1, startFrame * columns / totalFrames));
    auto& c = data[column];
    c.gainReductionDb.add (gainReductionDb);
    c.inputPeakDb.add (inputPeakDb);
    c.outputPeakDb.add (outputPeakDb);
}

bool writeGainPlot (const GainTrace& data, const juce::File& file, juce::String& error)
{
    const int width = 1400, height = 700;
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff15181c));
        const auto levels = juce::Rectangle<float> (60.0f, 30.0f, width - 90.0f, height * 0.55f);
        const auto gain = juce::Rectangle<float> (60.0f, levels.getBottom() + 40.0f, width - 90.0f, height - levels.getBottom() - 80.0f);

        g.setFont (juce::FontOptions (13.0f));
        for (float db = 0.0f; db >= floorDb; db -= 12.0f)
        {
            const float y = juce::jmap (db, 0.0f, floorDb, levels.getY(), levels.getBottom());
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawHorizontalLine (juce::roundToInt (y), levels.getX(), levels.getRight());
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.drawText (juce::String (juce::roundToInt (db)), 5, juce::roundToInt (y) - 8, 48, 16, juce::Justification::centredRight);
        }

        float maxGr = 6.0f;
        for (const auto& column : data.getColumns())
            if (! column.gainReductionDb.isEmpty())
                maxGr = std::max (maxGr, column.gainReductionDb.high);
        maxGr = std::ceil (maxGr / 3.0f) * 3.0f;
        for (float db = 0.0f; db <= maxGr; db += 3.0f)
        {
            const float y = juce::jmap (db, 0.0f, maxGr, gain.getY(), gain.getBottom());
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawHorizontalLine (juce::roundToInt (y), gain.getX(), gain.getRight());
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.drawText (juce::String (-juce::roundToInt (db)), 5, juce::roundToInt (y) - 8, 48, 16, juce::Justification::centredRight);
        }

        const auto drawSeries = [&] (GainTrace::Range GainTrace::Column::*series, juce::Rectangle<float> area, float top,
                                     float bottom, juce::Colour colour, float stroke)
        {
            const auto path = envelope (data.getColumns(), series, area, top, bottom);
            g.setColour (colour.withMultipliedAlpha (0.55f));
            g.fillPath (path);
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (stroke));
        };
        drawSeries (&GainTrace::Column::inputPeakDb, levels, 0.0f, floorDb, juce::Colour (0xff5aa9e6).withAlpha (0.8f), 1.0f);
        drawSeries (&GainTrace::Column::outputPeakDb, levels, 0.0f, floorDb, juce::Colour (0xfff2b134), 1.0f);
        drawSeries (&GainTrace::Column::gainReductionDb, gain, 0.0f, maxGr, juce::Colour (0xffe4572e), 1.2f);

        const double seconds = data.getSeconds();
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawText ("input peak (blue) and output peak (amber), dBFS", levels.withHeight (16.0f).translated (0.0f, -22.0f), juce::Justification::left);
        g.drawText ("gain reduction, dB", gain.withHeight (16.0f).translated (0.0f, -22.0f), juce::Justification::left);
        g.drawText (juce::String (seconds, 2) + " s", gain.withTop (gain.getBottom() + 6.0f).withHeight (16.0f), juce::Justification::right);
    }

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            error = "Could not write the plot " + file.getFullPathName() + ".";
            return false;
        }
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "Could not write the plot " + file.getFullPathName() + ".";
        return false;
    }
    return true;
}
} // namespace kl24::render
