/*
 * Draws a two-channel LED peak meter in a fixed 16.8 x 59 design space whose x origin is the
 * meter's centre line, scaled into any area by designTransform. Segment floors are converted once
 * into linear gains, and meterLitCount and meterHoldIndex turn a channel's level and hold into lit
 * segments. drawStereoMeter paints the whole picture in one pass. drawStereoMeterBase and
 * drawStereoMeterLights split the same picture into an unchanging base and an overlay drawn over
 * it with the same area and accent. The scale places its numbers by interpolating between segment
 * floors, so they line up with the segments.
 */
#include "ui/StereoMeter.h"

#include <cmath>

namespace tamsel
{
namespace
{
constexpr int segmentCount = (int) meterSegmentFloors.size();
constexpr float designWidth = 16.8f;
constexpr float designHeight = 59.0f;
constexpr float scaleTop = 2.8f;
constexpr float scaleSpan = 54.4f;
// 54.4 / 18 gives a pitch of about 3.022 units, and with segments 2.142 high that leaves a gap of
// about 0.88 between neighbours.
constexpr float segmentPitch = scaleSpan / (float) segmentCount;
constexpr float segmentHeight = 2.1422224f;
// Segment 0's top is 57.64 - 3.022 = 54.62 and segment 17's top is 57.64 - 54.4 = 3.24, just under
// the clip lamp at 1.0 to 2.6.
constexpr float segmentBase = 57.64f;
constexpr float columnWidth = 5.35f;

const juce::Colour red { 0xffff5a4e };
const juce::Colour amber { 0xffffb347 };
const juce::Colour unlitAccent { 0xff1b2a30 };
const juce::Colour unlitTint { 0xff121618 };
const juce::Colour scaleInk { 0xff30383c };

// Built once on first use: each floor in dB becomes 10^(dB/20), so -60 gives 0.001 and -6 about
// 0.501.
const std::array<float, segmentCount>& thresholds()
{
    static const auto table = []
    {
        std::array<float, segmentCount> t {};
        for (int i = 0; i < segmentCount; ++i)
            t[(size_t) i] = (float) std::pow (10.0, (double) meterSegmentFloors[(size_t) i] / 20.0);
        return t;
    }();
    return table;
}

// Only the top floor (-1) is red, floors -6 to -2 (segments 12 to 16) are amber, and the rest take
// the caller's accent.
juce::Colour segmentColour (int segment, juce::Colour accent)
{
    const float floorDb = meterSegmentFloors[(size_t) segment];
    if (floorDb >= -1.0f)
        return red;
    if (floorDb >= -6.0f)
        return amber;
    return accent;
}

// Accent segments share one fixed dark colour whatever the accent, while red and amber segments
// keep a trace of their hue, 82 % of the way to the dark tint.
juce::Colour unlitColour (int segment, juce::Colour accent)
{
    if (meterSegmentFloors[(size_t) segment] < -6.0f)
        return unlitAccent;
    return segmentColour (segment, accent).interpolatedWith (unlitTint, 0.82f);
}

// Channel 0 spans x -5.9 to -0.55 and channel 1 spans 0.55 to 5.9: two columns mirrored about the
// centre line with a 1.1 gap.
juce::Rectangle<float> segmentCell (int channel, int segment)
{
    const float x = (float) channel * 6.45f - 5.9f;
    const float top = segmentBase - (float) (segment + 1) * segmentPitch;
    return { x, top, columnWidth, segmentHeight };
}

void drawHousing (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (-8.85f, -0.3f, 18.1f, designHeight + 1.0f, 1.6f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101212), -8.4f, 0.0f,
                                             juce::Colour (0xff464a49), 8.4f, designHeight, false));
    g.fillRoundedRectangle (-8.4f, 0.0f, designWidth, designHeight, 1.3f);

    g.setColour (juce::Colour (0xff090c0d));
    g.fillRoundedRectangle (-7.8f, 0.6f, 15.6f, designHeight - 1.2f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (-6.3f, 0.8f, 12.6f, 57.4f, 0.7f);
}

// `pixel` is one device pixel in design units, so the faint top highlight stays a single pixel
// line at any scale, never taller than the cell.
void drawUnlitSegment (juce::Graphics& g, juce::Rectangle<float> cell, juce::Colour unlit, float pixel)
{
    g.setColour (unlit);
    g.fillRoundedRectangle (cell, 0.2f);
    g.setColour (juce::Colours::white.withAlpha (0.035f));
    g.fillRect (cell.withHeight (juce::jmin (pixel, cell.getHeight())));
}

void drawLitSegment (juce::Graphics& g, juce::Rectangle<float> cell, juce::Colour colour)
{
    g.setColour (colour.withAlpha (0.09f));
    g.fillRoundedRectangle (cell.expanded (0.38f), 0.5f);

    juce::ColourGradient face (colour.darker (0.19f), 0.0f, cell.getY(),
                               colour.brighter (0.13f), 0.0f, cell.getBottom(), false);
    face.addColour (0.4, colour.interpolatedWith (juce::Colours::white, 0.22f));
    g.setGradientFill (face);
    g.fillRoundedRectangle (cell, 0.2f);

    g.setColour (colour.interpolatedWith (juce::Colours::white, 0.5f).withAlpha (0.65f));
    g.fillRect (cell.getX() + 0.4f, cell.getY() + 0.35f, cell.getWidth() - 0.8f, 0.4f);
}

void drawSegment (juce::Graphics& g, juce::Rectangle<float> cell, juce::Colour colour, juce::Colour unlit,
                  bool lit, float pixel)
{
    drawUnlitSegment (g, cell, unlit, pixel);
    if (lit)
        drawLitSegment (g, cell, colour);
}

// Scales x and y independently to the area and moves design x = 0 to the area's centre and y = 0
// to its top; an area of 33.6 x 118 at (100, 50) doubles everything and puts x = 0 at 116.8.
juce::AffineTransform designTransform (juce::Rectangle<float> area)
{
    return juce::AffineTransform::scale (area.getWidth() / designWidth, area.getHeight() / designHeight)
        .translated (area.getCentreX(), area.getY());
}

void drawClipLamp (juce::Graphics& g, bool clipped)
{
    const juce::Rectangle<float> lamp (-5.9f, 1.0f, 11.8f, 1.6f);
    if (clipped)
    {
        g.setColour (juce::Colour (0xffff6a5f).withAlpha (0.18f));
        g.fillRoundedRectangle (lamp.expanded (0.45f), 0.8f);
    }
    g.setColour (clipped ? juce::Colour (0xffff8b7e) : juce::Colour (0xff321c1b));
    g.fillRoundedRectangle (lamp, 0.5f);
}

// Each label gets a dark and a light hairline at its height, which read as an embossed tick, then
// its number; the "dBFS" legend is centred 3.5 units below the -60 number's box.
void drawScale (juce::Graphics& g, bool mirrored, const juce::Font& font)
{
    const auto ticks = meterTickSpan (mirrored);
    g.setFont (font.withHeight (7.5f));

    for (const int decibels : meterScaleLabels)
    {
        const float y = meterLabelY (decibels);
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.drawLine (ticks.getStart(), y - 0.15f, ticks.getEnd(), y - 0.15f, 0.5f);
        g.setColour (juce::Colour (0xff535b5d));
        g.drawLine (ticks.getStart(), y + 0.25f, ticks.getEnd(), y + 0.25f, 0.3f);

        g.setColour (scaleInk);
        g.drawText (juce::String (decibels), meterLabelBox (decibels, mirrored), meterLabelJustification (mirrored), false);
    }

    const auto column = meterLabelBox (-60, mirrored);
    g.setFont (font.withHeight (6.2f));
    g.drawText ("dBFS", juce::Rectangle<float> (20.0f, 7.0f).withCentre ({ column.getCentreX(), column.getBottom() + 3.5f }),
                juce::Justification::centred, false);
}
} // namespace

float meterSegmentThreshold (int segment) noexcept
{
    return thresholds()[(size_t) juce::jlimit (0, segmentCount - 1, segment)];
}

// Counts up from segment 0 and stops at the first floor not reached, so a NaN level lights none.
// Example: 0.5 (about -6.02 dB) reaches segments 0 to 11 but misses the -6 dB gain of 0.50119,
// giving 12.
int meterLitCount (float level) noexcept
{
    // A level a hair (about 0.00001 dB) below a floor still reaches it, so that a floor's own value lights
    // its segment whichever way, in float or double, it was computed.
    constexpr float slack = 1.0f - 1.0e-6f;
    int lit = 0;
    while (lit < segmentCount && thresholds()[(size_t) lit] * slack <= level)
        ++lit;
    return lit;
}

int meterHoldIndex (float hold) noexcept
{
    // Below the lowest floor (0.001, -60 dBFS) nothing lights, so there is no hold segment.
    return meterLitCount (hold) - 1;
}

// The level lights a solid bar from the bottom; the hold adds at most one more segment, which may
// lie above the bar or inside it.
bool meterSegmentLit (const MeterChannel& channel, int segment) noexcept
{
    return segment < meterLitCount (channel.level) || segment == meterHoldIndex (channel.hold);
}

// Maps dBFS to a fraction of the 54.4-unit scale measured up from y = 57.2: values above -2 dB sit
// at the top (y 2.8), values below -59 at the bottom.
float meterLabelY (int decibels) noexcept
{
    const float v = (float) decibels;
    float height = 0.0f;
    if (v > -2.0f)
    {
        height = 1.0f;
    }
    else if (v >= -59.0f)
    {
        // Finds the floor interval holding v, capped at the last one (-2 to -1); the height is i
        // plus the fraction across that interval, over 18. Example: -12 dB is floor 9 exactly, so
        // the height is 9/18 and y = 0.5 * 54.4 + 2.8 = 30.0.
        int i = 0;
        while (i + 2 < segmentCount && meterSegmentFloors[(size_t) i + 1] <= v)
            ++i;
        const float low = meterSegmentFloors[(size_t) i];
        const float high = meterSegmentFloors[(size_t) i + 1];
        height = ((float) i + (v - low) / (high - low)) / (float) segmentCount;
    }
    return (1.0f - height) * scaleSpan + scaleTop;
}

juce::Rectangle<float> meterLabelBox (int decibels, bool mirrored) noexcept
{
    // The numbers keep clear of the ticks (which end 1.4 units from them with the glyphs' own
    // side bearing), so that "-3" never reads as "--3" at 100 %.
    return { mirrored ? 13.6f : -31.6f, meterLabelY (decibels) - 4.5f, 18.0f, 9.0f };
}

juce::Justification meterLabelJustification (bool mirrored) noexcept
{
    return mirrored ? juce::Justification::centredLeft : juce::Justification::centredRight;
}

juce::Range<float> meterTickSpan (bool mirrored) noexcept
{
    return mirrored ? juce::Range<float> (10.0f, 11.6f) : juce::Range<float> (-11.6f, -10.0f);
}

void drawStereoMeter (juce::Graphics& g, juce::Rectangle<float> area, bool mirrored, const juce::Font& font,
                      const std::array<MeterChannel, 2>& channels, juce::Colour accent)
{
    if (area.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    const float scaleY = area.getHeight() / designHeight;
    g.addTransform (designTransform (area));

    drawHousing (g);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < segmentCount; ++i)
            drawSegment (g, segmentCell (c, i), segmentColour (i, accent), unlitColour (i, accent),
                         meterSegmentLit (channels[(size_t) c], i), 1.0f / scaleY);

    // A positive clip value on either channel lights the shared lamp.
    drawClipLamp (g, channels[0].clip > 0.0f || channels[1].clip > 0.0f);
    drawScale (g, mirrored, font);
}

// The box covers both label sides (x -33 to 33) however the meter is mirrored, and runs from just
// above the housing's shadow to below the legend (y -1 to 70).
juce::Rectangle<float> stereoMeterBounds (juce::Rectangle<float> area) noexcept
{
    // Housing and shadow, both scale sides with their numbers, and the legend under the scale.
    return juce::Rectangle<float> (-33.0f, -1.0f, 66.0f, 71.0f).transformedBy (designTransform (area));
}

void drawStereoMeterBase (juce::Graphics& g, juce::Rectangle<float> area, bool mirrored, const juce::Font& font,
                          juce::Colour accent)
{
    if (area.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    const float scaleY = area.getHeight() / designHeight;
    g.addTransform (designTransform (area));

    drawHousing (g);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < segmentCount; ++i)
            drawUnlitSegment (g, segmentCell (c, i), unlitColour (i, accent), 1.0f / scaleY);
    drawClipLamp (g, false);
    drawScale (g, mirrored, font);
}

// Paints only lit faces and a lit lamp, so it has to go over drawStereoMeterBase in the same area;
// segments and a lamp left unlit keep the base's dark faces.
void drawStereoMeterLights (juce::Graphics& g, juce::Rectangle<float> area, const std::array<MeterChannel, 2>& channels,
                            juce::Colour accent)
{
    if (area.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (designTransform (area));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < segmentCount; ++i)
            if (meterSegmentLit (channels[(size_t) c], i))
                drawLitSegment (g, segmentCell (c, i), segmentColour (i, accent));
    if (channels[0].clip > 0.0f || channels[1].clip > 0.0f)
        drawClipLamp (g, true);
}
} // namespace tamsel
