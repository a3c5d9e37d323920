/*
 * Lays out the VU meter's face, turns levels into needle angles and turns angles into repaint
 * rectangles. vuFace derives the face, the scale ends, the radius and the pivot from a content
 * area. needleAngleFor maps a relative level onto the scale. needleArea clips the needle's segment
 * to the face with clipSegment, then grows it for line width and shadow.
 */
#include "editor/meter/VuFace.h"

#include "ui/ScreenGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kl24::meter
{
namespace
{
// The part of a segment inside a rectangle (Liang-Barsky), or nothing when it misses it.
std::optional<juce::Line<float>> clipSegment (juce::Line<float> line, juce::Rectangle<float> r) noexcept
{
    const auto start = line.getStart();
    const float dx = line.getEndX() - start.x;
    const float dy = line.getEndY() - start.y;
    float t0 = 0.0f, t1 = 1.0f;

    const auto edge = [&] (float p, float q)
    {
        // A p of 0 means the segment runs parallel to this edge, so it is kept only if it starts
        // on the inner side (q >= 0).
        if (juce::exactlyEqual (p, 0.0f))
            return q >= 0.0f;
        const float t = q / p;
        // A negative p enters through this edge and raises the start parameter; a positive p
        // leaves through it and lowers the end.
        if (p < 0.0f)
            t0 = std::max (t0, t);
        else
            t1 = std::min (t1, t);
        return t0 <= t1;
    };

    if (! (edge (-dx, start.x - r.getX()) && edge (dx, r.getRight() - start.x)
           && edge (-dy, start.y - r.getY()) && edge (dy, r.getBottom() - start.y)))
        return std::nullopt;

    return juce::Line<float> (start.x + t0 * dx, start.y + t0 * dy, start.x + t1 * dx, start.y + t1 * dy);
}
} // namespace

juce::Point<float> VuFace::pointAt (float angle, float atRadius) const noexcept
{
    return { pivot.x + atRadius * std::sin (angle), pivot.y - atRadius * std::cos (angle) };
}

VuFace vuFace() { return vuFace (kl24::screen::data); }

VuFace vuFace (juce::Rectangle<int> data)
{
    const auto d = data.toFloat();
    VuFace v;
    v.face = { d.getX() + 0.05f * d.getWidth(), d.getY() + 16.0f, 0.9f * d.getWidth(), 74.0f };
    v.scaleLeft = v.face.getX() + 12.0f;
    v.scaleRight = v.face.getRight() - 12.0f;
    // The chord between the scale ends subtends twice halfSpan, so radius = (span / 2) / sin
    // (halfSpan).
    v.radius = v.span() / 2.0f / std::sin (halfSpan);
    // Putting the pivot one radius below face top + 26 places the arc's top, at angle 0, 26 pixels
    // into the face.
    v.pivot = { v.face.getCentreX(), v.face.getY() + 26.0f + v.radius };
    return v;
}

float scaleAngle (float vu) noexcept
{
    const float a = std::pow (10.0f, vu / 20.0f);
    // Example: vu = 0 gives a = 1 and 0.9 * 0.83775806 / 1.3125376 - halfSpan = 0.1556, which is
    // zeroVuAngle; vu = -20 gives a = 0.1 and so -halfSpan.
    return (a - 0.1f) * 0.83775806f / 1.3125376f - halfSpan;
}

float needleAngleFor (float relativeDb) noexcept
{
    // Levels below -22 dB sit at the rest. The 3.6 dB cap bounds the mapping, and the clamp keeps
    // the needle within the end stops.
    if (! (relativeDb >= -22.0f)) // NaN rests too
        return restAngle;
    return std::clamp (scaleAngle (std::min (relativeDb, 3.6f)), -endStop, endStop);
}

float relativeLevel (float vuLevel, float reference) noexcept
{
    const float db = vuLevel > 0.0f ? std::max (20.0f * std::log10 (vuLevel), -100.0f) : -100.0f;
    return db - reference;
}

juce::Rectangle<int> needleArea (float angle)
{
    const auto v = vuFace();
    // The needle runs from the pivot to 9 pixels past the arc. Only its part on the face is
    // repainted, and a needle that misses the face gives an empty rectangle.
    const auto clipped = clipSegment ({ v.pivot, v.pointAt (angle, v.radius + 9.0f) }, v.face);
    if (! clipped)
        return {};

    const auto box = juce::Rectangle<float> (clipped->getStart(), clipped->getEnd());
    // Left and top: line width and antialiasing; right and bottom also cover the shadow's offset (1.3, 2.4).
    const auto grown = juce::Rectangle<float>::leftTopRightBottom (box.getX() - 2.0f, box.getY() - 2.0f,
                                                                   box.getRight() + 3.3f, box.getBottom() + 4.4f);
    return grown.getSmallestIntegerContainer().getIntersection (v.face.getSmallestIntegerContainer());
}

juce::Rectangle<int> reductionBarArea()
{
    const auto v = vuFace();
    return juce::Rectangle<float> (v.scaleLeft - 1.0f, v.face.getBottom() + 4.0f, v.span() - 60.0f, 13.0f)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> reductionReadoutArea()
{
    const auto v = vuFace();
    return juce::Rectangle<float> (v.scaleRight - 57.0f, v.face.getBottom() - 3.0f, 58.0f, 26.0f)
        .getSmallestIntegerContainer();
}
} // namespace kl24::meter
