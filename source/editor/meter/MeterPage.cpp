/*
 * Paints the METER page in two layers. The static face holds the title, the VU arc with its red
 * zone above zero, the ticks, the numbers and the captions. The live layer holds the needle and
 * the 30-segment gain reduction bar with its readout and labels. Each layer skips the face's
 * drawing when the clip region misses it, so a repaint of the bar alone does not redraw the scale.
 * Positions come from vuFace(), whose pivot, radius and scaleAngle place every tick and the
 * needle.
 */
#include "editor/meter/MeterPage.h"

#include "editor/FixedText.h"
#include "editor/meter/VuFace.h"
#include "ui/MakerColours.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

#include <cmath>

namespace kl24::meter
{
namespace
{
using namespace kl24::screen;

const juce::Colour scaleInk = ink.withAlpha (0.62f);
const juce::Colour redZone = kl24::ui::tolvaneRed.withAlpha (0.8f);

constexpr float minorTicks[] = { -15.0f, -9.0f, -8.0f, -6.0f, -4.0f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f };
constexpr float majorTicks[] = { -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f };

// Values above 0 VU take the zone's red; 0 itself stays in scale ink.
juce::Colour tickColour (float vu) { return vu > 0.0f ? redZone : scaleInk; }

void strokeArc (juce::Graphics& g, const VuFace& v, float radius, float from, float to, float thickness, juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (v.pivot.x, v.pivot.y, radius, radius, 0.0f, from, to, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness));
}

void paintScale (juce::Graphics& g, const screen::ScreenText& text, const VuFace& v)
{
    const float r = v.radius;
    // The thin arc runs from the span's left end to the 0 VU angle; the thicker red arc continues
    // from there, 1.4 pixels outside the radius.
    strokeArc (g, v, r, -halfSpan, zeroVuAngle, 0.9f, scaleInk);
    strokeArc (g, v, r + 1.4f, zeroVuAngle, 0.41887897f, 3.0f, redZone);

    for (const float vu : minorTicks)
    {
        const float a = scaleAngle (vu);
        g.setColour (tickColour (vu));
        g.drawLine ({ v.pointAt (a, r), v.pointAt (a, r + 3.5f) }, 0.8f);
    }

    for (const float vu : majorTicks)
    {
        const float a = scaleAngle (vu);
        g.setColour (tickColour (vu));
        g.drawLine ({ v.pointAt (a, r), v.pointAt (a, r + 6.5f) }, 1.1f);

        const auto centre = v.pointAt (a, r + 14.0f).translated (0.0f, 0.5f);
        // Numbers are drawn without sign, so -3 and 3 both read 3; the minus and plus marks at the
        // scale's ends tell the sides apart.
        text.draw (g, juce::String (std::abs (juce::roundToInt (vu))), { centre.x - 10.0f, centre.y - 5.5f, 20.0f, 11.0f },
                   10.0f, tickColour (vu), juce::Justification::centred);
    }

    const float top = v.face.getY();
    text.draw (g, juce::String::charToString (static_cast<juce::juce_wchar> (0x2212)), { v.scaleLeft - 4.0f, top, 14.0f, 12.0f },
               12.0f, scaleInk, juce::Justification::centredLeft);
    text.draw (g, "+", { v.scaleRight - 10.0f, top, 14.0f, 12.0f }, 12.0f, redZone, juce::Justification::centredRight);

    // m is the middle of the band 26 to 79 pixels below the face's top; VU sits just above it and
    // the caption just below.
    const float m = (top + 26.0f + top + 79.0f) / 2.0f;
    text.draw (g, "VU", { v.pivot.x - 30.0f, m - 13.5f, 60.0f, 15.0f }, 13.0f, scaleInk, juce::Justification::centred);
    text.draw (g, "TOLVANE DYNAMICS", { v.pivot.x - 100.0f, m + 1.0f, 200.0f, 12.0f }, 8.5f, scaleInk, juce::Justification::centred);
}

void paintNeedle (juce::Graphics& g, const VuFace& v, float angle, juce::Rectangle<float> printedSetting)
{
    // Restoring the state afterwards lifts the face clip and the exclusion, so the bar drawn next
    // is not clipped by them.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (v.face.toNearestInt());
    // Behind the setting, and on down to the face's lower edge, so that no stub shows under it.
    if (! printedSetting.isEmpty())
        g.excludeClipRegion (printedSetting.withBottom (juce::jmax (printedSetting.getBottom(), v.face.getBottom() + 1.0f))
                                 .getSmallestIntegerContainer());

    // The tip reaches 9 pixels past the radius, beyond the longest ticks at 6.5. The shadow is the
    // same line moved down and right, drawn first so that the needle covers it.
    const juce::Line<float> needle (v.pivot, v.pointAt (angle, v.radius + 9.0f));
    g.setColour (juce::Colours::black.withAlpha (0.14f));
    const juce::Point<float> shadowOffset (1.3f, 2.4f);
    g.drawLine ({ needle.getStart() + shadowOffset, needle.getEnd() + shadowOffset }, 1.6f);
    g.setColour (ink.withAlpha (0.92f));
    g.drawLine (needle, 1.2f);
}

void paintReductionBar (juce::Graphics& g, const screen::ScreenText& text, const VuFace& v, float shown)
{
    const float span = v.span();
    // The span, less 56, 6 and 43.5 pixels, is shared by 30 segments, and pitch adds a 1.5-pixel
    // gap. With a 300-pixel span, s is 6.48 and pitch is 7.98.
    const float s = (span - 56.0f - 6.0f - 43.5f) / 30.0f;
    const float pitch = s + 1.5f;
    const float barTop = v.face.getBottom() + 5.0f;

    // On a repaint that misses the bar, such as the readout alone, the segments are skipped; the
    // text below is still drawn and clipped by the context.
    if (g.clipRegionIntersects (juce::Rectangle<float> (v.scaleLeft, barTop, 30.0f * pitch, 11.0f).getSmallestIntegerContainer()))
        for (int i = 0; i < 30; ++i)
        {
            // Segment i lights from i + 0.5 dB, the same rounding as
            // GainReductionMeter::litSegments: 2.5 dB lights segments 0 to 2.
            g.setColour (shown >= static_cast<float> (i) + 0.5f ? ink : inkFaint);
            g.fillRect (juce::Rectangle<float> (v.scaleLeft + static_cast<float> (i) * pitch, barTop, s, 11.0f));
        }

    const float right = v.scaleRight;
    text.draw (g, fixedText (shown, 1), { right - 56.0f, barTop - 7.0f, 41.0f, 24.0f }, 17.0f, ink, juce::Justification::centredRight);
    text.draw (g, "dB", { right - 13.0f, barTop + 1.0f, 13.0f, 16.0f }, 8.5f, inkSoft, juce::Justification::centredRight);

    const float labelTop = barTop + 14.0f;
    text.draw (g, "0", { v.scaleLeft, labelTop, 24.0f, 10.0f }, 8.5f, inkSoft, juce::Justification::centredLeft);
    // Labels 6 to 24 are centred on the left edge of segment n; 0 and 30 are aligned to the bar's
    // ends so that they stay within it.
    for (const int n : { 6, 12, 18, 24 })
        text.draw (g, juce::String (n), { v.scaleLeft + static_cast<float> (n) * pitch - 12.0f, labelTop, 24.0f, 10.0f }, 8.5f,
                   inkSoft, juce::Justification::centred);
    const float lastEnd = v.scaleLeft + 29.0f * pitch + s;
    text.draw (g, "30", { lastEnd - 24.0f, labelTop, 24.0f, 10.0f }, 8.5f, inkSoft, juce::Justification::centredRight);

    const auto d = kl24::screen::data.toFloat();
    text.draw (g, "GAIN REDUCTION   0 - 30 dB   1 dB / SEGMENT", { v.scaleLeft, d.getBottom() - 12.0f, span, 12.0f }, 8.5f,
               inkSoft, juce::Justification::centredLeft);
}
} // namespace

void paintMeterPage (juce::Graphics& g, const screen::ScreenText& text, const MeterPageState& state)
{
    paintMeterFace (g, text);
    paintMeterLive (g, text, state);
}

void paintMeterFace (juce::Graphics& g, const screen::ScreenText& text)
{
    const auto v = vuFace();
    text.title (g, "METER");
    // A repaint that only touches the 2-pixel margin around the face still redraws the scale.
    if (g.clipRegionIntersects (v.face.getSmallestIntegerContainer().expanded (2)))
        paintScale (g, text, v);
}

void paintMeterLive (juce::Graphics& g, const screen::ScreenText& text, const MeterPageState& state)
{
    const auto v = vuFace();
    if (g.clipRegionIntersects (v.face.getSmallestIntegerContainer().expanded (2)))
        paintNeedle (g, v, state.needleAngle, state.printedSetting);
    paintReductionBar (g, text, v, state.gainReduction);
}
} // namespace kl24::meter
