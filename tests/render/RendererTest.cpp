/*
 * Checks the knob renderer's size and phase arithmetic, the gain artwork's angle-to-frame mapping,
 * and how drawing fills the canvas. The size and phase cases are worked numbers: the body is four
 * times the radius in physical pixels, rounded and held between 32 and 2048, and each flute period
 * is split into 90 phases that start at a quarter turn. The drawing tests paint into a transparent
 * canvas and look at a few pixels, to check that the centre is opaque, the corners stay clear, and
 * that only the frame or body size actually used gets built.
 */
#include "render/GainArtwork.h"
#include "render/Renderer.h"
#include "ui/UpperLip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kl24::GainArtwork;
using kl24::knob::BodyCache;
using kl24::knob::Renderer;
using kl24::knob::Style;

constexpr double pi = juce::MathConstants<double>::pi;

TEST (Renderer, BodySizeIsTwiceThePhysicalPixelsWithinLimits)
{
    struct Case
    {
        double radius, scale;
        int expected;
    };
    // 24 at scale 1 gives 4·24 = 96. 30.3 at 1.5 gives 181.8, which rounds to 182. Radius 4 gives
    // 16, raised to 32, and radius 600 gives 2400, capped at 2048.
    for (const auto& c : { Case { 4.0, 1.0, 32 }, Case { 24.0, 1.0, 96 }, Case { 24.0, 2.0, 192 }, Case { 30.3, 1.0, 121 },
                           Case { 30.3, 1.5, 182 }, Case { 600.0, 1.0, 2048 }, Case { 0.0, 1.0, 32 } })
        EXPECT_EQ (Renderer::bodySize (c.radius, c.scale), c.expected) << c.radius << " at " << c.scale;
}

TEST (Renderer, FlutePhaseRepeatsEveryFlute)
{
    const double period = static_cast<double> (BodyCache::flutePeriod);
    const double step = period / 90.0;

    EXPECT_EQ (Renderer::flutePhase (pi / 2.0), 0);
    EXPECT_EQ (Renderer::flutePhase (pi / 2.0 + 17.0 * step), 17);
    // One step before phase zero wraps to the last phase, 89.
    EXPECT_EQ (Renderer::flutePhase (pi / 2.0 - step), 89);
    EXPECT_EQ (Renderer::flutePhase (pi / 2.0 + 17.0 * step + 3.0 * period), 17);
    EXPECT_EQ (Renderer::flutePhase (pi / 2.0 + 17.0 * step - 2.0 * period), 17);
    // 89.6 steps rounds to 90, which wraps back to 0.
    EXPECT_EQ (Renderer::flutePhase (pi / 2.0 + 89.6 * step), 0);
}

TEST (GainArtwork, FrameFollowsTheAngleAroundTheTurn)
{
    EXPECT_EQ (GainArtwork::frameFor (-pi), 0);
    // The 240 frames are spread over one turn from −π to π, so both ends are frame numbers and π
    // lands on 240.
    EXPECT_EQ (GainArtwork::frameFor (pi), 240);
    EXPECT_EQ (GainArtwork::frameFor (0.0), 120);
    EXPECT_EQ (GainArtwork::frameFor (pi / 2.0), 180);
    // 3π/2 wraps to −π/2, which is a quarter of the way from −π, so 60.
    EXPECT_EQ (GainArtwork::frameFor (3.0 * pi / 2.0), 60); // a three-quarter turn is a quarter turn back
    EXPECT_EQ (GainArtwork::frameFor (2.0 * pi / 240.0 * 7.0), 127);
}

juce::Image canvas (int size)
{
    return juce::Image (juce::Image::ARGB, size, size, true);
}

TEST (Renderer, DrawsPlateBodyAndPointerOfEachStyle)
{
    const Renderer renderer;
    for (const auto style : { Style::slim, Style::fluted })
    {
        auto image = canvas (48);
        {
            juce::Graphics g (image);
            // A value of 0.5 between −2.4 and 2.4 points the knob straight up.
            renderer.draw (g, { 24.0f, 24.0f }, 16.0f, style, 0.5f, -2.4f, 2.4f);
        }
        EXPECT_EQ (image.getPixelAt (24, 26).getAlpha(), 255) << static_cast<int> (style);
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);

        // The body was asked for at twice the knob's pixels.
        EXPECT_TRUE (renderer.cache().hasSize ({ style, 64 }));
    }
}

TEST (GainArtwork, DrawingFillsOnlyTheFrameItShows)
{
    ferrow::knob::Raster raster (16, GainArtwork::options());
    const GainArtwork artwork (std::make_shared<ferrow::knob::FrameBank> (std::move (raster)));

    auto image = canvas (43);
    {
        juce::Graphics g (image);
        // The value 0.75 maps to −2 + 0.75·4 = 1 radian.
        artwork.draw (g, 0, 0, 43, 43, 0.75f, -2.0f, 2.0f); // angle 1 radian
    }

    const auto& frames = artwork.frameBank()->frames;
    const int shown = GainArtwork::frameFor (1.0);
    // Only the frame for the drawn angle may be valid, so frames are built when they are first
    // drawn.
    for (int k = 0; k < static_cast<int> (frames.size()); ++k)
        EXPECT_EQ (frames[static_cast<std::size_t> (k)].isValid(), k == shown) << k;
    EXPECT_EQ (image.getPixelAt (21, 21).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}
// The lip highlight runs along the upper edge only: 1.15 radians either side of straight up.
TEST (UpperLip, LightsOnlyTheUpperEdge)
{
    auto image = canvas (40);
    {
        juce::Graphics g (image);
        for (int i = 0; i < 8; ++i) // strong enough to see a single pass's faint strokes
            kl24::lighting::upperLip (g, { 20.0f, 20.0f }, 15.0f);
    }
    // Floors the point on a radius-15 arc around the centre, measuring the angle clockwise from
    // straight up.
    const auto litAt = [&] (double angle) {
        // The pixel the arc passes through.
        const auto x = static_cast<int> (std::floor (20.0 + 15.0 * std::sin (angle)));
        const auto y = static_cast<int> (std::floor (20.0 - 15.0 * std::cos (angle)));
        return image.getPixelAt (x, y).getAlpha() > 0;
    };
    EXPECT_TRUE (litAt (0.0));
    EXPECT_TRUE (litAt (0.8));
    EXPECT_TRUE (litAt (-0.8));
    // At 1.5 radians the arc is beyond the 1.15-radian reach of the highlight on either side, so
    // those pixels stay transparent.
    EXPECT_FALSE (litAt (1.5));
    EXPECT_FALSE (litAt (-1.5));
    EXPECT_FALSE (litAt (pi));
}
} // namespace
