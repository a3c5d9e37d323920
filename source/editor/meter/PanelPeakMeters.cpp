/*
 * Runs the panel's input and output peak meters. update takes both channels' peaks each pass and
 * ages the level, hold and clip state by the elapsed time. repaintChanged packs each meter's
 * visible segments into an int and repaints a meter only when that int changes. paint draws each
 * meter from a cached base image, rebuilt when the pixel scale or font changes, with the lit
 * segments drawn over it.
 */
#include "editor/meter/PanelPeakMeters.h"

#include "ui/StereoMeter.h"

#include <cmath>

namespace kl24::meter
{
namespace
{
// This gives the gain factor for a fall at decibelsPerSecond over the given seconds: 20 dB/s over
// 0.05 s gives 10^-0.05, about 0.891.
float fall (float decibelsPerSecond, float seconds) noexcept { return std::pow (10.0f, -decibelsPerSecond * seconds / 20.0f); }

const juce::Rectangle<int> inputClipArea { 986, 218, 49, 84 };
const juce::Rectangle<int> outputClipArea { 1093, 218, 50, 84 };
const juce::Colour segmentBlue { 0xff42b9ff };
} // namespace

PanelPeakMeters::PanelPeakMeters (KL24Processor& processor, juce::Component& e) : editor (e), taps (processor) {}

void PanelPeakMeters::advance (tamsel::MeterChannel& c, float p, float dt) noexcept
{
    if (! (std::isfinite (p) && p > 0.0f))
        p = 0.0f;
    // A non-finite time counts as no time, and more than 60 s is capped.
    dt = std::isfinite (dt) ? juce::jlimit (0.0f, 60.0f, dt) : 0.0f;

    // The level decays exponentially but jumps at once to any higher peak.
    c.level = std::max (c.level * fall (levelFall, dt), p);

    // A peak at or above the hold resets the hold and restarts its time. Otherwise the time counts
    // down, and only the part of dt past it decays the hold: with 0.2 s left and dt at 0.5, the
    // hold falls for 0.3 s.
    if (p > 0.0f && p >= c.hold)
    {
        c.hold = p;
        c.holdTime = holdSeconds;
    }
    else
    {
        const float overshoot = std::max (dt - c.holdTime, 0.0f);
        c.holdTime = std::max (c.holdTime - dt, 0.0f);
        c.hold = std::max (c.hold * fall (holdFall, overshoot), p);
    }

    // Any sample at full scale (1.0 or more) restarts the clip light; otherwise the light counts
    // down to 0.
    c.clip = p >= 1.0f ? clipSeconds : std::max (c.clip - dt, 0.0f);

    // Below 0.001 (-60 dB) values snap to 0, so they stop decaying toward zero without end.
    if (c.level < 0.001f)
        c.level = 0.0f;
    if (c.hold < 0.001f)
    {
        c.hold = 0.0f;
        c.holdTime = 0.0f;
    }
}

void PanelPeakMeters::update (float dt)
{
    for (size_t i = 0; i < 2; ++i)
        advance (inputChannels[i], taps.takeInputPeak (i), dt);
    for (size_t i = 0; i < 2; ++i)
        advance (outputChannels[i], taps.takeOutputPeak (i), dt);
}

int PanelPeakMeters::segmentState (const Channels& channels) noexcept
{
    int state = 0;
    for (const auto& c : channels)
    {
        // 5 bits of lit count (0..18), 5 bits of hold index + 1 (0..18), 1 bit of clip.
        const int channelState = tamsel::meterLitCount (c.level) | ((tamsel::meterHoldIndex (c.hold) + 1) << 5)
                                 | ((c.clip > 0.0f ? 1 : 0) << 10);
        // Two channels of 11 bits fit in 22 bits, with channel 0 ending up in bits 11 to 21.
        state = (state << 11) | channelState;
    }
    return state;
}

juce::Rectangle<int> PanelPeakMeters::repaintChanged()
{
    juce::Rectangle<int> repainted;
    if (const int state = segmentState (inputChannels); state != paintedInput)
    {
        paintedInput = state;
        editor.repaint (inputRepaintArea);
        repainted = inputRepaintArea;
    }
    if (const int state = segmentState (outputChannels); state != paintedOutput)
    {
        paintedOutput = state;
        editor.repaint (outputRepaintArea);
        repainted = repainted.getUnion (outputRepaintArea);
    }
    return repainted;
}

void PanelPeakMeters::paint (juce::Graphics& g, const juce::Font& scaleFont) const
{
    if (g.clipRegionIntersects (inputClipArea))
        paintMeter (g, scaleFont, true);
    if (g.clipRegionIntersects (outputClipArea))
        paintMeter (g, scaleFont, false);
}

void PanelPeakMeters::paintMeter (juce::Graphics& g, const juce::Font& scaleFont, bool input) const
{
    // The meter's own coordinates are scaled by 1.2 and moved to the panel position; the same
    // transform places both the cached base and the lights.
    const auto meterTransform = juce::AffineTransform::scale (1.2f).translated (943.24f, 228.6f);
    const auto area = input ? juce::Rectangle<float> (37.0f, 0.0f, 16.8f, 59.0f) : juce::Rectangle<float> (148.0f, 0.0f, 16.8f, 59.0f);
    const auto& channels = input ? inputChannels : outputChannels;
    // The floor of 0.01 keeps the image size and 1/scale finite.
    const float scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);

    auto& base = bases[input ? 0 : 1];
    // The base is rebuilt when it is missing or when the pixel scale or scale font has changed;
    // otherwise it is reused as it stands.
    if (base.image.isNull() || ! juce::exactlyEqual (base.scale, scale) || base.font != scaleFont)
    {
        // Whole physical pixels around the meter, so that the image lands on the pixel grid it was drawn for.
        const auto bounds = tamsel::stereoMeterBounds (area).transformedBy (meterTransform);
        const auto pixels = (bounds * scale).getSmallestIntegerContainer();
        base.image = juce::Image (juce::Image::ARGB, std::max (pixels.getWidth(), 1), std::max (pixels.getHeight(), 1), true);
        base.origin = pixels.getPosition();
        base.scale = scale;
        base.font = scaleFont;

        juce::Graphics bg (base.image);
        // This maps meter coordinates to the image's physical pixels: the meter transform, then
        // the pixel scale, then the offset to the pixel box's corner.
        bg.addTransform (meterTransform.scaled (scale).translated (-pixels.getPosition().toFloat()));
        tamsel::drawStereoMeterBase (bg, area, input, scaleFont, segmentBlue);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        // Dividing by the scale puts the image's physical pixels back into logical coordinates at
        // its stored origin.
        g.drawImageTransformed (base.image, juce::AffineTransform::translation (base.origin.toFloat()).scaled (1.0f / scale));
    }
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (meterTransform);
    // The lights are drawn live on each paint, over the base, in meter coordinates.
    tamsel::drawStereoMeterLights (g, area, channels, segmentBlue);
}
} // namespace kl24::meter
