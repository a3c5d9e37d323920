/*
 * Draws a render's peak levels and gain reduction over time as a PNG. During the render,
 * GainTrace::add maps each block's start frame to one of plotWidth × scale columns and widens that
 * column's low–high ranges. writeGainPlot then draws the picture at a logical 1400 by 700, scaled
 * up by the trace's scale. It has an input and output peak panel above a gain reduction panel,
 * with envelope turning each series into a filled band. timeTickStep and timeTickLabel choose and
 * label the time grid shared by both panels.
 */
#include "GainPlot.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace kl24::render
{
namespace
{
    // Bottom of the levels panel; lower peaks are clamped to it.
    constexpr float floorDb = -60.0f;

    // The columns' highest values joined left to right and their lowest right to left: a band
    // as wide as the values spread in each column, a line where a column holds one value.
    juce::Path envelope (const std::vector<GainTrace::Column>& columns, GainTrace::Range GainTrace::Column::*series,
                         juce::Rectangle<float> area, float top, float bottom)
    {
        // y clamps v into the range between top and bottom, which may run either way (0 to -60 for
        // levels, 0 to maxGr for gain), then maps top to the area's upper edge.
        const auto y = [&] (float v)
        { return juce::jmap (juce::jlimit (std::min (top, bottom), std::max (top, bottom), v), top, bottom, area.getY(), area.getBottom()); };
        const float columnWidth = area.getWidth() / static_cast<float> (columns.size());
        const auto x = [&] (size_t i) { return area.getX() + (static_cast<float> (i) + 0.5f) * columnWidth; };

        juce::Path path;
        std::vector<size_t> used;
        // Columns with no data are left out, so the band runs straight across a gap between the
        // nearest columns that have data.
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
        // Closing joins the last low point back to the first high point, making one filled
        // outline.
        path.closeSubPath();
        return path;
    }

    juce::String twoDigits (int value) { return juce::String (value).paddedLeft ('0', 2); }
} // namespace

GainTrace::GainTrace (juce::int64 frames, double sampleRate, int pixelScale)
    : totalFrames (std::max<juce::int64> (1, frames)), scale (std::max (1, pixelScale)),
      seconds (static_cast<double> (frames) / sampleRate), data (static_cast<size_t> (plotWidth * scale))
{
}

void GainTrace::add (juce::int64 startFrame, float gainReductionDb, float inputPeakDb, float outputPeakDb)
{
    const auto columns = static_cast<juce::int64> (data.size());
    // The column is proportional to the start frame: with 1000 columns and 48000 frames, frame
    // 24000 falls in column 500. jlimit keeps frames outside the render in range.
    const auto column = static_cast<size_t> (juce::jlimit<juce::int64> (0, columns - 1, startFrame * columns / totalFrames));
    auto& c = data[column];
    c.gainReductionDb.add (gainReductionDb);
    c.inputPeakDb.add (inputPeakDb);
    c.outputPeakDb.add (outputPeakDb);
}

double timeTickStep (double seconds)
{
    static constexpr double steps[] = { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30,
                                        60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200 };
    for (const double step : steps)
        if (seconds / step <= 10.0)
            return step;
    // Spans beyond 432000 s are marked per day.
    return 86400.0;
}

juce::String timeTickLabel (double seconds, double step, double totalSeconds)
{
    if (totalSeconds < 60.0)
    {
        // Under a minute, labels are in seconds with as many decimals as the step needs; a 0.05
        // step gives two, as in "0.35 s".
        const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
        return juce::String (seconds, decimals) + " s";
    }
    // Longer spans round to whole seconds: 70 s reads "1:10" in a 95 s span and "0:01:10" in a
    // two-hour one.
    const auto whole = static_cast<int> (std::llround (seconds));
    const int hours = whole / 3600, minutes = (whole / 60) % 60, rest = whole % 60;
    if (totalSeconds >= 3600.0)
        return juce::String (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (rest);
    return juce::String (hours * 60 + minutes) + ":" + twoDigits (rest);
}

bool writeGainPlot (const GainTrace& data, const juce::File& file, juce::String& error)
{
    const int width = 1400, height = 700, scale = data.getScale();
    juce::Image image (juce::Image::RGB, width * scale, height * scale, true);
    {
        juce::Graphics g (image);
        // Drawing uses logical pixels that this transform multiplies, so the image is 1400·scale
        // by 700·scale.
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        g.fillAll (juce::Colour (0xff15181c));
        // The levels panel takes 52% of the height below a 34-pixel margin. The gain panel starts
        // 48 pixels under it and leaves 56 at the bottom for the time labels.
        const auto levels = juce::Rectangle<float> (60.0f, 34.0f, static_cast<float> (GainTrace::plotWidth), height * 0.52f);
        const auto gain = juce::Rectangle<float> (60.0f, levels.getBottom() + 48.0f, levels.getWidth(), height - levels.getBottom() - 48.0f - 56.0f);
        const auto grid = juce::Colours::white.withAlpha (0.12f);
        const auto label = juce::Colours::white.withAlpha (0.65f);
        g.setFont (juce::FontOptions (13.0f));

        // Level ticks every 12 dB.
        for (float db = 0.0f; db >= floorDb; db -= 12.0f)
        {
            const float y = juce::jmap (db, 0.0f, floorDb, levels.getY(), levels.getBottom());
            g.setColour (grid);
            // A width of 1/scale keeps grid lines one image pixel thick at any scale.
            g.drawLine (levels.getX(), y, levels.getRight(), y, 1.0f / static_cast<float> (scale));
            g.setColour (label);
            g.drawText (juce::String (juce::roundToInt (db)) + " dB", juce::Rectangle<float> (0.0f, y - 8.0f, 54.0f, 16.0f), juce::Justification::centredRight);
        }

        // Gain reduction ticks at 1, 2, 3, 6 or 12 dB, five to eight of them.
        float maxGr = 6.0f;
        // The gain axis spans at least 6 dB and otherwise reaches the deepest reduction recorded.
        for (const auto& column : data.getColumns())
            if (! column.gainReductionDb.isEmpty())
                maxGr = std::max (maxGr, column.gainReductionDb.high);
        float grStep = 1.0f;
        // Takes the first step giving at most eight intervals, or 24 dB if none does. A deepest
        // reduction of 20 dB gives 3 dB steps, with the axis rounded up to 21 dB and ticks from 0
        // to 21.
        for (const float step : { 1.0f, 2.0f, 3.0f, 6.0f, 12.0f, 24.0f })
        {
            grStep = step;
            if (maxGr / step <= 8.0f)
                break;
        }
        maxGr = std::ceil (maxGr / grStep) * grStep;
        // The 0.01 slack keeps the last tick despite float error from the repeated additions.
        for (float db = 0.0f; db <= maxGr + 0.01f; db += grStep)
        {
            const float y = juce::jmap (db, 0.0f, maxGr, gain.getY(), gain.getBottom());
            g.setColour (grid);
            g.drawLine (gain.getX(), y, gain.getRight(), y, 1.0f / static_cast<float> (scale));
            g.setColour (label);
            // Reduction is labelled as a negative gain, so a 3 dB tick reads "-3 dB".
            g.drawText ((db > 0.0f ? "-" : "") + juce::String (juce::roundToInt (db)) + " dB", juce::Rectangle<float> (0.0f, y - 8.0f, 54.0f, 16.0f),
                        juce::Justification::centredRight);
        }

        // Time ticks at round seconds or minutes, through both panels, labelled under the lower one.
        const double seconds = data.getSeconds();
        if (seconds > 0.0)
        {
            const double step = timeTickStep (seconds);
            for (int k = 0;; ++k)
            {
                const double t = k * step;
                // The relative tolerance keeps a tick that falls exactly at the end despite
                // rounding in k * step.
                if (t > seconds * (1.0 + 1.0e-9))
                    break;
                const float x = levels.getX() + static_cast<float> (t / seconds) * levels.getWidth();
                g.setColour (grid);
                for (const auto& area : { levels, gain })
                    g.drawLine (x, area.getY(), x, area.getBottom(), 1.0f / static_cast<float> (scale));
                g.setColour (label);
                g.drawLine (x, gain.getBottom(), x, gain.getBottom() + 5.0f, 1.0f);
                const auto text = timeTickLabel (t, step, seconds);
                auto box = juce::Rectangle<float> (x - 40.0f, gain.getBottom() + 7.0f, 80.0f, 16.0f);
                // A label near the right edge is moved left to stay inside the image. The left
                // edge needs no clamp, because the first tick sits 60 pixels in.
                if (box.getRight() > static_cast<float> (width) - 2.0f)
                    box.setX (static_cast<float> (width) - 2.0f - box.getWidth());
                g.drawText (text, box, juce::Justification::centred);
            }
            g.drawText ("time (" + juce::String (seconds < 60.0 ? "seconds" : seconds < 3600.0 ? "minutes:seconds" : "hours:minutes:seconds")
                            + "), " + timeTickLabel (seconds, step < 1.0 ? step : 1.0, seconds) + " in all",
                        juce::Rectangle<float> (gain.getX(), gain.getBottom() + 28.0f, gain.getWidth(), 16.0f), juce::Justification::centred);
        }

        const auto drawSeries = [&] (GainTrace::Range GainTrace::Column::*series, juce::Rectangle<float> area, float top,
                                     float bottom, juce::Colour colour, float stroke)
        {
            const auto path = envelope (data.getColumns(), series, area, top, bottom);
            g.setColour (colour.withMultipliedAlpha (0.35f));
            g.fillPath (path);
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (stroke));
        };
        g.saveState();
        // Clipping to each panel keeps band strokes from spilling into the other panel or the
        // labels.
        g.reduceClipRegion (levels.toNearestInt());
        // Input is drawn first and more transparent, so the output band lies over it.
        drawSeries (&GainTrace::Column::inputPeakDb, levels, 0.0f, floorDb, juce::Colour (0xff5aa9e6).withAlpha (0.8f), 1.0f);
        drawSeries (&GainTrace::Column::outputPeakDb, levels, 0.0f, floorDb, juce::Colour (0xfff2b134), 1.0f);
        g.restoreState();
        g.saveState();
        g.reduceClipRegion (gain.toNearestInt());
        drawSeries (&GainTrace::Column::gainReductionDb, gain, 0.0f, maxGr, juce::Colour (0xffe4572e), 1.2f);
        g.restoreState();

        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawText ("peak level per block, dBFS: input (blue), output (amber); bands show the lowest and highest in each pixel column",
                    levels.withHeight (16.0f).translated (0.0f, -24.0f), juce::Justification::left);
        g.drawText ("gain reduction, dB", gain.withHeight (16.0f).translated (0.0f, -24.0f), juce::Justification::left);
    }

    // The PNG goes to a temporary file beside file and replaces it only once fully written, so a
    // failed write leaves any earlier plot in place.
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
