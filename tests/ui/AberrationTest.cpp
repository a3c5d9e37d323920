#include "ui/Aberration.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
juce::Image inkBar (int width, int height, int left, int right)
{
    juce::Image content (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = left; x < right; ++x)
            content.setPixelAt (x, y, juce::Colour (0xff0a1b29));
    return content;
}

TEST (Aberration, RedFringesFaceAwayFromTheCentreAndBlueFringesTowardsIt)
{
    constexpr int width = 357;
    constexpr int height = 178;
    const juce::Point<float> centre ((width - 1) * 0.5f, (height - 1) * 0.5f);
    const auto content = inkBar (width, height, 250, 270);
    const auto& fringe = kl24::screen::aberrationFringes (content, centre);
    ASSERT_EQ (fringe.getWidth(), width);
    ASSERT_EQ (fringe.getHeight(), height);

    const int row = height / 2;
    const auto outer = fringe.getPixelAt (270, row);
    EXPECT_GT (outer.getAlpha(), 0);
    EXPECT_GT (outer.getRed(), outer.getBlue());

    const auto inner = fringe.getPixelAt (249, row);
    EXPECT_GT (inner.getAlpha(), 0);
    EXPECT_GT (inner.getBlue(), inner.getRed());

    // No fringe inside the ink or on bare glass away from its edges.
    EXPECT_EQ (fringe.getPixelAt (260, row).getAlpha(), 0);
    EXPECT_EQ (fringe.getPixelAt (100, row).getAlpha(), 0);
    EXPECT_EQ (fringe.getPixelAt (290, row).getAlpha(), 0);
}

TEST (Aberration, FringeStrengthFollowsTheSampledCoverage)
{
    // At the outer edge the magnified copy samples (270 - c) / 1.0042 + c, inside the bar by 1 - frac.
    constexpr int width = 357;
    const float centre = (width - 1) * 0.5f;
    const float sampled = (270.0f - centre) / 1.0042f + centre;
    const float coverage = 270.0f - sampled; // the part of the sample that falls on pixel 269
    const float alpha = 0.55f * coverage;

    const auto content = inkBar (width, 40, 250, 270);
    const auto& fringe = kl24::screen::aberrationFringes (content, { centre, 19.5f });
    EXPECT_NEAR (fringe.getPixelAt (270, 20).getFloatAlpha(), alpha, 1.5f / 255.0f);
}

TEST (Aberration, BuffersAreReusedWhileTheSizeStaysTheSame)
{
    const auto first = kl24::screen::aberrationFringes (inkBar (64, 32, 40, 50), { 31.5f, 15.5f });
    const auto second = kl24::screen::aberrationFringes (inkBar (64, 32, 10, 20), { 31.5f, 15.5f });
    EXPECT_EQ (first, second);

    const auto resized = kl24::screen::aberrationFringes (inkBar (32, 32, 10, 20), { 15.5f, 15.5f });
    EXPECT_NE (resized, first);
    EXPECT_EQ (resized.getWidth(), 32);

    EXPECT_FALSE (kl24::screen::aberrationFringes (juce::Image(), {}).isValid());
}

// Screen-sized ink: a few shapes, anti-aliased, some of them near the edges.
juce::Image screenInk (int variant)
{
    juce::Image content (juce::Image::ARGB, 357, 178, true, juce::SoftwareImageType());
    juce::Graphics g (content);
    g.setColour (juce::Colour (0xff0a1b29));
    g.fillEllipse (20.5f + 40.0f * (float) variant, 30.3f, 70.0f, 45.0f);
    g.drawLine (0.0f, 170.0f, 356.0f, 5.0f + 20.0f * (float) variant, 2.5f);
    g.fillRect (300, 120 - 30 * variant, 57, 30);
    if (variant == 2)
        g.fillRect (150, 100, 4, 4);
    return content;
}

std::vector<juce::Rectangle<int>> differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> within)
{
    std::vector<juce::Rectangle<int>> found;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                found.emplace_back (x, y, 1, 1);
    return found;
}

const juce::Point<float> screenCentre { 178.0f, 88.5f };

/** The fringes of the whole content, worked out from nothing. */
juce::Image freshFringes (const juce::Image& content)
{
    kl24::screen::aberrationFringes (inkBar (8, 8, 2, 4), { 3.5f, 3.5f }); // another size drops what is kept
    return kl24::screen::aberrationFringes (content, screenCentre).createCopy();
}

// A region's fringes read the content only within their reach: whatever lies farther out, and whatever the
// buffers held before, the region comes out as when the whole is worked out.
TEST (Aberration, ARegionNeedsTheContentOnlyWithinTheReach)
{
    const auto content = screenInk (0);
    const auto whole = freshFringes (content);
    const int reach = kl24::screen::fringeReach (357, 178);
    EXPECT_LE (reach, 6) << "the fringes of this screen stay close to the ink";

    for (const auto region : { juce::Rectangle<int> (40, 40, 30, 20), juce::Rectangle<int> (0, 0, 20, 178),
                               juce::Rectangle<int> (290, 110, 67, 68), juce::Rectangle<int> (120, 60, 1, 1) })
    {
        SCOPED_TRACE (region.toString());
        auto partial = screenInk (1); // other ink everywhere...
        {
            juce::Graphics g (partial);
            g.reduceClipRegion (region.expanded (reach));
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            partial.clear (region.expanded (reach));
            g.drawImageAt (content, 0, 0); // ...except within the reach of the region
        }
        kl24::screen::aberrationFringes (screenInk (2), screenCentre);
        const auto& fringes = kl24::screen::aberrationFringes (partial, screenCentre, region);
        EXPECT_TRUE (differingPixels (fringes, whole, region).empty());
    }
}

// Fringes are worked out again only where the ink near them changed, so after any run of partial updates
// with changing ink, each updated region shows the fringes of the ink it was given.
TEST (Aberration, PartialUpdatesFollowTheInkAsItChanges)
{
    const std::array<juce::Image, 3> contents { screenInk (0), screenInk (1), screenInk (2) };
    const std::array<juce::Image, 3> expected { freshFringes (contents[0]), freshFringes (contents[1]),
                                                freshFringes (contents[2]) };
    freshFringes (contents[0]);

    juce::Random random (7);
    for (int step = 0; step < 80; ++step)
    {
        const int which = random.nextInt (3);
        const juce::Rectangle<int> region (random.nextInt (357), random.nextInt (178), 1 + random.nextInt (200),
                                           1 + random.nextInt (100));
        const auto& fringes = kl24::screen::aberrationFringes (contents[(size_t) which], screenCentre, region);
        const auto wrong = differingPixels (fringes, expected[(size_t) which], region.getIntersection ({ 357, 178 }));
        ASSERT_TRUE (wrong.empty()) << "step " << step << ", ink " << which << ", region " << region.toString()
                                    << ", first wrong pixel " << wrong.front().getPosition().toString();
    }
}
} // namespace
