// The dynamics page's quantities and handle positions against the curve's formulas, worked out here.
#include "editor/dynamics/CurveGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tolvane::dynamics::CompressorParameters;
using kl24::CurveGeometry;

// The data area of the screen.
constexpr float w = 312.0f, h = 131.0f;
constexpr double W = w - 44.0, H = h - 60.0;

double px (double dB) { return 24.0 + W * (dB + 72.0) / 84.0; }
double py (double dB) { return 18.0 + H - H * (dB + 72.0) / 84.0; }

CompressorParameters settings (double threshold, double ratio, double knee, double contour = 0.0, double makeup = 0.0)
{
    CompressorParameters s;
    s.threshold = threshold;
    s.ratio = ratio;
    s.knee = knee;
    s.contour = contour;
    s.makeup = makeup;
    return s;
}

TEST (CurveGeometry, HandlesSitOnTheSoftKnee)
{
    // -18 dB, 4:1, 6 dB knee: at the threshold the knee's parabola gives 0.75 x 3^2 / 12 = 0.5625 dB.
    const CurveGeometry g (settings (-18.0, 4.0, 6.0), w, h);
    const auto t = g.handlePosition (0);
    EXPECT_NEAR (t.x, px (-18.0), 1.0e-4);
    EXPECT_NEAR (t.y, py (-18.0 - 0.5625), 1.0e-4);

    // Knee handle 6/2 + 5 = 8 dB over the threshold, above the knee: 0.75 x 8 = 6 dB of reduction.
    const auto k = g.handlePosition (2);
    EXPECT_NEAR (k.x, px (-10.0), 1.0e-4);
    EXPECT_NEAR (k.y, py (-16.0), 1.0e-4);

    // Ratio handle at -18 + max(0.65 x 30, 9) = 1.5 dB input, 19.5 dB over: 0.75 x 19.5 of reduction.
    const auto r = g.handlePosition (1);
    EXPECT_NEAR (r.x, px (1.5), 1.0e-4);
    EXPECT_NEAR (r.y, py (1.5 - 0.75 * 19.5), 1.0e-4);
}

TEST (CurveGeometry, KneeHandleMovesBelowTheThresholdWhenItWouldLeaveThePlot)
{
    // 0 dB, 24 dB knee: 0 + 17 > 12, so the handle goes to -17 dB, under the knee: no reduction.
    const CurveGeometry g (settings (0.0, 4.0, 24.0), w, h);
    const auto k = g.handlePosition (2);
    EXPECT_NEAR (k.x, px (-17.0), 1.0e-4);
    EXPECT_NEAR (k.y, py (-17.0), 1.0e-4);
}

TEST (CurveGeometry, RatioInputFollowsThresholdAndKnee)
{
    struct Case
    {
        double threshold, knee, contour, expected;
    };
    const Case cases[] {
        { 0.0, 0.0, 0.0, 7.8 },        // max(0.65 x 12, 6)
        { 0.0, 6.0, 0.0, 9.0 },        // max(7.8, 3 + 6)
        { 0.0, 24.0, 0.0, 12.0 },      // 18 capped at the top of the plot
        { 0.0, 24.0, 100.0, 12.0 },    // knee 30 after the contour
        { -60.0, 6.0, 0.0, -13.2 },    // -60 + 0.65 x 72
        { -18.0, 12.0, -100.0, 1.5 },  // knee 6 after the contour: -18 + 19.5
    };
    for (const auto& c : cases)
    {
        const CurveGeometry g (settings (c.threshold, 4.0, c.knee, c.contour), w, h);
        EXPECT_NEAR (g.ratioInput(), c.expected, 1.0e-9) << "threshold " << c.threshold << " knee " << c.knee;
    }
}

TEST (CurveGeometry, ContourMapsKneeAndTimes)
{
    struct Case
    {
        double knee, contour, attack, release;
        double expectedKnee, expectedAttack, expectedRelease;
    };
    const Case cases[] {
        { 6.0, 0.0, 10.0, 100.0, 6.0, 10.0, 100.0 },
        { 6.0, 100.0, 10.0, 100.0, 12.0, 20.0, 250.0 },
        { 24.0, 100.0, 10.0, 100.0, 30.0, 20.0, 250.0 },   // knee capped at 30
        { 6.0, -100.0, 10.0, 100.0, 3.0, 5.0, 40.0 },
        { 12.0, 50.0, 1.0, 1000.0, 15.0, std::sqrt (2.0), 1000.0 * std::sqrt (2.5) },
    };
    for (const auto& c : cases)
    {
        auto s = settings (-20.0, 4.0, c.knee, c.contour);
        s.attack = c.attack;
        s.release = c.release;
        const CurveGeometry g (s, w, h);
        EXPECT_NEAR (g.effectiveKnee(), c.expectedKnee, 1.0e-9);
        EXPECT_NEAR (g.attackTime(), c.expectedAttack, 1.0e-9);
        EXPECT_NEAR (g.releaseTime(), c.expectedRelease, 1.0e-9);
    }
}

TEST (CurveGeometry, StaticReductionIsTheSoftKneeCurve)
{
    struct Case
    {
        double threshold, ratio, knee, input, expected;
    };
    const Case cases[] {
        { -20.0, 4.0, 0.0, -10.0, 7.5 },                 // hard knee: 0.75 x 10
        { -20.0, 4.0, 0.0, -25.0, 0.0 },
        { -20.0, 2.0, 10.0, -25.0, 0.0 },                // at the knee's lower edge
        { -20.0, 2.0, 10.0, -20.0, 0.5 * 25.0 / 20.0 },  // centre of the knee
        { -20.0, 2.0, 10.0, -17.0, 0.5 * 64.0 / 20.0 },  // inside: (3 + 5)^2 / 20
        { -20.0, 2.0, 10.0, -15.0, 2.5 },                // upper edge joins the slope
        { -20.0, 1.0, 10.0, 0.0, 0.0 },                  // 1:1 never reduces
    };
    for (const auto& c : cases)
    {
        const CurveGeometry g (settings (c.threshold, c.ratio, c.knee), w, h);
        EXPECT_NEAR (g.reduction (c.input), c.expected, 1.0e-9) << "input " << c.input;
        EXPECT_NEAR (g.targetOutput (c.input), c.input - c.expected, 1.0e-9);
    }
    EXPECT_NEAR (CurveGeometry (settings (-20.0, 4.0, 6.0), w, h).burstReduction(), 0.75 * 18.0, 1.0e-9);
}

TEST (CurveGeometry, AxesAreInverseAndLogarithmic)
{
    const CurveGeometry g (settings (-20.0, 4.0, 6.0), w, h);
    for (const double dB : { -72.0, -60.0, -18.5, 0.0, 12.0 })
    {
        EXPECT_NEAR (g.x (dB), px (dB), 1.0e-9);
        EXPECT_NEAR (g.y (dB), py (dB), 1.0e-9);
        EXPECT_NEAR (g.inputAt (g.x (dB)), dB, 1.0e-9);
        EXPECT_NEAR (g.outputAt (g.y (dB)), dB, 1.0e-9);
    }
    // Attack from 0.05 ms at the left edge to 400 ms at 40 % of the strip; release from 5 ms there to 10 s.
    EXPECT_NEAR (g.attackX (0.05), 24.0, 1.0e-9);
    EXPECT_NEAR (g.attackX (400.0), 24.0 + 0.4 * W, 1.0e-9);
    EXPECT_NEAR (g.attackX (std::sqrt (0.05 * 400.0)), 24.0 + 0.2 * W, 1.0e-9);
    EXPECT_NEAR (g.releaseX (5.0), 24.0 + 0.4 * W, 1.0e-9);
    EXPECT_NEAR (g.releaseX (10000.0), 24.0 + W, 1.0e-9);
    for (const double ms : { 0.1, 3.0, 250.0 })
        EXPECT_NEAR (g.attackAt (g.attackX (ms)), ms, 1.0e-9 * ms);
    for (const double ms : { 6.0, 400.0, 9000.0 })
        EXPECT_NEAR (g.releaseAt (g.releaseX (ms)), ms, 1.0e-9 * ms);
    // Beyond the strip the time axes clamp to their span.
    EXPECT_NEAR (g.attackAt (-500.0), 0.05, 1.0e-12);
    EXPECT_NEAR (g.attackAt (5000.0), 400.0, 1.0e-9);
    EXPECT_NEAR (g.releaseAt (0.0), 5.0, 1.0e-12);
    EXPECT_NEAR (g.releaseAt (1.0e9), 10000.0, 1.0e-6);
}

TEST (CurveGeometry, EnvelopeAndMakeupHandles)
{
    auto s = settings (-20.0, 4.0, 6.0, 0.0, 6.0);
    s.attack = 10.0;
    s.release = 100.0;
    const CurveGeometry g (s, w, h);
    const double e = h - 28.0;

    const auto a = g.handlePosition (4);
    EXPECT_NEAR (a.x, 24.0 + 0.4 * W * std::log (10.0 / 0.05) / std::log (8000.0), 1.0e-4);
    EXPECT_NEAR (a.y, e + 18.72 * (1.0 - std::exp (-1.0)), 1.0e-4); // 63.2 % of the swing

    const auto r = g.handlePosition (5);
    EXPECT_NEAR (r.x, 24.0 + 0.4 * W + 0.6 * W * std::log (100.0 / 5.0) / std::log (2000.0), 1.0e-4);
    EXPECT_NEAR (r.y, e + 18.72 * (1.0 - std::exp (-40.0)) * std::exp (-95.0 / 100.0), 1.0e-4);

    // Makeup: the output at +12 dB input (0.75 x 32 of reduction) raised by 6 dB, right of the plot.
    const auto m = g.handlePosition (3);
    EXPECT_NEAR (m.x, 24.0 + W + 9.0, 1.0e-4);
    EXPECT_NEAR (m.y, py (12.0 - 24.0 + 6.0), 1.0e-4);

    // Kept within 22 and h - 46 whatever the makeup.
    EXPECT_NEAR (CurveGeometry (settings (0.0, 1.0, 0.0, 0.0, 24.0), w, h).handlePosition (3).y, 22.0, 1.0e-4);
    EXPECT_NEAR (CurveGeometry (settings (-60.0, 20.0, 0.0, 0.0, -12.0), w, h).handlePosition (3).y, h - 46.0, 1.0e-4);

    EXPECT_EQ (g.handlePosition (6), juce::Point<float>());
    EXPECT_EQ (g.handlePosition (-1), juce::Point<float>());
}

TEST (CurveGeometry, HitTakesTheNearestHandleWithinElevenPixels)
{
    // Hard knee at tight contour: the knee handle sits only 5 dB (about 16 pixels) from the threshold's.
    const CurveGeometry g (settings (-30.0, 4.0, 0.0, -100.0), w, h);
    const auto t = g.handlePosition (0), k = g.handlePosition (2);
    ASSERT_LT (t.getDistanceFrom (k), 22.0f);

    EXPECT_EQ (g.hit (t), 0);
    EXPECT_EQ (g.hit (k), 2);
    EXPECT_EQ (g.hit (t + juce::Point<float> (0.0f, 10.9f)), 0);
    EXPECT_EQ (g.hit (t + juce::Point<float> (0.0f, 11.0f)), -1);
    EXPECT_EQ (g.hit ({ -1000.0f, -1000.0f }), -1);

    // Nearer the knee handle than the threshold's, the knee handle.
    const juce::Point<float> between ((t.x + 2.0f * k.x) / 3.0f, (t.y + 2.0f * k.y) / 3.0f);
    EXPECT_EQ (g.hit (between), 2);
}

TEST (CurveGeometry, HandlesOnOneSpotGoToTheEarliest)
{
    // A view with no room for the plot (44 x 60) puts threshold, ratio and knee on one point.
    const CurveGeometry g (settings (-20.0, 4.0, 6.0), 44.0f, 60.0f);
    const auto t = g.handlePosition (0);
    ASSERT_EQ (g.handlePosition (1), t);
    ASSERT_EQ (g.handlePosition (2), t);
    EXPECT_EQ (g.hit (t), 0);
    EXPECT_EQ (g.hit (t + juce::Point<float> (3.0f, 3.0f)), 0);
}

TEST (CurveGeometry, DegenerateSizesAndPointersStayFinite)
{
    const float sizes[][2] = { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 44.0f, 60.0f }, { 10.0f, 200.0f } };
    const juce::Point<float> pointers[] {
        { 0.0f, 0.0f }, { 1.0e9f, -1.0e9f }, { -1.0e9f, 1.0e9f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { 0.0f, std::numeric_limits<float>::infinity() } };
    for (const auto& size : sizes)
    {
        const CurveGeometry g (settings (-20.0, 4.0, 6.0, 40.0), size[0], size[1]);
        for (int handle = 0; handle < 6; ++handle)
            for (const auto& p : pointers)
            {
                const double v = g.dragValue (handle, p);
                EXPECT_TRUE (std::isfinite (v)) << "handle " << handle << " size " << size[0] << "x" << size[1];
            }
    }
}
} // namespace
