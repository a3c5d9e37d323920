#include "render/BodyShader.h"
#include "render/ValueNoise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
using kl24::knob::Style;
using kl24::knob::detail::renderBody;

// How many of a pixel's 3 x 3 subsamples lie within the radius (in half-widths of the image).
int subsamplesWithin (int column, int row, int size, double radius)
{
    const double half = size / 2.0;
    int count = 0;
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 3; ++k)
            if (std::hypot ((column + (k + 0.5) / 3.0 - half) / half, (row + (m + 0.5) / 3.0 - half) / half) < radius)
                ++count;
    return count;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;
    return true;
}

struct SilhouetteCase
{
    Style style;
    double outline;
};

class BodySilhouette : public ::testing::TestWithParam<SilhouetteCase>
{
};

// Coverage is the share of subsamples inside the body's outline: transparent beyond it, opaque
// well inside, 85 where three of nine subsamples fall inside.
TEST_P (BodySilhouette, AlphaIsTheShareOfSubsamplesInsideTheOutline)
{
    constexpr int size = 40;
    const auto [style, outline] = GetParam();
    const auto image = renderBody (style, size, 0.0f);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), size);

    int threeOfNine = 0, transparent = 0;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const int inside = subsamplesWithin (x, y, size, outline);
            const int alpha = image.getPixelAt (x, y).getAlpha();
            EXPECT_EQ (alpha, static_cast<int> (std::lround (inside * 255.0 / 9.0))) << "pixel " << x << ", " << y;
            threeOfNine += inside == 3 ? 1 : 0;
            transparent += inside == 0 ? 1 : 0;
            if (inside == 3)
            {
                EXPECT_EQ (alpha, 85);
            }
        }
    }
    EXPECT_GT (threeOfNine, 0);
    EXPECT_GT (transparent, 0);
}

INSTANTIATE_TEST_SUITE_P (Styles, BodySilhouette,
                          ::testing::Values (SilhouetteCase { Style::slim, 0.86 }, SilhouetteCase { Style::fluted, 1.0 }));

TEST (FlutedBody, PhasesOneFlutePeriodApartAreIdentical)
{
    const float phase = 0.3f;
    const auto period = static_cast<float> (2.0 * juce::MathConstants<double>::pi / 10.0);
    const auto base = renderBody (Style::fluted, 48, phase);

    EXPECT_TRUE (samePixels (base, renderBody (Style::fluted, 48, phase + period)));
    EXPECT_FALSE (samePixels (base, renderBody (Style::fluted, 48, phase + 0.5f * period)));
}

// Both lights come from the top of the image, so the upper half of a body is the brighter one.
// A fluted body copies the pixels no phase changes from an earlier body of its size: every phase,
// whichever came first, must equal the body shaded pixel by pixel.
TEST (FlutedBody, SharedPixelsEqualEveryPixelShaded)
{
    for (const int size : { 32, 47, 150 })
    {
        for (const float phase : { 0.1f, 0.0f, 0.2f, 0.45f, 0.6f })
            EXPECT_TRUE (samePixels (renderBody (Style::fluted, size, phase), kl24::knob::detail::renderEveryPixel (Style::fluted, size, phase)))
                << "size " << size << ", phase " << phase;
    }
}

TEST (BodyShading, UpperHalfIsBrighter)
{
    for (const auto style : { Style::slim, Style::fluted })
    {
        constexpr int size = 48;
        const auto image = renderBody (style, size, 0.0f);
        double upper = 0.0, lower = 0.0;
        for (int y = 0; y < size / 2; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                upper += image.getPixelAt (x, y).getBrightness();
                lower += image.getPixelAt (x, size - 1 - y).getBrightness();
            }
        }
        EXPECT_GT (upper, lower * 1.05) << "style " << static_cast<int> (style);
    }
}

TEST (BodyRender, CancelledRenderGivesAnInvalidImage)
{
    juce::ThreadPool pool (juce::ThreadPoolOptions {}.withNumberOfThreads (1));
    juce::WaitableEvent started;
    std::atomic<int> outcome { -1 };

    pool.addJob ([&] {
        started.signal();
        outcome = renderBody (Style::fluted, 1024, 0.0f).isValid() ? 1 : 0;
    });

    started.wait (-1);
    juce::Thread::sleep (100); // let the render get some rows in
    ASSERT_TRUE (pool.removeAllJobs (true, 60000));
    EXPECT_EQ (outcome.load(), 0);
}

// A render that someone waits for is spread over the cores; a background one runs row by row.
// Both must give the same picture.
TEST (BodyRender, SpreadOverCoresGivesTheSamePictureAsABackgroundRender)
{
    for (const auto style : { Style::slim, Style::fluted })
    {
        const auto waitedFor = renderBody (style, 40, 0.2f);
        juce::Image background;
        juce::WaitableEvent done;
        juce::ThreadPool pool (juce::ThreadPoolOptions {}.withNumberOfThreads (1));
        pool.addJob ([&] {
            background = renderBody (style, 40, 0.2f);
            done.signal();
        });
        ASSERT_TRUE (done.wait (60000));
        EXPECT_TRUE (background.isValid());
        EXPECT_TRUE (samePixels (waitedFor, background));
    }
}

TEST (ValueNoise, LatticeValuesAndCellCentres)
{
    using kl24::knob::detail::latticeValue;
    using kl24::knob::detail::valueNoise;

    // The documented hash, computed here for a few cells and seeds.
    const auto hash = [] (std::uint32_t i, std::uint32_t k, std::uint32_t s) {
        std::uint32_t q = i * 374761393u + k * 668265263u + s;
        q ^= q >> 13;
        q *= 1274126177u;
        return static_cast<double> ((q ^ (q >> 16)) & 0xFFFFu) / 65535.0;
    };

    for (const auto& [i, k, seed] : { std::tuple { 0, 0, 7u }, std::tuple { 3, -2, 99u }, std::tuple { -41, 17, 123456u } })
    {
        EXPECT_DOUBLE_EQ (latticeValue (i, k, seed), hash (static_cast<std::uint32_t> (i), static_cast<std::uint32_t> (k), seed));
        EXPECT_DOUBLE_EQ (valueNoise (i, k, seed), latticeValue (i, k, seed));

        // Smoothstep weights are one half at a cell's centre: the mean of its four corners.
        const double corners = (latticeValue (i, k, seed) + latticeValue (i + 1, k, seed) + latticeValue (i, k + 1, seed)
                                + latticeValue (i + 1, k + 1, seed)) / 4.0;
        EXPECT_NEAR (valueNoise (i + 0.5, k + 0.5, seed), corners, 1e-12);
    }
}
} // namespace
