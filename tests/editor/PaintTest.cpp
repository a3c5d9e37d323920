// Painting: the static panel is drawn once per physical pixel scale and dropped by a new layout.
#include "EditorFixture.h"

namespace kl24::test
{
namespace
{
    using Painting = EditorTest;

    juce::Image paintAt (KL24Editor& editor, float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (1160.0f * scale), juce::roundToInt (329.0f * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, false);
        return image;
    }

    TEST_F (Painting, TheStaticPanelFollowsThePixelScale)
    {
        EXPECT_TRUE (editor->staticPanel().image().isNull()) << "nothing is drawn before the first paint";

        // Denser contexts than the cache's largest scale draw it at that scale and stretch it.
        const std::tuple<float, float, int, int> cases[] { { 1.0f, 1.0f, 1160, 329 }, { 2.0f, 2.0f, 2320, 658 },
                                                           { 1.5f, 1.5f, 1740, 494 }, { 0.75f, 1.0f, 1160, 329 } };
        for (const auto& [scale, cached, width, height] : cases)
        {
            paintAt (*editor, scale);
            EXPECT_FLOAT_EQ (editor->staticPanel().scale(), cached) << scale;
            EXPECT_EQ (editor->staticPanel().image().getWidth(), width) << scale;
            EXPECT_EQ (editor->staticPanel().image().getHeight(), height) << scale;
        }

        // The same scale reuses the image; a new layout drops it.
        const auto before = editor->staticPanel().image();
        paintAt (*editor, 1.0f);
        EXPECT_EQ (editor->staticPanel().image(), before);
        editor->resized();
        EXPECT_TRUE (editor->staticPanel().image().isNull());
    }

    TEST_F (Painting, TheWindowSizeScalesTheWholePanelNotItsLayout)
    {
        const auto threshold = editor->knobs[0].getBounds();
        editor->chooseWindowSize (2.0f);
        EXPECT_EQ (editor->getWidth(), 1160);
        EXPECT_EQ (editor->getHeight(), 329);
        EXPECT_EQ (editor->knobs[0].getBounds(), threshold);
        EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (2.0f));
        EXPECT_EQ (editor->getScreenBounds().getWidth(), 2320);
    }
} // namespace
} // namespace kl24::test
