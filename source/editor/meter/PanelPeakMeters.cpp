#include "editor/meter/PanelPeakMeters.h"

#include "ui/StereoMeter.h"

#include <cmath>

namespace kl24::meter
{
namespace
{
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
    dt = std::isfinite (dt) ? juce::jlimit (0.0f, 60.0f, dt) : 0.0f;

    c.level = std::max (c.level * fall (levelFall, dt), p);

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

    c.clip = p >= 1.0f ? clipSeconds : std::max (c.clip - dt, 0.0f);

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
    const auto meterTransform = juce::AffineTransform::scale (1.2f).translated (943.24f, 228.6f);

    if (g.clipRegionIntersects (inputClipArea))
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (meterTransform);
        tamsel::drawStereoMeter (g, { 37.0f, 0.0f, 16.8f, 59.0f }, true, scaleFont, inputChannels, segmentBlue);
    }
    if (g.clipRegionIntersects (outputClipArea))
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (meterTransform);
        tamsel::drawStereoMeter (g, { 148.0f, 0.0f, 16.8f, 59.0f }, false, scaleFont, outputChannels, segmentBlue);
    }
}
} // namespace kl24::meter
