/*
 * Two knob painters sharing one routine that fills a gradient disc, rims it in translucent black
 * and draws a pale pointer line. The pointer's angle is interpolated by sliderPos, so 0 gives
 * startAngle and 1 gives endAngle; the painters differ only in size and colours.
 */
#include "ui/KnobDrawing.h"

namespace kl24::ui
{
namespace
{
    void plainKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill ({ top, c.x, c.y - r, bottom, c.x, c.y + r, false });
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c), 0.8f);
        // The pointer runs from 45% to 82% of the radius; its width grows with the knob but never
        // drops below 1.2.
        const auto tip = c.getPointOnCircumference (0.82f * r, angle);
        const auto base = c.getPointOnCircumference (0.45f * r, angle);
        g.setColour (juce::Colour (0xffe9e7e0));
        g.drawLine ({ base, tip }, juce::jmax (1.2f, 0.07f * r));
    }
} // namespace

void PlainKnobRenderer::draw (juce::Graphics& g, juce::Point<float> centre, float radius, PlainKnobStyle style,
                              float sliderPos, float startAngle, float endAngle) const
{
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    // Slim knobs are drawn at 70% of the given radius.
    const float r = style == PlainKnobStyle::slim ? 0.7f * radius : radius;
    plainKnob (g, centre, r, angle, juce::Colour (0xff3a3d40), juce::Colour (0xff121314));
}

void PlainGainKnob::draw (juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPos, float startAngle, float endAngle) const
{
    const auto box = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    // The radius is half the smaller side of the box inset by 3, less 0.8; a 40 by 30 box gives 24
    // / 2 - 0.8 = 11.2.
    plainKnob (g, box.getCentre(), juce::jmin (box.getWidth(), box.getHeight()) * 0.5f - 0.8f, angle,
               juce::Colour (0xffe4e6df), juce::Colour (0xff9a9d96));
}
} // namespace kl24::ui
