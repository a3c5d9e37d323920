// The preset list on its own: selection and scroll rules, pointer rules, the wheel and painting.
#include "PageFixture.h"

#include "ui/ScreenPalette.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using kl24::screen::PresetList;

// Row pitch shared by both columns. The geometry test expects the 111-pixel list to show 111 / 17
// rows.
constexpr int row = PresetList::rowHeight;

/** A category with presets named after their catalogue indices first..first + count - 1. */
PresetList::Folder category (const juce::String& name, int first, int count)
{
    // Fields in order: name, whether the folder is a heading, and its presets. A category starts
    // with no presets.
    PresetList::Folder folder { name, false, {} };
    for (int i = 0; i < count; ++i)
        folder.presets.push_back ({ name + " " + juce::String (first + i), first + i });
    return folder;
}

// A heading carries no presets, and the tests below never expect one to become the selection.
PresetList::Folder heading (const juce::String& name) { return { name, true, {} }; }

struct ListFixture : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    PresetList list;
    // Every onChoose call in order, as (catalogue index, open). Index -1 is the request for a
    // file.
    std::vector<std::pair<int, bool>> chosen;

    ListFixture()
    {
        // The editor's size: 310 wide, 111 high, so six rows are visible.
        list.setBounds (0, 0, 310, 111);
        list.onChoose = [this] (int index, bool open) { chosen.emplace_back (index, open); };
    }

    // 20 pixels into the folder column on the left.
    float leftX() const { return 20.0f; }
    // 20 pixels into the preset column, which starts at presetColumnX().
    float rightX() const { return list.presetColumnX() + 20.0f; }
    // Centre of a visible row, counted from the top of the component, so row 0 is the first row
    // after scrolling.
    static float rowY (int visibleRow) { return (float) (visibleRow * row + row / 2); }

    /** Press and release at the same point, or released elsewhere. */
    void click (juce::Point<float> down, std::optional<juce::Point<float>> up = {}, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                int clicks = 1, bool dragged = false)
    {
        // The release carries the press position as its mouse-down point, the same click count and
        // the drag flag. Without an up point it is released where it was pressed.
        list.mouseDown (mouseAt (list, down, mods, clicks));
        list.mouseUp (mouseAt (list, up.value_or (down), mods, clicks, dragged, down));
    }

    void wheel (float x, float deltaY)
    {
        // Zero-initialised, so deltaY is the only movement in the event.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        // Only x chooses which column scrolls; y is fixed on the first row.
        list.mouseWheelMove (mouseAt (list, { x, rowY (0) }, {}), details);
    }
};

TEST_F (ListFixture, GeometryFollowsTheComponentSize)
{
    EXPECT_EQ (list.visibleRows(), 111 / 17);
    // 0.4 of 310 is 124, and the preset column starts 8 pixels further, at 132. Everything left of
    // 132 counts as the folder column.
    EXPECT_FLOAT_EQ (list.presetColumnX(), 0.4f * 310.0f + 8.0f);
    EXPECT_TRUE (list.isInFolderColumn (0.4f * 310.0f + 7.9f));
    EXPECT_FALSE (list.isInFolderColumn (0.4f * 310.0f + 8.0f));

    list.setSize (100, 10);
    // A 10-pixel height would give 0 rows, so the count is raised to 1.
    EXPECT_EQ (list.visibleRows(), 1) << "at least one row even when none fits";
}

TEST_F (ListFixture, SelectionPrefersTheCurrentPresetThenTheRememberedNameThenTheFirstCategory)
{
    // Folders: FACTORY, Vocals (0..3), Drums (4..8), USER, Drums (9..10).
    const auto content = [] {
        // Rows: 0 FACTORY, 1 Vocals, 2 Drums, 3 USER, 4 Drums. setFolders appends row 5, "Open
        // file...".
        return std::vector<PresetList::Folder> { heading ("FACTORY"), category ("Vocals", 0, 4), category ("Drums", 4, 5),
                                                 heading ("USER"), category ("Drums", 9, 2) };
    };

    list.setFolders (content(), -1);
    ASSERT_EQ (list.getFolders().size(), 6u);
    EXPECT_EQ (list.getFolders().back().name, "Open file...");
    EXPECT_FALSE (list.getFolders().back().isHeader);
    EXPECT_TRUE (list.getFolders().back().presets.empty());
    EXPECT_EQ (list.getSelectedFolder(), 1) << "first category when nothing is current";

    // Index 10 is the second preset of the user Drums folder at row 4, not of the factory Drums,
    // which ends at index 8.
    list.setFolders (content(), 10);
    EXPECT_EQ (list.getSelectedFolder(), 4) << "the user Drums folder holds index 10";
    EXPECT_EQ (list.getCurrentIndex(), 10);

    // No current preset now, so the list falls back to the name of the folder chosen by the
    // previous call, Drums. It takes the first non-heading match at row 2, so the outcome depends
    // on the order of these calls.
    list.setFolders (content(), -1);
    EXPECT_EQ (list.getSelectedFolder(), 2) << "the first non-heading folder named like the remembered one";

    // Index 6 lies inside the factory Drums range 4..8.
    list.setFolders (content(), 6);
    EXPECT_EQ (list.getSelectedFolder(), 2);

    // A remembered name that is gone falls back to the first category.
    list.setFolders ({ heading ("FACTORY"), category ("Bass", 0, 2) }, -1);
    EXPECT_EQ (list.getSelectedFolder(), 1);

    // Only headings: nothing to select, and "Open file..." is never selected.
    list.setFolders ({ heading ("FACTORY") }, -1);
    // The result is -1 rather than the appended "Open file..." row.
    EXPECT_EQ (list.getSelectedFolder(), -1);
}

TEST_F (ListFixture, TheCurrentPresetIsScrolledIntoViewWithOneRowAboveIt)
{
    const int visible = list.visibleRows();
    struct Case
    {
        int count, currentRow;
    };
    // With six visible rows: 12 presets with the current at row 6 scroll to min (6, 5) = 5. At row
    // 11 they scroll to min (6, 10) = 6, so the current shows at row 5. 7 presets at row 6 scroll
    // to 1, and 6 presets at row 5 need no scroll.
    const Case cases[] = { { 12, 0 }, { 12, 1 }, { 12, 5 }, { 12, 6 }, { 12, 7 }, { 12, 9 }, { 12, 11 }, { 7, 6 }, { 6, 5 } };

    for (const auto& c : cases)
    {
        list.setFolders ({ heading ("FACTORY"), category ("Long", 100, c.count) }, 100 + c.currentRow);
        int expected = 0;
        // A current row already on the first page leaves the scroll at 0. Otherwise one row above
        // it is kept, limited by the last full page.
        if (c.currentRow >= visible)
            expected = std::min (std::max (0, c.count - visible), c.currentRow - 1);
        EXPECT_EQ (list.getScroll (1), expected) << c.count << " presets, current row " << c.currentRow;

        const int shownAt = c.currentRow - list.getScroll (1);
        EXPECT_TRUE (shownAt >= 0 && shownAt < visible) << "current row stays visible";
        // The current row lands exactly on the second visible row only when the last-page limit
        // does not bind.
        if (c.currentRow >= visible && c.count - visible >= c.currentRow - 1)
        {
            EXPECT_EQ (shownAt, 1) << "second visible row";
        }
    }
}

TEST_F (ListFixture, TheSelectedCategoryIsScrolledIntoViewInTheLeftColumn)
{
    std::vector<PresetList::Folder> many { heading ("FACTORY") };
    for (int i = 0; i < 14; ++i)
        many.push_back (category ("C" + juce::String (i), i * 10, 3));
    // 15 folder entries plus the appended row make 16 rows, so with six visible the left scroll
    // runs from 0 to 10.
    const int count = (int) many.size() + 1; // with "Open file..."
    const int visible = list.visibleRows();

    struct Case
    {
        int currentIndex, selectedRow;
    };
    // Category Ck sits at row k + 1; its presets are 10k..10k + 2.
    const Case cases[] = { { 0, 1 }, { 41, 5 }, { 60, 7 }, { 131, 14 }, { 10, 2 } };
    for (const auto& c : cases)
    {
        // The cases run one after another on the same list, so only visibility and the scroll
        // range are checked, not an exact scroll.
        list.setFolders (many, c.currentIndex);
        ASSERT_EQ (list.getSelectedFolder(), c.selectedRow);
        const int s = list.getScroll (0);
        EXPECT_TRUE (c.selectedRow >= s && c.selectedRow < s + visible) << "row " << c.selectedRow << " scroll " << s;
        EXPECT_GE (s, 0);
        EXPECT_LE (s, count - visible);
    }

    // From the top, a far category scrolls so that one row above it stays in view.
    PresetList fresh;
    fresh.setBounds (list.getBounds());
    fresh.setFolders (many, 0);
    ASSERT_EQ (fresh.getScroll (0), 0);
    fresh.setFolders (many, 80);
    // Index 80 lies in C8 at row 9. Keeping row 8 in view gives min (10, 8) = 8.
    EXPECT_EQ (fresh.getScroll (0), std::min (count - visible, 9 - 1));
}

TEST_F (ListFixture, TheWheelMovesWholeRowsOfTheColumnUnderThePointerAndKeepsTheRest)
{
    std::vector<PresetList::Folder> folders { heading ("FACTORY") };
    // C0 gets 15 presets and C1..C9 one each. The left column then has 12 rows, counting the
    // heading and "Open file...".
    for (int i = 0; i < 10; ++i)
        folders.push_back (category ("C" + juce::String (i), i * 20, i == 0 ? 15 : 1));
    // With nothing current, the first category C0 is selected and its 15 presets fill the right
    // column, which can scroll by up to 9.
    list.setFolders (folders, -1);
    ASSERT_EQ (list.getScroll (0), 0);
    ASSERT_EQ (list.getScroll (1), 0);

    // Negative deltas scroll down; every whole 0.3 is one row.
    wheel (rightX(), -0.25f);
    EXPECT_EQ (list.getScroll (1), 0);
    wheel (rightX(), -0.1f);
    EXPECT_EQ (list.getScroll (1), 1);
    EXPECT_NEAR (list.getWheelRemainder(), -0.05f, 1.0e-5f);
    wheel (rightX(), -0.25f);
    EXPECT_EQ (list.getScroll (1), 2) << "the remainder counts towards the next row";

    // -3.0 is ten rows, clamped to 15 - 6 = 9.
    wheel (rightX(), -3.0f);
    EXPECT_EQ (list.getScroll (1), 15 - list.visibleRows()) << "clamped at the end";
    EXPECT_EQ (list.getScroll (0), 0) << "only the column under the pointer moves";

    // Two rows down in the left column. Then +0.3 moves one back up, and +3.0 would pass the top
    // and is held at 0.
    wheel (leftX(), -0.6f);
    EXPECT_EQ (list.getScroll (0), 2);
    wheel (leftX(), 0.3f);
    EXPECT_EQ (list.getScroll (0), 1);
    wheel (leftX(), 3.0f);
    EXPECT_EQ (list.getScroll (0), 0) << "clamped at the top";
}

TEST_F (ListFixture, ClicksCountOnlyWhenReleasedOnTheSameRowWithoutDragOrPopupButton)
{
    // Rows: 0 FACTORY, 1 Vocals (0..3), 2 Drums (4..8), 3 Open file...
    list.setFolders ({ heading ("FACTORY"), category ("Vocals", 0, 4), category ("Drums", 4, 5) }, -1);
    ASSERT_EQ (list.getSelectedFolder(), 1);

    // Row 2 of the right column is Vocals' third preset, index 2. A single click chooses it
    // without opening.
    click ({ rightX(), rowY (2) });
    EXPECT_EQ (chosen, (std::vector<std::pair<int, bool>> { { 2, false } }));
    chosen.clear();

    const auto left = juce::ModifierKeys::leftButtonModifier;
    // None of the next seven presses should choose anything. They are released on row 3, released
    // in the left column, released as a drag, made with the right button, made with ctrl, sent as
    // a second click, and made on row 5 beyond Vocals' four presets.
    click ({ rightX(), rowY (2) }, juce::Point<float> { rightX(), rowY (3) });
    click ({ rightX(), rowY (2) }, juce::Point<float> { leftX(), rowY (2) });
    click ({ rightX(), rowY (2) }, {}, left, 1, true);
    click ({ rightX(), rowY (2) }, {}, juce::ModifierKeys::rightButtonModifier);
    click ({ rightX(), rowY (2) }, {}, juce::ModifierKeys (left | juce::ModifierKeys::ctrlModifier));
    click ({ rightX(), rowY (2) }, {}, left, 2);
    click ({ rightX(), rowY (5) }); // past the end of Vocals
    EXPECT_TRUE (chosen.empty());

    // Headings do nothing; a category becomes the selection and its presets start at the top.
    click ({ leftX(), rowY (0) });
    EXPECT_EQ (list.getSelectedFolder(), 1);
    click ({ leftX(), rowY (2) });
    EXPECT_EQ (list.getSelectedFolder(), 2);
    EXPECT_TRUE (chosen.empty());
    // Selecting Drums scrolled its presets to the top, so right row 4 is Drums 8, index 4 + 4.
    click ({ rightX(), rowY (4) });
    EXPECT_EQ (chosen, (std::vector<std::pair<int, bool>> { { 8, false } }));
    chosen.clear();

    // The last row asks for a file.
    click ({ leftX(), rowY (3) });
    EXPECT_EQ (chosen, (std::vector<std::pair<int, bool>> { { -1, false } }));
    EXPECT_EQ (list.getSelectedFolder(), 2);
}

TEST_F (ListFixture, DoubleClicksOpenPresetsOnly)
{
    list.setFolders ({ heading ("FACTORY"), category ("Vocals", 0, 4) }, -1);
    const auto left = juce::ModifierKeys::leftButtonModifier;

    // Only this left double-click on a preset row should open. The ones in the folder column, the
    // right-button one and the one on empty row 4 report nothing.
    list.mouseDoubleClick (mouseAt (list, { rightX(), rowY (1) }, left, 2));
    list.mouseDoubleClick (mouseAt (list, { leftX(), rowY (1) }, left, 2));
    list.mouseDoubleClick (mouseAt (list, { leftX(), rowY (2) }, left, 2));
    list.mouseDoubleClick (mouseAt (list, { rightX(), rowY (1) }, juce::ModifierKeys::rightButtonModifier, 2));
    list.mouseDoubleClick (mouseAt (list, { rightX(), rowY (4) }, left, 2));
    EXPECT_EQ (chosen, (std::vector<std::pair<int, bool>> { { 1, true } }));
}

TEST_F (ListFixture, HoverFollowsThePointerAndClearsOnLeaving)
{
    list.setFolders ({ heading ("FACTORY"), category ("Vocals", 0, 4) }, -1);
    // Hover tracks both the row and the column it lies in.
    list.mouseMove (mouseAt (list, { rightX(), rowY (3) }, {}));
    EXPECT_EQ (list.getHoverRow(), 3);
    EXPECT_FALSE (list.isHoverInFolders());
    list.mouseMove (mouseAt (list, { leftX(), rowY (2) }, {}));
    EXPECT_EQ (list.getHoverRow(), 2);
    EXPECT_TRUE (list.isHoverInFolders());
    // Vocals has four presets, so row 5 of the right column is empty space.
    list.mouseMove (mouseAt (list, { rightX(), rowY (5) }, {}));
    EXPECT_EQ (list.getHoverRow(), -1) << "past the end of the column";
    list.mouseMove (mouseAt (list, { leftX(), rowY (1) }, {}));
    // Leaving clears the hover, even though the last move had set row 1.
    list.mouseExit (mouseAt (list, { -5.0f, -5.0f }, {}));
    EXPECT_EQ (list.getHoverRow(), -1);
}

TEST_F (ListFixture, PaintingMarksTheSelectionTheCurrentPresetAndTheScrollThumb)
{
    // The left column holds the heading, Vocals, six one-preset categories and "Open file...",
    // nine rows in all. The right column holds Vocals' 12 presets.
    std::vector<PresetList::Folder> folders { heading ("FACTORY"), category ("Vocals", 0, 12) };
    for (int i = 0; i < 6; ++i)
        folders.push_back (category ("C" + juce::String (i), 20 + i, 1));
    list.setFolders (folders, 6); // Vocals row 6, shown as the second visible row
    // min (12 - 6, 6 - 1) = 5, so the current preset sits on visible row 1.
    ASSERT_EQ (list.getScroll (1), 5);

    juce::Image image (juce::Image::ARGB, list.getWidth(), list.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        list.paintEntireComponent (g, false);
    }
    // Only alpha is read. The image starts transparent, so any pixel the list paints has non-zero
    // alpha.
    const auto alphaAt = [&] (float x, float y) { return image.getPixelAt ((int) x, (int) y).getAlpha(); };
    const float split = 0.4f * 310.0f;
    const float x0 = list.presetColumnX();

    // The divider in faint ink over the full height.
    EXPECT_EQ (alphaAt (split + 3.0f, 2.0f), kl24::screen::inkFaint.getAlpha());
    EXPECT_EQ (alphaAt (split + 3.0f, 108.0f), kl24::screen::inkFaint.getAlpha());

    // Selected category (row 1): its background at alpha 0.13 and the pointer triangle in full ink.
    EXPECT_NEAR (alphaAt (2.0f, (float) row + 1.0f), 0.13f * 255.0f, 1.0f);
    // Near the middle of row 1, 7 pixels left of the split.
    EXPECT_EQ (alphaAt (split - 7.0f, (float) row + 8.5f), 255);
    EXPECT_EQ (alphaAt (split - 7.0f, 2.0f * (float) row + 8.5f), 0) << "no triangle on other rows";

    // The current preset: a 2 x 7 marker on the second visible row of the right column.
    EXPECT_EQ (alphaAt (x0 + 3.0f, (float) row + 5.0f), 255);
    EXPECT_EQ (alphaAt (x0 + 4.0f, (float) row + 11.0f), 255);
    EXPECT_EQ (alphaAt (x0 + 3.0f, 5.0f), 0);

    // Both columns hold more rows than fit, so both have a thumb at alpha 0.35.
    const float thumbAlpha = 0.35f * 255.0f;
    // Thumb height is visible rows over total rows times the height: 6 × 111 / 9 = 74 on the left
    // and 6 × 111 / 12 = 55.5 on the right.
    const float leftHeight = 6.0f * 111.0f / 9.0f;  // 9 rows with "Open file...", scrolled to the top
    const float rightHeight = 6.0f * 111.0f / 12.0f; // 12 presets, scrolled by 5 of 6
    // The thumb travels through the free space in proportion to scroll over maximum scroll: 5 / 6
    // × (111 - 55.5) = 46.25.
    const float rightTop = 5.0f * (111.0f - rightHeight) / 6.0f;
    EXPECT_NEAR (alphaAt (split + 1.5f, leftHeight * 0.5f), thumbAlpha, 2.0f);
    EXPECT_EQ (alphaAt (split + 1.5f, leftHeight + 3.0f), 0);
    // Simplifies to 310 - 4 + 1 = 307, the right thumb's column near the right edge.
    const float rightX0 = x0 + (310.0f - x0 - 4.0f) + 1.0f;
    EXPECT_NEAR (alphaAt (rightX0 + 0.5f, rightTop + rightHeight * 0.5f), thumbAlpha, 2.0f);
    // Three pixels above the thumb's top must be empty.
    EXPECT_EQ (alphaAt (rightX0 + 0.5f, rightTop - 3.0f), 0);
}
} // namespace
