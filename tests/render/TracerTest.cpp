/*
 * Checks the knob tracer that the gain artwork is traced with. A Raster of output size n traces a
 * 2n by 2n grid of samples, and each pixel is built from its 2x2 block of samples. Other tests
 * cover single ray intersections against the knob's profile, light visibility, the FrameBank's
 * frames and the marks. Most tests share one 32-pixel raster, cached in smallRaster and searched
 * by sampleNear.
 */
#include "render/GainArtwork.h"
#include "render/tracer/FrameBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace ferrow::knob;

constexpr double pi = juce::MathConstants<double>::pi;

// Most tests use the gain artwork's own options, so they check the geometry that artwork is
// actually traced with.
Options gainOptions()
{
    return kl24::GainArtwork::options();
}

// The view position of sample (row, column) of a raster of output size n.
std::pair<double, double> samplePosition (int row, int column, int n, double extent)
{
    // The sample grid is 2n wide, so a sample centre is mapped to [-1, 1], scaled by extent, and
    // rows are flipped so that y points up. For example, n = 32 and column 0 gives (1/64 - 1) *
    // extent = -0.984375 * extent.
    const double width = 2.0 * n;
    return { (2.0 * (column + 0.5) / width - 1.0) * extent, (1.0 - 2.0 * (row + 0.5) / width) * extent };
}

const Raster& smallRaster()
{
    // A function-local static, so the 64 by 64 samples are traced only once and shared by every
    // test that calls this.
    static const Raster raster (32, gainOptions());
    return raster;
}

// The traced sample whose hit lies nearest to (x, y) in the view.
const Sample& sampleNear (double x, double y)
{
    const auto& samples = smallRaster().samples();
    // Distance is measured between the hit point and (x, y), not the sample's view position. Only
    // samples with coverage (a > 0) can replace the first sample.
    const Sample* best = &samples.front();
    for (const auto& s : samples)
        if (s.a > 0.0 && std::hypot (s.hit.point.x - x, s.hit.point.y - y) < std::hypot (best->hit.point.x - x, best->hit.point.y - y))
            best = &s;
    return *best;
}

void expectClear (const Rgba& c)
{
    // All four channels must be zero: a miss adds neither coverage nor colour.
    EXPECT_DOUBLE_EQ (c.r, 0.0);
    EXPECT_DOUBLE_EQ (c.g, 0.0);
    EXPECT_DOUBLE_EQ (c.b, 0.0);
    EXPECT_DOUBLE_EQ (c.a, 0.0);
}

TEST (Raster, SmallRequestsAreTracedAtSixteen)
{
    // A request for 8 is raised to 16, so the raster holds 32 * 32 = 1024 samples.
    const Raster raster (8, gainOptions());
    EXPECT_EQ (raster.size(), 16);
    EXPECT_EQ (raster.samples().size(), 1024u);
}

TEST (Raster, TracingOnAllCoresMatchesSampleBySample)
{
    const Raster raster (16, gainOptions());
    const auto& samples = raster.samples();
    for (int row = 0; row < 32; ++row)
    {
        for (int column = 0; column < 32; ++column)
        {
            // memcmp requires the two results to be bit-for-bit identical, so any difference in
            // floating-point evaluation between the full raster and a single traced sample fails
            // here.
            const auto one = traceSample (row, column, 32, gainOptions());
            const auto& s = samples[static_cast<std::size_t> (row * 32 + column)];
            ASSERT_EQ (std::memcmp (&one.hit.point, &s.hit.point, sizeof (Vec)), 0);
            // Compares the six doubles stored from r onward in one block.
            ASSERT_EQ (std::memcmp (&one.r, &s.r, 6 * sizeof (double)), 0);
        }
    }
}

TEST (Raster, SamplesBeyondTheBaseCircleMissAndPixelsCountTheirHits)
{
    const auto& raster = smallRaster();
    const int n = raster.size();
    const auto& samples = raster.samples();

    for (int row = 0; row < 2 * n; ++row)
    {
        for (int column = 0; column < 2 * n; ++column)
        {
            // The result is in view units, where the base circle has radius 1. Samples between
            // radius 0.98 and 1.0 are not checked, because at the rim they may go either way.
            const auto [u, w] = samplePosition (row, column, n, raster.options().viewExtent);
            const auto& s = samples[static_cast<std::size_t> (row * 2 * n + column)];
            if (std::hypot (u, w) > 1.0)
            {
                EXPECT_DOUBLE_EQ (s.a, 0.0) << row << ", " << column;
            }
            else if (std::hypot (u, w) < 0.98)
            {
                EXPECT_DOUBLE_EQ (s.a, 1.0) << row << ", " << column;
            }
        }
    }

    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            int hits = 0;
            // Pixel (x, y) covers sample rows 2y and 2y+1 and columns 2x and 2x+1, so its alpha is
            // hits / 4.
            for (const int row : { 2 * y, 2 * y + 1 })
                for (const int column : { 2 * x, 2 * x + 1 })
                    hits += samples[static_cast<std::size_t> (row * 2 * n + column)].a > 0.0 ? 1 : 0;

            const auto c = raster.pixel (x, y, 0.0);
            EXPECT_DOUBLE_EQ (c.a, hits / 4.0);
            if (hits == 0)
            {
                expectClear (c);
            }
        }
    }
}

TEST (Raster, PixelIsTheWeightedMeanOfItsSamples)
{
    Options plain;
    // With the grip ridges off, nothing changes the colours that hitAt sets by hand.
    plain.gripRidges = false;
    // 32 by 32 samples is the sample grid of a 16-pixel raster. Every sample not set below stays a
    // default miss.
    std::vector<Sample> samples (32 * 32);

    const auto hitAt = [&] (int row, int column, double r, double g, double b) {
        auto& s = samples[static_cast<std::size_t> (row * 32 + column)];
        s.hit = { 3.5, { 0.8, 0.0, 0.5 }, { 1.0, 0.0, 0.0 }, false }; // on the side, clear of every mark
        s.r = r;
        s.g = g;
        s.b = b;
        s.a = 1.0;
    };

    // Pixel (3, 5): two hits and two plain misses.
    hitAt (10, 6, 0.2, 0.3, 0.4);
    // Pixel (3, 5) covers rows 10-11 and columns 6-7. The expected colour is the mean over hits
    // only: r = (0.2 + 0.6) / 2 = 0.4, while alpha is 2/4 = 0.5.
    hitAt (11, 7, 0.6, 0.5, 0.4);
    // Pixel (8, 8): one hit and one miss darkened by a full contact shadow.
    hitAt (16, 16, 0.8, 0.6, 0.4);
    // This is row 16, column 17, inside pixel (8, 8). The expectations need this shadowed miss to
    // count as a covered black sample: alpha 2/4 = 0.5, r = 0.8 / 2 = 0.4 and g = 0.6 / 2 = 0.3.
    samples[16 * 32 + 17].contact = 1.0;

    const Raster raster (16, plain, std::move (samples));

    const auto edge = raster.pixel (3, 5, 0.0);
    EXPECT_DOUBLE_EQ (edge.a, 0.5);
    EXPECT_NEAR (edge.r, 0.4, 1e-12);
    EXPECT_NEAR (edge.g, 0.4, 1e-12);
    EXPECT_NEAR (edge.b, 0.4, 1e-12);

    const auto shadowed = raster.pixel (8, 8, 0.0);
    EXPECT_DOUBLE_EQ (shadowed.a, 0.5);
    EXPECT_NEAR (shadowed.r, 0.4, 1e-12);
    EXPECT_NEAR (shadowed.g, 0.3, 1e-12);

    expectClear (raster.pixel (0, 0, 0.0));
}

TEST (Intersect, HitsFollowTheProfile)
{
    const auto options = gainOptions();

    // The ray falls straight down from z = 4 and meets the flat cap at height 0.935, so t = 4 -
    // 0.935.
    const auto cap = intersect ({ 0.1, 0.2, 4.0 }, { 0.0, 0.0, -1.0 }, options);
    EXPECT_TRUE (cap.cap);
    EXPECT_NEAR (cap.t, 4.0 - 0.935, 1e-12);
    EXPECT_NEAR (cap.normal.z, 1.0, 1e-12);

    // Radius 0.7 lies on the tall body, between profile points (0.721, 0.18) and (0.642, 0.77).
    const auto side = intersect ({ 0.7, 0.0, 4.0 }, { 0.0, 0.0, -1.0 }, options);
    EXPECT_FALSE (side.cap);
    // Linear interpolation between the two profile points: 0.18 + (0.021 / 0.079) * 0.59 is about
    // 0.337.
    EXPECT_NEAR (side.point.z, 0.18 + (0.721 - 0.7) / (0.721 - 0.642) * (0.77 - 0.18), 1e-9);
    EXPECT_NEAR (side.normal.x * (0.642 - 0.721) + side.normal.z * (0.77 - 0.18), 0.0, 1e-9); // normal across the profile
    EXPECT_GT (side.normal.x, 0.0);
    EXPECT_GT (side.normal.z, 0.0);

    // Radius 1.1 is outside the profile, and a miss reports a distance beyond missDistance.
    EXPECT_GT (intersect ({ 1.1, 0.0, 4.0 }, { 0.0, 0.0, -1.0 }, options).t, missDistance);
}

TEST (LightVisibility, CapIsLitAndTheSkirtBehindTheBodyIsShadowed)
{
    const auto options = gainOptions();
    const auto down = Vec { 0.0, 0.0, -1.0 };

    EXPECT_EQ (lightVisibility (intersect ({ 0.0, 0.0, 4.0 }, down, options), options), 1.0);

    // The key light comes from the top of the image: the skirt below the body is in its shadow,
    // the skirt above it is in the open.
    const auto behind = intersect ({ 0.0, -0.76, 4.0 }, down, options);
    // At radius 0.76 the ray lands on the skirt, past the body's outermost profile radius of
    // 0.721.
    ASSERT_FALSE (behind.cap);
    EXPECT_EQ (lightVisibility (behind, options), 0.0);

    // Positive y is the top of the image, because samplePosition flips the rows.
    const auto open = intersect ({ 0.0, 0.76, 4.0 }, down, options);
    EXPECT_NEAR (lightVisibility (open, options), 1.0, 1e-12);
}

TEST (FrameBank, FramesSpanOneTurnAndTheMiddleOneIsAtRest)
{
    const FrameBank bank (Raster (16, gainOptions()));
    // After construction none of the 241 frames is valid.
    ASSERT_EQ (bank.frames.size(), 241u);
    for (const auto& frame : bank.frames)
        EXPECT_FALSE (frame.isValid());

    const auto first = bank.render (0);
    // Frames 0 and 240 must be equal pixel for pixel, and frame 120 must equal a direct paint at
    // 0.0.
    const auto last = bank.render (240);
    const auto rest = bank.render (120);
    const auto still = FrameBank::paint (bank.raster, 0.0);
    ASSERT_EQ (first.getWidth(), 16);

    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            EXPECT_EQ (first.getPixelAt (x, y).getARGB(), last.getPixelAt (x, y).getARGB()) << x << ", " << y;
            EXPECT_EQ (rest.getPixelAt (x, y).getARGB(), still.getPixelAt (x, y).getARGB()) << x << ", " << y;
        }
    }
}

// At rest the cap groove points straight up and the painted line sits on the skirt above it;
// a quarter turn clockwise brings both to the right-hand side.
TEST (Marks, QuarterTurnMovesTheMarksToTheRight)
{
    const auto options = gainOptions();
    const auto& groove = sampleNear (0.0, 0.5);
    const auto& grooveTurned = sampleNear (0.5, 0.0);
    const auto& line = sampleNear (0.0, 0.885);
    const auto& lineTurned = sampleNear (0.885, 0.0);
    ASSERT_TRUE (groove.hit.cap && grooveTurned.hit.cap);

    // The cap groove shows as low green where it lies. Turning by pi/2 moves it from (0, 0.5) to
    // (0.5, 0.0), and turning by -pi/2 moves it away from both.
    EXPECT_LT (marked (groove, 0.0, options).g, 0.025);
    EXPECT_GT (marked (groove, pi / 2.0, options).g, 0.05);
    EXPECT_LT (marked (grooveTurned, pi / 2.0, options).g, 0.025);
    EXPECT_GT (marked (grooveTurned, 0.0, options).g, 0.05);
    EXPECT_GT (marked (grooveTurned, -pi / 2.0, options).g, 0.05);

    // The painted line is bright: green is above 0.5 where it lies and below 0.3 a quarter turn
    // away.
    EXPECT_GT (marked (line, 0.0, options).g, 0.5);
    EXPECT_LT (marked (line, pi / 2.0, options).g, 0.3);
    EXPECT_GT (marked (lineTurned, pi / 2.0, options).g, 0.5);
    EXPECT_LT (marked (lineTurned, 0.0, options).g, 0.3);
}

TEST (Marks, MissesAreLeftAsTheyAre)
{
    Sample miss;
    // Even with contact set, marked leaves a default sample (a = 0) fully clear.
    miss.contact = 0.5;
    expectClear (marked (miss, 1.0, gainOptions()));
}
} // namespace
