// The editor's popup menus belong to the rack: its look-and-feel, its utility face and colours, and
// the window's scale, whichever control opens them.
#include "EditorFixture.h"

#include "ui/RackLookAndFeel.h"
#include "ui/RackMenu.h"

namespace kl24::test
{
namespace
{
    /** The popup menu windows on the desktop, most recently opened last. */
    juce::Component* topMenuWindow()
    {
        // Walks every desktop component in index order and keeps the last visible one named
        // "menu", so with several menus open it returns the one at the highest desktop index, and
        // null when none is showing.
        juce::Component* found = nullptr;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                found = c;
        return found;
    }

    // Puts the editor on the desktop for every test. TearDown closes any menu still open, for
    // example after a failed ASSERT has left a test halfway, and pumps messages before the base
    // teardown so no menu window outlives the editor.
    class Menus : public EditorTest
    {
    protected:
        void SetUp() override
        {
            // Must come first: the base setup provides the editor that the next lines put on the
            // desktop.
            EditorTest::SetUp();
            // A real window, so that the settings under which some menus open are showing.
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        void TearDown() override
        {
            // Closing a menu can leave work in the message queue, so messages are pumped before
            // the editor is destroyed.
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (20);
            EditorTest::TearDown();
        }
    };

    // Runs every case at window scales 1 and 2. Each menu must appear as soon as it is asked for,
    // be drawn by RackLookAndFeel with a 12-pixel popup font, sit at the chosen scale, and show
    // the rack's border and background colours.
    TEST_F (Menus, EveryMenuIsDrawnByTheRackInItsFaceAtTheWindowScale)
    {
        // A user preset, so that the save icon offers its menu.
        const auto file = KL24Processor::userPresetFolder().getChildFile ("Mine.kl24preset");
        file.getParentDirectory().createDirectory();
        juce::String error;
        // Stops the test at once if the preset cannot be written, and prints the processor's error
        // text.
        ASSERT_TRUE (processor.savePreset (file, error)) << error;

        // Pairs a label with a lambda that puts the editor into the state a menu needs and then
        // opens it.
        struct Case
        {
            const char* what;
            std::function<void()> open;
        };
        const Case cases[] {
            { "window size, bare panel", [&] { editor->mouseDown (mouseEvent (*editor, juce::ModifierKeys::rightButtonModifier)); } },
            { "window size, about page", [&] { editor->setPage (5); editor->showWindowSizeMenu(); } },
            { "VU reference", [&] { editor->setPage (0); editor->showVuReferenceMenu(); } },
            { "save over / save as", [&] { editor->setPage (0); editor->saveIconClicked(); } },
            { "A/B copy", [&] { editor->abButton.onCopy(); } },
            { "save folder", [&] { editor->openSaveForm(); editor->showFolderMenu(); } },
        };

        // The scale is chosen before the cases run, so every menu opens in a window that is
        // already scaled.
        for (const float scale : { 1.0f, 2.0f })
        {
            editor->chooseWindowSize (scale);
            for (const auto& c : cases)
            {
                const auto what = juce::String (c.what) + " at " + juce::String (scale);
                c.open();
                // No messages are pumped between opening and looking, so each menu must be on the
                // desktop as soon as its open call returns.
                auto* window = topMenuWindow();
                ASSERT_NE (window, nullptr) << what;

                auto* look = dynamic_cast<RackLookAndFeel*> (&window->getLookAndFeel());
                ASSERT_NE (look, nullptr) << what;
                EXPECT_EQ (look->getPopupMenuFont().getTypefaceName(), "Geist Mono") << what;
                EXPECT_FLOAT_EQ (look->getPopupMenuFont().getHeight(), 12.0f) << what;
                // The window's factor is divided by the global one so the check holds whatever
                // global scale the desktop uses; at scale 2 the quotient must lie within 0.01 of
                // 2.
                EXPECT_NEAR (window->getDesktopScaleFactor() / juce::Desktop::getInstance().getGlobalScaleFactor(), scale, 0.01)
                    << what;

                // The rack's colours: its dark edge, its background beside the first row's text.
                const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
                // The left column at mid-height is the border; the pixel 4 in from the right and 5
                // up from the bottom lies inside it, on the background.
                EXPECT_EQ (image.getPixelAt (0, image.getHeight() / 2), kl24::ui::menu::border) << what;
                EXPECT_EQ (image.getPixelAt (image.getWidth() - 4, image.getHeight() - 5), kl24::ui::menu::background) << what;

                // Each case closes its menu and goes back to page 0, because some cases move to
                // page 5 or open the save form, and the next case must start from the main page.
                juce::PopupMenu::dismissAllActiveMenus();
                pumpMessages (20);
                editor->setPage (0);
            }
        }
    }

    // Draws one row of each kind straight into a 200 by 80 image, with no window, so colours and
    // brightness can be measured exactly.
    TEST_F (Menus, RowsShowTheirTicksHeadersAndHighlightInTheRackColours)
    {
        // One row of each kind, drawn as a menu window draws them.
        RackLookAndFeel look;
        const auto font = look.getPopupMenuFont();
        juce::Image image (juce::Image::ARGB, 200, 80, true);
        juce::Graphics g (image);
        kl24::ui::menu::drawBackground (g, 200, 80);

        juce::PopupMenu::Item ticked ("100 %");
        ticked.setTicked (true);
        // Rows are 20 pixels tall, at y 0, 20 and 40. Only the second row is drawn highlighted.
        kl24::ui::menu::drawItem (g, { 0, 0, 200, 20 }, ticked, false, font);
        juce::PopupMenu::Item plain ("75 %");
        kl24::ui::menu::drawItem (g, { 0, 20, 200, 20 }, plain, true, font);
        kl24::ui::menu::drawHeader (g, { 0, 40, 200, 20 }, "Window size", look.menuHeaderFont());

        // Counts pixels whose red, green and blue differences add up to less than 40, ignoring
        // alpha. For example, differences of 10, 15 and 10 make 35, so that pixel counts.
        auto countNear = [&] (juce::Rectangle<int> area, juce::Colour colour)
        {
            int n = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    n += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                 + std::abs (p.getBlue() - colour.getBlue()) < 40 ? 1 : 0;
                }
            return n;
        };
        // Returns the largest brightness in the area, or 0 for an empty area.
        auto brightest = [&] (juce::Rectangle<int> area)
        {
            float b = 0.0f;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    b = std::max (b, image.getPixelAt (x, y).getBrightness());
            return b;
        };
        // Each row's tick is looked for in a 16 by 16 square starting at x 4; more than four
        // matching pixels count as a tick.
        EXPECT_GT (countNear ({ 4, 2, 16, 16 }, kl24::ui::menu::tick), 4) << "the tick is blue";
        EXPECT_EQ (countNear ({ 4, 22, 16, 16 }, kl24::ui::menu::tick), 0) << "an unticked row has no tick";

        // At x 150, well to the right of the text, a highlighted row should show the highlight
        // colour blended over the background. A tolerance of 2 per channel allows for rounding in
        // the blend.
        const auto lit = image.getPixelAt (150, 30), expected = kl24::ui::menu::background.overlaidWith (kl24::ui::menu::highlight);
        EXPECT_NEAR (lit.getRed(), expected.getRed(), 2) << "the highlight";
        EXPECT_NEAR (lit.getGreen(), expected.getGreen(), 2) << "the highlight";
        EXPECT_NEAR (lit.getBlue(), expected.getBlue(), 2) << "the highlight";
        EXPECT_EQ (image.getPixelAt (150, 10), kl24::ui::menu::background) << "no highlight on the other row";

        // Text brightness is measured from x 22 to 82 in each item row, and across the whole
        // header row.
        const float item = brightest ({ 22, 2, 60, 16 }), highlighted = brightest ({ 22, 22, 60, 16 }),
                    header = brightest ({ 0, 40, 200, 20 });
        EXPECT_GT (item, 0.7f) << "light text on the dark menu";
        EXPECT_GT (highlighted, item) << "the highlighted item's text is the brightest";
        EXPECT_LT (header, item - 0.1f) << "the header is softer than the items";
        EXPECT_GT (header, 0.3f) << "but still shows";
    }
} // namespace
} // namespace kl24::test
