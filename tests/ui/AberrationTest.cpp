#include "ui/Aberration.h"

#include <gtest/gtest.h>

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
} // namespace
