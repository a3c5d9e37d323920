// Window scale: the host's part, the window size menu, the settings file and the stored size.
#include "EditorFixture.h"

#include "session/UserSettings.h"

#include <cmath>
#include <limits>

namespace kl24::test
{
namespace
{
    class Scale : public EditorTest
    {
    protected:
        void SetUp() override
        {
            settingsFile().deleteFile();
            EditorTest::SetUp();
        }

        // The sizes chosen here are not left for the editors of other tests.
        void TearDown() override
        {
            EditorTest::TearDown();
            settingsFile().deleteFile();
        }

        float drawnScale() const { return editor->getTransform().mat00; }

        /** The largest window size up to `chosen` whose 1160 x 329 editor fits the primary display. */
        static float largestSizeOnThisScreen (float chosen)
        {
            const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
            float largest = 0.75f;
            for (const float size : { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f })
                if (size <= chosen && 1160.0f * size <= (float) area.getWidth() && 329.0f * size <= (float) area.getHeight())
                    largest = size;
            return largest;
        }

        /** The "windowSize" stored in the settings file, read as a plain properties file. */
        static double storedWindowSize()
        {
            juce::PropertiesFile::Options options;
            juce::PropertiesFile file (settingsFile(), options);
            return file.getDoubleValue ("windowSize", -1.0);
        }
    };

    TEST_F (Scale, OnlyAUsableHostFactorIsTaken)
    {
        const float inf = std::numeric_limits<float>::infinity();
        const std::pair<float, float> cases[] { { 0.0f, 1.0f },  { -2.0f, 1.0f }, { std::nanf (""), 1.0f }, { inf, 1.0f },
                                                { 1.0e9f, 1.0f }, { 1.5f, 1.5f }, { 2.0f, 2.0f },          { 0.5f, 0.5f } };
        editor->chooseWindowSize (1.25f);
        for (const auto& [factor, host] : cases)
        {
            editor->setScaleFactor (factor);
            EXPECT_FLOAT_EQ (editor->scale().hostScale, host) << factor;
            EXPECT_FLOAT_EQ (drawnScale(), host * 1.25f) << factor;
        }
    }

    TEST_F (Scale, ChoosingFromTheMenuSetsStoresAndShowsTheSize)
    {
        const auto menu = WindowScale::menu (editor->scale().windowScale);
        juce::StringArray labels;
        int ticked = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.itemID == 0)
                continue;
            labels.add (juce::String (item.itemID) + ":" + item.text);
            if (item.isTicked)
                ticked = item.itemID;
        }
        EXPECT_EQ (labels.joinIntoString (" "), "1:75 % 2:100 % 3:125 % 4:150 % 5:200 %");
        EXPECT_EQ (ticked, 2);

        editor->windowSizeMenuChosen (4);
        EXPECT_FLOAT_EQ (editor->scale().windowScale, 1.5f);
        EXPECT_FLOAT_EQ (drawnScale(), 1.5f);
        EXPECT_FLOAT_EQ (processor.editorScale(), 1.5f);
        EXPECT_DOUBLE_EQ (storedWindowSize(), 1.5);
        EXPECT_EQ (editor->readoutText(), "WINDOW SIZE   150 %");
        EXPECT_EQ (editor->readoutKind(), 17u);
        EXPECT_EQ (editor->windowSizeChoice.valueText, "150 %");

        // A dismissal or an unknown item changes nothing.
        editor->showMessage ("COMPARE   A");
        for (const int result : { 0, 6, -1 })
            editor->windowSizeMenuChosen (result);
        EXPECT_FLOAT_EQ (editor->scale().windowScale, 1.5f);
        EXPECT_EQ (editor->readoutText(), "COMPARE   A");

        // A new instance starts at the remembered size; this one keeps its own after a reopen.
        KL24Processor fresh;
        EXPECT_FLOAT_EQ (fresh.editorScale(), 1.5f);
        editor->chooseWindowSize (0.75f);
        editor.reset();
        open();
        EXPECT_FLOAT_EQ (editor->scale().windowScale, 0.75f);
    }

    TEST_F (Scale, TheTimerAdoptsARestoredSize)
    {
        KL24Processor other;
        other.editorScaleValue.store (2.0f);
        juce::MemoryBlock state;
        other.getStateInformation (state);
        ASSERT_TRUE (processor.restoreState (state.getData(), (int) state.getSize()));
        timerPass (*editor);
        EXPECT_FLOAT_EQ (editor->scale().windowScale, 2.0f);
        EXPECT_FLOAT_EQ (drawnScale(), largestSizeOnThisScreen (2.0f)) << "adopted, then fitted to the screen";
    }

    TEST (WindowScaleFit, TheLargestSizeThatFitsTheWorkArea)
    {
        struct Case
        {
            float chosen, host;
            int width, height;
            float shown;
        };
        // The editor is 1160 x 329 at 100 %.
        const Case cases[] {
            { 2.0f, 1.0f, 1920, 1080, 1.5f },   // 2320 px wide does not fit; 1740 does
            { 2.0f, 1.0f, 2560, 1440, 2.0f },   // fits as chosen
            { 2.0f, 1.0f, 2320, 658, 2.0f },    // exactly the editor's size fits
            { 2.0f, 1.0f, 2319, 1440, 1.5f },   // one pixel short
            { 2.0f, 1.0f, 1280, 1024, 1.0f },   // 1450 px at 125 % is too wide
            { 1.5f, 1.0f, 3000, 500, 1.5f },    // 493.5 px high fits
            { 2.0f, 1.0f, 3000, 500, 1.5f },    // 658 px high does not
            { 1.0f, 1.0f, 800, 600, 0.75f },    // nothing fits: the smallest size
            { 1.0f, 2.0f, 1920, 1080, 0.75f },  // the host's part counts: 2320 px at 100 %, 1740 at 75 %
            { 0.75f, 1.0f, 1920, 1080, 0.75f }, // never larger than chosen
            { 1.25f, 1.0f, 1440, 900, 1.0f },
        };
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ (WindowScale::largestFitting (c.chosen, c.host, { 0, 0, c.width, c.height }), c.shown)
                << c.chosen << " x " << c.host << " on " << c.width << " x " << c.height;
    }

    TEST_F (Scale, ASizeLargerThanTheScreenOpensAtTheLargestThatFitsAndSaysSoOnce)
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        if (area.getWidth() >= 2320 && area.getHeight() >= 658)
            GTEST_SKIP() << "this screen (" << area.toString() << ") holds the editor at 200 %";

        editor->chooseWindowSize (2.0f);
        editor.reset();
        open();
        const float shown = drawnScale();
        EXPECT_LT (shown, 2.0f);
        EXPECT_LE (1160.0f * shown, (float) area.getWidth());
        EXPECT_LE (329.0f * shown, (float) area.getHeight());
        EXPECT_FLOAT_EQ (shown, largestSizeOnThisScreen (2.0f));
        EXPECT_EQ (editor->readoutText(), juce::String (juce::roundToInt (shown * 100.0f)) + " %   (200 % DOES NOT FIT)");
        // Whole on the readout line, neither squeezed nor cut (the line keeps 8 px clear at its end).
        EXPECT_LE (juce::GlyphArrangement::getStringWidth (editor->valueReadout.getFont(), editor->readoutText()),
                   (float) editor->valueReadout.getWidth() - 8.0f);
        EXPECT_EQ (editor->windowSizeChoice.valueText, juce::String (juce::roundToInt (shown * 100.0f)) + " %");

        // The choice stays saved, for this instance and for new windows.
        EXPECT_FLOAT_EQ (editor->scale().windowScale, 2.0f);
        EXPECT_FLOAT_EQ (processor.editorScale(), 2.0f);
        EXPECT_DOUBLE_EQ (storedWindowSize(), 2.0);

        // Said once: the timer's passes leave the message alone and do not grow the window.
        timerPass (*editor);
        timerPass (*editor);
        EXPECT_FLOAT_EQ (drawnScale(), shown);
        EXPECT_EQ (editor->readoutKind(), 17u);

        // Asked for in the menu, 200 % is obeyed.
        editor->windowSizeMenuChosen (5);
        EXPECT_FLOAT_EQ (drawnScale(), 2.0f);
        EXPECT_EQ (editor->readoutText(), "WINDOW SIZE   200 %");
        timerPass (*editor);
        EXPECT_FLOAT_EQ (drawnScale(), 2.0f);
    }

    TEST_F (Scale, ABrokenSettingsFileOpensAtFullSizeAndIsRewrittenWhole)
    {
        const char* contents[] { "garbage \x01\x02 not xml", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSize\" val=\"1e300\"/></PROPERTIES>",
                                 "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSize\" val=\"nan\"/></PROPERTIES>",
                                 "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSize\" val=\"-3\"/></PROPERTIES>", "" };
        for (const auto* text : contents)
        {
            editor.reset();
            settingsFile().getParentDirectory().createDirectory();
            ASSERT_TRUE (settingsFile().replaceWithText (text));
            processor.editorScaleValue.store (0.0f);
            open();
            EXPECT_FLOAT_EQ (editor->scale().windowScale, 1.0f) << text;

            editor->windowSizeMenuChosen (5);
            EXPECT_DOUBLE_EQ (storedWindowSize(), 2.0) << "the file is usable again";
            EXPECT_FLOAT_EQ (UserSettings::lastChosenWindowSize(), 2.0f);
        }
    }
} // namespace
} // namespace kl24::test
