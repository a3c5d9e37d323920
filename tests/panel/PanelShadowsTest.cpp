/*
 * Tests the knob shadow images. A shared cache must hold one image per body kind and pixel size. A
 * fresh render must darken below the knob and fade out towards the corners, for each body kind. A
 * separate rule turns knob radius and display scale into a pixel size. The fixture's alphaAt reads
 * the alpha at coordinates measured in knob radii from the image centre.
 */
#include "ui/PanelShadows.h"

#include <gtest/gtest.h>

namespace
{
using kl24::lighting::Body;
using kl24::lighting::PanelShadows;

class PanelShadowsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;

    static float alphaAt (const juce::Image& image, float u, float v)
    {
        // u, v in knob radii from the centre; the image spans 2.5 radii each way.
        const int size = image.getWidth();
        // Maps u from [-2.5, 2.5] onto the pixel range; for size 200, u = 1.15 gives (0.46 + 1) x
        // 0.5 x 200 = 146. The clamp keeps u = 2.5 on the last column.
        const int x = juce::jlimit (0, size - 1, (int) ((u / 2.5f + 1.0f) * 0.5f * (float) size));
        const int y = juce::jlimit (0, size - 1, (int) ((v / 2.5f + 1.0f) * 0.5f * (float) size));
        return image.getPixelAt (x, y).getFloatAlpha();
    }
};

TEST_F (PanelShadowsTest, CachesOneImagePerBodyKindAndPixelSize)
{
    const auto primary = PanelShadows::image (Body::primary, 160);
    EXPECT_EQ (primary.getWidth(), 160);
    // JUCE Image equality compares the shared pixel data, so true means the cache returned the
    // very same image, not just equal pixels.
    EXPECT_TRUE (primary == PanelShadows::image (Body::primary, 160)) << "the second request shares the first image";

    const auto otherBody = PanelShadows::image (Body::secondary, 160);
    const auto otherSize = PanelShadows::image (Body::primary, 161);
    EXPECT_FALSE (otherBody == primary);
    EXPECT_FALSE (otherSize == primary);
    EXPECT_EQ (otherSize.getWidth(), 161);
    EXPECT_TRUE (otherBody == PanelShadows::image (Body::secondary, 160));
}

TEST_F (PanelShadowsTest, ShadowFallsBelowTheKnobAndFadesAwayFromIt)
{
    for (const auto body : { Body::primary, Body::gain, Body::secondary })
    {
        const auto image = PanelShadows::render (body, 200);
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
        EXPECT_TRUE (image.hasAlphaChannel());

        // More alpha at 1.15 radii below the centre than at 1.15 above it, under 0.01 near both
        // corners, and over 0.2 at the centre.
        EXPECT_GT (alphaAt (image, 0.0f, 1.15f), alphaAt (image, 0.0f, -1.15f)) << "light comes from above";
        EXPECT_LT (alphaAt (image, 2.45f, 2.45f), 0.01f) << "nothing reaches the corners";
        EXPECT_LT (alphaAt (image, -2.45f, -2.45f), 0.01f);
        EXPECT_GT (alphaAt (image, 0.0f, 0.0f), 0.2f) << "the knob's footprint is dark";
    }
}

TEST_F (PanelShadowsTest, PixelSizeFollowsRadiusAndScreenDensityWithinLimits)
{
    struct Case
    {
        float radius, scale;
        int expected;
    };
    // The expected sizes fit ten pixels per unit of radius times scale, rounded, within 128 to
    // 2048: 27.5 x 1.25 x 10 = 343.75 gives 344, 5 x 10 = 50 rises to 128, and 150 x 2 x 10 = 3000
    // is capped at 2048.
    const Case cases[] { { 37.5f, 1.0f, 375 }, { 37.5f, 2.0f, 750 }, { 27.5f, 1.25f, 344 },
                         { 5.0f, 1.0f, 128 }, { 150.0f, 2.0f, 2048 } };
    for (const auto& c : cases)
        EXPECT_EQ (PanelShadows::pixelSize (c.radius, c.scale), c.expected) << c.radius << " at " << c.scale;
}
} // namespace
