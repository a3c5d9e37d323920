#include "ui/RackLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Renders a knob and reads the printed scale: 21 ticks between the rotary start and end angles.
class RotaryScale : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    RackLookAndFeel lookAndFeel;

    juce::Image render (bool primary, bool gain, float start, float end, int width, int height)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setBounds (0, 0, width, height);
        knob.setRotaryParameters (start, end, true);
        knob.getProperties().set ("klPrimary", primary);
        knob.getProperties().set ("klGainKnob", gain);

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        knob.paintEntireComponent (g, false);
        knob.setLookAndFeel (nullptr);
        return image;
    }

    // Ink coverage at distance d from the centre of a 90 x 89 knob along angle a (0 = up, clockwise).
    static float inkAt (const juce::Image& image, float a, float d)
    {
        const float cx = 45.0f, cy = 44.5f;
        return image.getPixelAt ((int) std::floor (cx + d * std::sin (a)), (int) std::floor (cy - d * std::cos (a))).getFloatAlpha();
    }
};

TEST_F (RotaryScale, PrimaryTicksSitJustOutsideTheBodyAndSecondaryTicksCloser)
{
    const float start = -2.4f, end = 2.4f;
    const float bodyRadius = 89.0f / 2.0f - 7.0f;

    for (const bool primary : { true, false })
    {
        SCOPED_TRACE (primary ? "primary" : "secondary");
        const auto image = render (primary, false, start, end, 90, 89);
        const float scaleRadius = primary ? bodyRadius : 0.86f * bodyRadius;

        for (int i = 0; i <= 20; ++i)
        {
            const float a = start + (float) i * (end - start) / 20.0f;
            EXPECT_GT (inkAt (image, a, scaleRadius + 6.2f), 0.2f) << "tick " << i;
            // Half-way between two ticks there is no ink at the scale's radius.
            if (i < 20)
            {
                EXPECT_LT (inkAt (image, a + (end - start) / 40.0f, scaleRadius + 6.2f), 0.05f) << "gap after tick " << i;
            }
        }
        if (! primary)
        {
            EXPECT_LT (inkAt (image, 0.0f, bodyRadius + 6.2f), 0.05f) << "not on the primary scale's radius";
        }
    }
}

TEST_F (RotaryScale, EqualStartAndEndAnglesPutEveryTickOnOneLine)
{
    const auto image = render (true, false, 1.0f, 1.0f, 90, 89);
    EXPECT_GT (inkAt (image, 1.0f, 37.5f + 6.2f), 0.2f);
    EXPECT_LT (inkAt (image, 0.0f, 37.5f + 6.2f), 0.05f);
    EXPECT_LT (inkAt (image, 2.0f, 37.5f + 6.2f), 0.05f);
}

TEST_F (RotaryScale, TheGainKnobHasNoPrintedScaleEvenWhenMarkedPrimary)
{
    // A large slider, so that the scale a knob of its size would have lies clear of the gain artwork,
    // which is drawn 1.38 x 43 pixels square in the top-left corner.
    const auto image = render (true, true, -2.4f, 2.4f, 200, 200);
    const juce::Rectangle<float> artwork (0.0f, 0.0f, 62.0f, 62.0f);
    int checked = 0;
    for (int i = 0; i <= 20; ++i)
    {
        const float a = -2.4f + (float) i * 0.24f;
        const float d = 93.0f + 6.2f;
        const juce::Point<float> probe (100.0f + d * std::sin (a), 100.0f - d * std::cos (a));
        if (artwork.contains (probe))
            continue;
        EXPECT_LT (image.getPixelAt ((int) probe.x, (int) probe.y).getFloatAlpha(), 0.05f) << "tick " << i;
        ++checked;
    }
    EXPECT_GE (checked, 15);
}
} // namespace
