/*
 * Checks the stereo meter's mapping from linear peak level to its eighteen segments, and the
 * placement of its scale. The tests cover the segment floors and their thresholds, lit counts at
 * boundary levels, the peak-hold segment, label heights and boxes for both meter orientations, and
 * the rendered gap between numbers and ticks. fromDecibels computes each expected threshold here,
 * apart from the meter code, so a wrong conversion in the meter cannot also be in the expectation.
 */
#include "ui/StereoMeter.h"
#include "editor/screen/ScreenFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
float fromDecibels (double decibels)
{
    // Amplitude convention, 20·log10: -60 dB gives 0.001 and -6 dB about 0.501.
    return (float) std::pow (10.0, decibels / 20.0);
}

TEST (StereoMeter, SegmentsLightFromTheLinearValueOfTheirFloor)
{
    // Index 0 is the bottom segment; the floors crowd closer together towards 0 dB, so the upper
    // segments resolve finer steps.
    const double floors[] = { -60, -48, -40, -34, -28, -24, -20, -17, -14, -12, -10, -8, -6, -5, -4, -3, -2, -1 };
    ASSERT_EQ (tamsel::meterSegmentFloors.size(), std::size (floors));
    for (size_t i = 0; i < std::size (floors); ++i)
    {
        EXPECT_FLOAT_EQ (tamsel::meterSegmentFloors[i], (float) floors[i]);
        // Each segment's threshold is the linear value of its own floor, e.g. index 0 gives 0.001.
        EXPECT_FLOAT_EQ (tamsel::meterSegmentThreshold ((int) i), fromDecibels (floors[i]));
    }
}

TEST (StereoMeter, LitCountsAtBoundaryLevels)
{
    const float amber = fromDecibels (-6.0);
    struct Case
    {
        float level;
        int lit;
    };
    // Traced against the floors: 0.001 is exactly -60 dB and lights index 0, while 0.0009 lights
    // nothing; just under -6 dB reaches index 11 (-8 dB), so 12 are lit; -1.001 dB stops at index
    // 16. Levels above full scale stay at 18, and negative or NaN levels light none.
    const Case cases[] = {
        { 0.0f, 0 },
        { 0.0009f, 0 },
        { 0.001f, 1 },
        { amber * 0.9999f, 12 },
        { amber, 13 }, // exactly -6 dBFS lights the first amber segment, however it was computed
        { std::pow (10.0f, -6.0f / 20.0f), 13 },
        { fromDecibels (-1.0), 18 },
        { fromDecibels (-1.001), 17 },
        { 1.0f, 18 },
        { 40.0f, 18 },
        { -1.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tamsel::meterLitCount (c.level), c.lit) << c.level;
}

TEST (StereoMeter, HoldSegmentLightsAloneAboveTheLevel)
{
    tamsel::MeterChannel channel;
    channel.level = fromDecibels (-30.0); // segments -60 to -34: indices 0..3
    // The hold index is the highest segment whose threshold the hold value reaches.
    channel.hold = fromDecibels (-11.0);  // between -12 and -10: index 9

    EXPECT_EQ (tamsel::meterHoldIndex (channel.hold), 9);
    // Segments 4 to 8 stay dark: the hold lights one segment, not a bar up to itself.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (tamsel::meterSegmentLit (channel, i), i <= 3 || i == 9) << i;

    // Below the -60 dB floor there is no hold segment, so the index is -1.
    channel.hold = 0.0009f;
    EXPECT_EQ (tamsel::meterHoldIndex (channel.hold), -1);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (tamsel::meterSegmentLit (channel, i), i <= 3) << i;

    // A hold above full scale is clamped to the top segment; NaN reaches no threshold.
    EXPECT_EQ (tamsel::meterHoldIndex (2.0f), 17);
    EXPECT_EQ (tamsel::meterHoldIndex (std::numeric_limits<float>::quiet_NaN()), -1);
}

TEST (StereoMeter, ScaleLabelsSitAtTheirSegmentBoundaries)
{
    // The 54.4-unit scale starts 2.8 from the top; a label's height is its segment index over 18.
    const auto y = [] (double segments) { return (float) ((1.0 - segments / 18.0) * 54.4 + 2.8); };
    struct Case
    {
        int decibels;
        float y;
    };
    // Labels on a floor sit at that segment's lower edge, e.g. -12 dB at index 9, and 0 dB at the
    // top edge, 18. A value between floors is interpolated in dB: -18 lies 2 of the 3 dB from -20
    // (index 6) to -17 (index 7).
    const Case cases[] = {
        { 0, 2.8f },   { -3, y (15) }, { -6, y (12) },  { -12, y (9) },
        { -24, y (5) }, { -60, 57.2f }, { -2, y (16) }, { -18, y (6 + 2.0 / 3.0) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tamsel::meterLabelY (c.decibels), c.y, 1.0e-4f) << c.decibels;
}

TEST (StereoMeter, MirroredMeterPutsItsScaleOnTheRight)
{
    // At -12 dB, the left box spans -31.6 to -13.6, and the mirrored box is its reflection about x
    // = 0.
    const auto left = tamsel::meterLabelBox (-12, false);
    const auto right = tamsel::meterLabelBox (-12, true);

    EXPECT_FLOAT_EQ (left.getX(), -31.6f);
    EXPECT_FLOAT_EQ (right.getX(), 13.6f);
    for (const auto& box : { left, right })
    {
        EXPECT_FLOAT_EQ (box.getWidth(), 18.0f);
        EXPECT_FLOAT_EQ (box.getHeight(), 9.0f);
        EXPECT_FLOAT_EQ (box.getCentreY(), tamsel::meterLabelY (-12));
    }

    // Each label is pushed towards its ticks, so the text ends 2 units from the tick span in both
    // orientations.
    EXPECT_EQ (tamsel::meterLabelJustification (false), juce::Justification (juce::Justification::centredRight));
    EXPECT_EQ (tamsel::meterLabelJustification (true), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (tamsel::meterTickSpan (false), juce::Range<float> (-11.6f, -10.0f));
    EXPECT_EQ (tamsel::meterTickSpan (true), juce::Range<float> (10.0f, 11.6f));
}

// Lays out every scale label with JUCE's glyph layout and measures its ink, because the font's
// real glyph widths, not the box, decide the visible gap.
TEST (StereoMeter, ScaleNumbersKeepAVisibleGapFromTheirTicks)
{
    // As the editor draws the meters: the utility face at 7.5, 1.2 pixels per unit at 100 %.
    const auto font = kl24::screen::utilityFont (10.0f).withHeight (7.5f);
    for (const bool mirrored : { false, true })
    {
        const auto ticks = tamsel::meterTickSpan (mirrored);
        for (const int decibels : tamsel::meterScaleLabels)
        {
            const auto box = tamsel::meterLabelBox (decibels, mirrored);
            juce::GlyphArrangement glyphs;
            glyphs.addFittedText (font, juce::String (decibels), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                  tamsel::meterLabelJustification (mirrored), 1);
            const auto ink = glyphs.getBoundingBox (0, -1, true);
            const float gap = mirrored ? ink.getX() - ticks.getEnd() : ticks.getStart() - ink.getRight();
            // The gap is in scale units; at 1.2 pixels per unit it must be at least 2 pixels.
            EXPECT_GE (gap * 1.2f, 2.0f) << decibels << (mirrored ? " (input)" : " (output)");
        }
    }
}
} // namespace
