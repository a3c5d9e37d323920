// Painting: the static panel is drawn once per physical pixel scale and dropped by a new layout.
#include "editor/screen/Ink.h"
#include "EditorFixture.h"
#include "ui/ScreenGeometry.h"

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

    TEST_F (Painting, TheRestingNeedleLeavesTheVuReferenceReadable)
    {
        editor->setPage (0);
        const auto& choice = editor->vuReferenceChoice;
        ASSERT_EQ (choice.valueText, "0 VU = -18 dBFS");
        // The printed value and its drop-down mark, where the needle at rest (-22) would cross the "0".
        const auto printed = juce::Rectangle<int> (choice.getX(), choice.getY(),
                                                   juce::roundToInt (kl24::screen::textWidth (choice.font, choice.valueText)) + 14,
                                                   choice.getHeight());
        const auto atRest = paintAt (*editor, 1.0f).getClippedImage (printed).createCopy();

        // Drive the meter to the top of its scale: the needle leaves the setting's corner.
        for (int tick = 0; tick < 40; ++tick)
        {
            processor.vuSumSquares.store (0.5 * 512.0);
            processor.vuSampleCount.store (512);
            editor->timerCallback();
            juce::Thread::sleep (8);
        }
        const auto loud = paintAt (*editor, 1.0f).getClippedImage (printed).createCopy();

        int changed = 0;
        for (int y = 0; y < printed.getHeight(); ++y)
            for (int x = 0; x < printed.getWidth(); ++x)
                changed += atRest.getPixelAt (x, y) != loud.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (changed, 0) << "pixels of the VU reference drawn differently with the needle at rest";
    }

    TEST_F (Painting, TheValueEntryIsInkOnTheGlassWithoutFringes)
    {
        rightClick (editor->knobs[0]);
        auto* field = editor->valueEntry.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        field->selectAll();
        EXPECT_EQ (field->findColour (juce::TextEditor::highlightedTextColourId), kl24::screen::ink);
        const auto open = paintAt (*editor, 1.0f);

        // The selected value reads in ink: the darkest pixel of the entry is near the ink.
        const auto box = kl24::screen::value;
        float darkest = 1.0f;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getX() + 60; ++x)
                darkest = std::min (darkest, open.getPixelAt (x, y).getBrightness());
        EXPECT_LT (darkest, 0.35f);

        // The box leaves no colour lines along its edges: just above and below it the screen looks the
        // same as with the entry closed.
        editor->valueEntry.hideEditor (true);
        ASSERT_FALSE (editor->valueEntry.isVisible());
        const auto closed = paintAt (*editor, 1.0f);
        int changed = 0;
        for (const int y : { box.getY() - 3, box.getY() - 2, box.getY() - 1, box.getBottom(), box.getBottom() + 1, box.getBottom() + 2 })
            for (int x = box.getX() + 4; x < box.getRight() - 4; ++x)
                changed += open.getPixelAt (x, y) != closed.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (changed, 0);
    }
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    // Instances in one process share the knob bodies and the screen's kept layers: another instance
    // drawing at another scale and then closing leaves this one's picture as it was, whole or repainted
    // in part.
    TEST_F (Painting, AnotherInstanceClosingLeavesThisPictureAsItWas)
    {
        const juce::SharedResourcePointer<kl24::knob::BodyCache> bodies;
        bodies->setBackgroundShare (1.0);
        const auto settled = [&] (KL24Editor& e, float scale)
        {
            paintAt (e, scale);
            for (int i = 0; i < 3000 && ! bodies->idle(); ++i)
                juce::Thread::sleep (10);
            return paintAt (e, scale);
        };

        editor->setPage (1);
        const auto before = settled (*editor, 1.0f);
        {
            KL24Processor other;
            std::unique_ptr<KL24Editor> otherEditor (static_cast<KL24Editor*> (other.createEditor()));
            otherEditor->setPage (3);
            settled (*otherEditor, 2.0f);
            paintAt (*otherEditor, 1.0f);
        }
        bodies->setBackgroundShare (std::nullopt);

        EXPECT_EQ (differingPixels (paintAt (*editor, 1.0f), before), 0);

        auto repainted = before.createCopy();
        {
            juce::Graphics g (repainted);
            g.reduceClipRegion (kl24::screen::area.withTrimmedLeft (120).withTrimmedTop (30));
            editor->paintEntireComponent (g, false);
        }
        EXPECT_EQ (differingPixels (repainted, before), 0);
    }
} // namespace
} // namespace kl24::test
