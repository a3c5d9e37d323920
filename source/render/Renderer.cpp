/*
 * Paints a shaded knob in three layers: a plate drawn with vector gradients, a body image from the
 * shared BodyCache sized to the physical pixels, and a pointer turned to the slider angle. The
 * pointer is two dots on the fluted style and a groove with a line on the slim one. The fluted
 * flutes follow the angle through a phase index, so turning the knob picks a different cached
 * image instead of rotating one. k scales stroke widths and offsets with the radius.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace kl24::knob
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

juce::ColourGradient vertical (juce::Colour top, float topY, juce::Colour bottom, float bottomY, float x)
{
    return juce::ColourGradient (top, x, topY, bottom, x, bottomY, false);
}

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
}

// Draws the plate under the body and returns the body's centre.
juce::Point<float> drawPlate (juce::Graphics& g, juce::Point<float> c, float r, Style style, float k)
{
    if (style == Style::slim)
    {
        // The slim plate is a dark disc at 0.883 r with a thin ring just outside it, brighter at
        // the bottom; the body centre stays at c.
        const float r0 = 0.883f * r;
        g.setGradientFill (vertical (juce::Colour (0xff171b1e), c.y - r0, juce::Colour (0xff0a0b0c), c.y + r0, c.x));
        g.fillEllipse (circle (c, r0));

        const float ring = r0 + 0.15f * k;
        g.setGradientFill (vertical (juce::Colours::white.withAlpha (0.2f), c.y - ring, juce::Colours::white.withAlpha (0.4f), c.y + ring, c.x));
        g.drawEllipse (circle (c, ring), 0.55f * k);
        return c;
    }

    // The fluted plate reaches 0.6 k past the body, with a faint arc over the top; the dark disc
    // is shifted down and right while the body is raised 0.6 k, so the disc shows below the body.
    const float plate = r + 0.6f * k;
    g.setGradientFill (vertical (juce::Colour (0xff303332), c.y - r, juce::Colour (0xff171a1a), c.y + r, c.x));
    g.fillEllipse (circle (c, plate));
    g.setColour (juce::Colour (0xff101212));
    g.drawEllipse (circle (c, plate), 0.6f * k);

    juce::Path arc;
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, -1.15f, 1.15f, true);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.strokePath (arc, juce::PathStrokeType (0.45f * k));

    g.setColour (juce::Colour (0xff0c0e0e));
    g.fillEllipse (circle ({ c.x + 0.2f * k, c.y + 0.7f * k }, r - 0.2f * k));
    return { c.x, c.y - 0.6f * k };
}

void drawDots (juce::Graphics& g, const juce::AffineTransform& t, float r, float k)
{
    // Both dots sit straight up in knob space, at 0.66 r and 0.9025 r from the centre; each gets a
    // black disc 0.5 k wider underneath.
    for (const auto& [diameter, y] : { std::pair { 0.06f * r, -0.66f * r }, std::pair { 0.052f * r, -0.9025f * r } })
    {
        const auto centre = juce::Point<float> (0.0f, y).transformedBy (t);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (circle (centre, 0.5f * (diameter + 0.5f * k)));
        g.setColour (juce::Colour (0xffe9e7e0));
        g.fillEllipse (circle (centre, 0.5f * diameter));
    }
}

void drawGroove (juce::Graphics& g, const juce::AffineTransform& t, juce::Point<float> body, float r, float k)
{
    const float w = 0.075f * r;
    const float top = -(0.41f * r + 0.4f);
    const float bottom = -0.30875f * r;

    juce::Path groove;
    groove.addRoundedRectangle (-0.5f * w, top, w, bottom - top, 0.28f * w);
    groove.applyTransform (t);

    g.setColour (juce::Colours::white.withAlpha (0.22f));
    // A light copy shifted down and right is filled first; the dark groove then covers all but its
    // lower-right edge.
    g.fillPath (groove, juce::AffineTransform::translation (0.3f * k, 0.45f * k));
    g.setGradientFill (vertical (juce::Colour (0xff060708), body.y - 0.5f * r, juce::Colour (0xff1a1e20), body.y + 0.5f * r, body.x));
    g.fillPath (groove);

    const juce::Line<float> line (juce::Point<float> (0.0f, -0.74f * r).transformedBy (t),
                                  juce::Point<float> (0.0f, -0.848f * r).transformedBy (t));
    const juce::Point<float> shadowOffset (0.2f * k, 0.25f * k);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    // The line is stroked three times, as an offset shadow, a main stroke and a thin bright core,
    // in that order.
    g.drawLine ({ line.getStart() + shadowOffset, line.getEnd() + shadowOffset }, 1.5f * k);
    g.setColour (juce::Colour (0xffcdd0cd));
    g.drawLine (line, k);
    g.setColour (juce::Colour (0xffeceee9).withAlpha (0.7f));
    g.drawLine (line, 0.36f * k);
}
} // namespace

int Renderer::bodySize (double radius, double pixelScale)
{
    // 4 · radius · scale is twice the diameter in physical pixels: radius 24 at scale 2 gives 192.
    // NaN and sizes under 32 fail the test below and give 32; larger sizes are capped at 2048.
    const double size = std::round (4.0 * radius * pixelScale);
    if (! (size >= 32.0))
        return 32;
    return static_cast<int> (std::min (size, 2048.0));
}

int Renderer::flutePhase (double angle)
{
    const double period = static_cast<double> (BodyCache::flutePeriod);
    if (! std::isfinite (angle))
        return 0;
    // The double fmod folds negative angles into [0, period); with π/2 subtracted, an angle of π/2
    // gives phase 0.
    const double turned = std::fmod (std::fmod (angle - pi / 2.0, period) + period, period);
    const auto phase = static_cast<int> (std::nearbyint (turned / period * BodyCache::phaseCount));
    // Rounding near the end of the period can give phaseCount, which % folds back to 0.
    return phase % BodyCache::phaseCount;
}

void Renderer::draw (juce::Graphics& g, juce::Point<float> centre, float radius, Style style,
                     float sliderPos, float startAngle, float endAngle) const
{
    // The negated test also rejects a NaN radius.
    if (! (radius > 0.0f))
        return;

    // A radius of 12 gives k = 0.8, and 48 gives 2.
    const float k = std::clamp (radius / 24.0f, 0.8f, 4.0f);
    const auto body = drawPlate (g, centre, radius, style, k);

    const double angle = static_cast<double> (startAngle) + static_cast<double> (sliderPos) * (static_cast<double> (endAngle) - startAngle);
    const int phase = style == Style::fluted ? flutePhase (angle) : 0;
    const int size = bodySize (radius, g.getInternalContext().getPhysicalPixelScaleFactor());

    const auto image = bodies->get (style, size, phase);
    // Without a valid image the plate and pointer are still drawn.
    if (image.isValid())
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, circle (body, radius));
    }

    // Rotation first, then translation to the body centre, so the pointer geometry is written in
    // knob space with negative y pointing up.
    const auto t = juce::AffineTransform::rotation (static_cast<float> (angle)).translated (body.x, body.y);
    if (style == Style::fluted)
        drawDots (g, t, radius, k);
    else
        drawGroove (g, t, body, radius, k);
}
} // namespace kl24::knob
