#include "GainPlot.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace kl24::render
{
namespace
{
    constexpr float floorDb = -60.0f;

    juce::Path trace (const std::vector<float>& values, juce::Rectangle<float> area, float top, float bottom)
    {
        juce::Path path;
        const auto count = values.size();
        for (size_t i = 0; i < count; ++i)
        {
            const float x = area.getX() + area.getWidth() * static_cast<float> (i) / static_cast<float> (std::max<size_t> (1, count - 1));
            const float v = juce::jlimit (std::min (top, bottom), std::max (top, bottom), values[i]);
            const float y = juce::jmap (v, top, bottom, area.getY(), area.getBottom());
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    }
} // namespace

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
        for (float v : data.gainReductionDb)
            maxGr = std::max (maxGr, v);
        maxGr = std::ceil (maxGr / 3.0f) * 3.0f;
        for (float db = 0.0f; db <= maxGr; db += 3.0f)
        {
            const float y = juce::jmap (db, 0.0f, maxGr, gain.getY(), gain.getBottom());
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawHorizontalLine (juce::roundToInt (y), gain.getX(), gain.getRight());
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.drawText (juce::String (-juce::roundToInt (db)), 5, juce::roundToInt (y) - 8, 48, 16, juce::Justification::centredRight);
        }

        g.setColour (juce::Colour (0xff5aa9e6).withAlpha (0.8f));
        g.strokePath (trace (data.inputPeakDb, levels, 0.0f, floorDb), juce::PathStrokeType (1.2f));
        g.setColour (juce::Colour (0xfff2b134));
        g.strokePath (trace (data.outputPeakDb, levels, 0.0f, floorDb), juce::PathStrokeType (1.2f));
        g.setColour (juce::Colour (0xffe4572e));
        g.strokePath (trace (data.gainReductionDb, gain, 0.0f, maxGr), juce::PathStrokeType (1.6f));

        const double seconds = data.secondsPerPoint * static_cast<double> (data.gainReductionDb.size());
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
