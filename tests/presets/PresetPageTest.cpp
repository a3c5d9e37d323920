// The presets page with a real processor: the list built from the catalogue, loading from the
// list, from a file and from the dialog, stepping, confirmations and the title.
#include "editor/screen/FitText.h"
#include "editor/screen/Ink.h"
#include "editor/screen/ScreenFont.h"
#include "PageFixture.h"

#include <gtest/gtest.h>

namespace
{
using kl24::screen::PresetList;

// Flattens the left column into one string list, marking headings with "# ", so a single
// comparison checks names, order and which rows are headings.
juce::StringArray folderNames (const PresetList& list)
{
    juce::StringArray names;
    for (const auto& folder : list.getFolders())
        names.add ((folder.isHeader ? "# " : "") + folder.name);
    return names;
}

// The factory part of the expected column: the heading, then KL24Processor::factoryFolders() in
// its own order.
juce::StringArray factoryColumn()
{
    juce::StringArray expected { "# FACTORY" };
    for (const auto& category : KL24Processor::factoryFolders())
        expected.add (category);
    return expected;
}

class PresetPageTest : public PageFixture
{
protected:
    // The page's own list, driven directly with synthetic mouse events.
    PresetList& list() { return presetPage->list; }

    // Same row centres as the list tests: the visible row times rowHeight, plus half a row.
    static float rowY (int visibleRow) { return (float) (visibleRow * PresetList::rowHeight + PresetList::rowHeight / 2); }
    float presetX() { return list().presetColumnX() + 20.0f; }

    /** A left click on a visible row of the right column, as the mouse delivers it. */
    void clickPreset (int visibleRow)
    {
        const juce::Point<float> at { presetX(), rowY (visibleRow) };
        list().mouseDown (mouseAt (list(), at, juce::ModifierKeys::leftButtonModifier));
        list().mouseUp (mouseAt (list(), at, juce::ModifierKeys::leftButtonModifier));
    }

    /** A double-click: the first click, then the second press delivers the double-click and its release is ignored. */
    void doubleClickPreset (int visibleRow)
    {
        // The first click alone already loads the preset, which is why the double-click test
        // expects the message twice.
        clickPreset (visibleRow);
        const juce::Point<float> at { presetX(), rowY (visibleRow) };
        list().mouseDown (mouseAt (list(), at, juce::ModifierKeys::leftButtonModifier, 2));
        list().mouseDoubleClick (mouseAt (list(), at, juce::ModifierKeys::leftButtonModifier, 2));
        list().mouseUp (mouseAt (list(), at, juce::ModifierKeys::leftButtonModifier, 2));
    }

    /** Selects a category of the left column by clicking it (it must be visible). */
    void clickFolder (const juce::String& name, bool user = false)
    {
        const auto& folders = list().getFolders();
        // Turns true at the USER heading and stays true, so a name that occurs in both parts is
        // told apart by the user argument.
        bool inUser = false;
        for (int i = 0; i < (int) folders.size(); ++i)
        {
            inUser = inUser || (folders[(size_t) i].isHeader && folders[(size_t) i].name == "USER");
            if (! folders[(size_t) i].isHeader && folders[(size_t) i].name == name && inUser == user)
            {
                // The y is relative to the left scroll, so a folder scrolled out of view gives a
                // point outside the list.
                const juce::Point<float> at { 20.0f, rowY (i - list().getScroll (0)) };
                list().mouseDown (mouseAt (list(), at, juce::ModifierKeys::leftButtonModifier));
                list().mouseUp (mouseAt (list(), at, juce::ModifierKeys::leftButtonModifier));
                return;
            }
        }
        // FAIL returns from this helper only. The calling test records the failure and carries on.
        FAIL() << "no folder " << name;
    }
};

TEST_F (PresetPageTest, WithoutUserPresetsTheLeftColumnIsTheFactorySet)
{
    // With no user files, the column is the factory heading, its categories and the appended row.
    auto expected = factoryColumn();
    expected.add ("Open file...");
    EXPECT_EQ (folderNames (list()), expected);
    EXPECT_EQ (list().getSelectedFolder(), 1) << "the first category when no preset is current";
    EXPECT_EQ (list().getCurrentIndex(), -1);

    // Every factory preset is listed once, under its category, with its catalogue index.
    int listed = 0;
    for (const auto& folder : list().getFolders())
        for (const auto& preset : folder.presets)
        {
            // Each listed index must be a valid catalogue slot whose name and category match the
            // row it is shown under.
            ASSERT_TRUE (juce::isPositiveAndBelow (preset.index, presetPage->catalogue().size()));
            EXPECT_EQ (presetPage->catalogue()[preset.index].name, preset.name);
            EXPECT_EQ (presetPage->catalogue()[preset.index].category, folder.name);
            ++listed;
        }
    // Together with the checks above, the total must equal the number of factory presets.
    EXPECT_EQ (listed, KL24Processor::factoryPresets().size());
}

TEST_F (PresetPageTest, UserPresetsFollowUnderTheirOwnHeading)
{
    // One preset at the top of the user folder, one per subfolder, one two levels down, and a file
    // that is not a preset.
    writeUserFile ("Mine.kl24preset", presetText());
    writeUserFile ("Drums/Kick A.kl24preset", presetText());
    writeUserFile ("Live/Set.kl24preset", presetText());
    writeUserFile ("Live/Deep/Sub.kl24preset", presetText());
    writeUserFile ("Live/notes.txt", "not a preset");
    // The page was built before these files existed, so the list only sees them after a refresh.
    presetPage->refreshPresets();

    auto expected = factoryColumn();
    // The root file is shown under "User", nested folders by their relative path such as
    // "Live/Deep", and notes.txt adds nothing.
    expected.addArray ({ "# USER", "User", "Drums", "Live", "Live/Deep", "Open file..." });
    EXPECT_EQ (folderNames (list()), expected);

    // A user preset that sits below the visible rows is selected and scrolled into view.
    juce::String error;
    // Loaded through the processor and then refreshed, so the selection and scroll come from
    // setFolders with the new current index.
    ASSERT_TRUE (processor.loadPreset (userFolder().getChildFile ("Live/Set.kl24preset"), error, nullptr)) << error;
    presetPage->refreshPresets();
    const int live = expected.indexOf ("Live");
    EXPECT_EQ (list().getSelectedFolder(), live);
    EXPECT_EQ (list().getCurrentIndex(), indexOf ("Live", "Set"));
    EXPECT_GE (live, list().getScroll (0));
    // The Live row must fall inside the left column's scrolled window.
    EXPECT_LT (live, list().getScroll (0) + list().visibleRows());

    // Headings are inert.
    const auto before = list().getSelectedFolder();
    // The USER heading's row, relative to the current left scroll.
    const juce::Point<float> heading { 20.0f, rowY (expected.indexOf ("# USER") - list().getScroll (0)) };
    list().mouseDown (mouseAt (list(), heading, juce::ModifierKeys::leftButtonModifier));
    list().mouseUp (mouseAt (list(), heading, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (list().getSelectedFolder(), before);
    // No message either: a heading click loads nothing.
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (PresetPageTest, ALoadedPresetFarDownItsCategoryBecomesTheSecondVisibleRow)
{
    // P01..P12 carry thresholds -21..-32, so each file can be recognised by its threshold; P07
    // carries -27.
    for (int i = 1; i <= 12; ++i)
        writeUserFile ("Big/P" + juce::String (i).paddedLeft ('0', 2) + ".kl24preset", presetText (juce::String (-20 - i)));
    presetPage->refreshPresets();

    const int visible = list().visibleRows();
    // (131 - 20) / 17 = 6 visible rows.
    ASSERT_EQ (visible, (131 - 20) / 17);

    juce::String error;
    ASSERT_TRUE (processor.loadPreset (userFolder().getChildFile ("Big/P07.kl24preset"), error, nullptr)) << error;
    presetPage->showPresetLoaded (0);

    // P07 is row 6 of 12: one row above it stays in view.
    EXPECT_EQ (list().getScroll (1), 6 - 1);
    // After a scroll of 5, visible row 1 is list row 6, so clicking it must load P07 again; the
    // threshold of -27 confirms which file was read.
    clickPreset (1);
    EXPECT_EQ (processor.presetName(), "P07") << "the second visible row is the loaded preset";
    EXPECT_FLOAT_EQ (value ("threshold"), -27.0f);
}

TEST_F (PresetPageTest, AClickLoadsAndStaysADoubleClickLoadsRaisesTheShieldAndOpensDynamics)
{
    // Sets the page variable as if the editor were showing the presets page.
    page = kl24::PresetPage::pageIndex;
    // Selecting Drums puts its presets at the top, so visible row 0 is its first preset.
    clickFolder ("Drums");
    clickPreset (0); // Bus Glue, first of Drums in natural order
    EXPECT_EQ (processor.presetName(), "Bus Glue");
    EXPECT_FLOAT_EQ (value ("threshold"), -20.0f);
    // Messages read "PRESET", three spaces, then the name.
    EXPECT_EQ (lastMessage(), "PRESET   Bus Glue");
    EXPECT_EQ (page, kl24::PresetPage::pageIndex);
    // A single click neither raises the click shield nor leaves the page.
    EXPECT_EQ (shields, 0);
    EXPECT_EQ (list().getCurrentIndex(), indexOf ("Drums", "Bus Glue"));

    messages.clear();
    // Row 1 of Drums. The double-click sends setPage (openedPage) through the hooks and raises the
    // shield once.
    doubleClickPreset (1); // Kick Control
    EXPECT_EQ (processor.presetName(), "Kick Control");
    EXPECT_FLOAT_EQ (value ("threshold"), -16.0f);
    EXPECT_EQ (messages, juce::StringArray ({ "PRESET   Kick Control", "PRESET   Kick Control" })) << "loaded on the first click and again on the double-click";
    EXPECT_EQ (shields, 1);
    EXPECT_EQ (page, kl24::PresetPage::openedPage);
}

TEST_F (PresetPageTest, LoadingAFileConfirmsLimitedValuesAndOpensDynamics)
{
    // -80 and 40 lie outside what the page accepts. The threshold ends at -60, the ratio at 20,
    // and the message gains "(LIMITED)".
    const auto file = writeUserFile ("Hot.kl24preset", presetText ("-80", "40"));
    presetPage->loadPreset (file);
    EXPECT_EQ (lastMessage(), "PRESET   Hot   (LIMITED)");
    EXPECT_FLOAT_EQ (value ("threshold"), -60.0f);
    EXPECT_FLOAT_EQ (value ("ratio"), 20.0f);
    // Loading a file goes straight on to the opened page, as a double-click does.
    EXPECT_EQ (shields, 1);
    EXPECT_EQ (page, kl24::PresetPage::openedPage);

    // -30 is in range, so the message has no suffix.
    presetPage->loadPreset (writeUserFile ("Fine.kl24preset", presetText ("-30")));
    EXPECT_EQ (lastMessage(), "PRESET   Fine");
}

TEST_F (PresetPageTest, ABrokenOrMissingFileShowsTheReasonAndChangesNothing)
{
    // A known preset and an unusual page number (4) make any change caused by a failed load
    // visible.
    loadFactory ("Bus Glue");
    page = 4;
    const auto thresholdBefore = value ("threshold");

    struct Case
    {
        juce::String what;
        juce::File file;
        juce::String message;
    };
    const Case cases[] = {
        { "not XML", writeUserFile ("Broken.kl24preset", "<KL24State schemaVersion=\"10\"><PARAM"), "This is not an KL-24 preset." },
        { "another root", writeUserFile ("Other.kl24preset", "<Other/>"), "This is not an KL-24 preset." },
        { "missing", userFolder().getChildFile ("Gone.kl24preset"), "This is not an KL-24 preset." },
        { "a folder", userFolder().getChildFile ("Folder.kl24preset"), "This is not an KL-24 preset." },
        { "future schema", writeUserFile ("Future.kl24preset", "<KL24State schemaVersion=\"11\"/>"), "Unsupported preset version." },
        { "bad value", writeUserFile ("Bad.kl24preset", presetText ("abc")), "Incomplete or invalid preset: threshold" },
    };
    // Created after the table is built, since a File is only a path; the "a folder" case then
    // names a directory.
    userFolder().getChildFile ("Folder.kl24preset").createDirectory();

    for (const auto& c : cases)
    {
        messages.clear();
        presetPage->loadPreset (c.file);
        // A missing file and a directory give the same message as broken XML or a wrong root
        // element. A newer schema and an unreadable value each have their own message.
        EXPECT_EQ (lastMessage(), c.message) << c.what;
        EXPECT_EQ (page, 4) << c.what;
        EXPECT_EQ (shields, 0) << c.what;
        EXPECT_FLOAT_EQ (value ("threshold"), thresholdBefore) << c.what;
        EXPECT_EQ (processor.presetName(), "Bus Glue") << c.what;
    }
}

TEST_F (PresetPageTest, TheTitleNamesThePresetAndMarksChanges)
{
    // With no preset loaded, the title is "Custom".
    EXPECT_EQ (presetPage->presetTitle(), "Custom");
    loadFactory ("Bus Glue");
    EXPECT_EQ (presetPage->presetTitle(), "Bus Glue");
    // A change of 0.1 marks the title. Moving back to -20 removes the mark, so the marker follows
    // the current values rather than the fact that an edit happened.
    drag ("threshold", -20.1f);
    EXPECT_EQ (presetPage->presetTitle(), "Bus Glue *");
    drag ("threshold", -20.0f);
    EXPECT_EQ (presetPage->presetTitle(), "Bus Glue");
}

TEST_F (PresetPageTest, ALongEditedTitleEndsBeforeTheStepButtonsAndKeepsItsMarker)
{
    // Too long for the title area, so the name has to be cut.
    const juce::String longName = "Very Long Preset Name For Late Night Parallel Drum Bus Glue";
    writeUserFile (longName + ".kl24preset", presetText());
    presetPage->refreshPresets();
    // Chosen from the list without opening. The root-level user file sits in the "User" folder.
    presetPage->chooseFromList (indexOf ("User", longName), false);
    ASSERT_EQ (processor.presetName(), longName);
    // The edit adds the " *" marker, which must survive the cut.
    drag ("threshold", -20.5f);

    // Nothing of the title may be drawn between its box and the step buttons, nor under them.
    juce::Image drawn (juce::Image::ARGB, 1160, 329, true);
    {
        juce::Graphics g (drawn);
        presetPage->paintPageText (g);
    }
    const auto& buttons = presetPage->previousPreset;
    int inkUnderButtons = 0;
    // Scans from 3 pixels left of the previous button to the right edge of the next button, over
    // the buttons' height.
    for (int y = buttons.getY(); y < buttons.getBottom(); ++y)
        for (int x = buttons.getX() - 3; x < presetPage->nextPreset.getRight(); ++x)
            inkUnderButtons += drawn.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (inkUnderButtons, 0);

    // The name gives way; the marker that the sound changed stays.
    const auto title = presetPage->titleText();
    EXPECT_TRUE (title.startsWith ("PRESETS  /  Very Long")) << title;
    // A cut title ends in the ellipsis followed by the marker, rather than in the cut name.
    EXPECT_TRUE (title.endsWith (kl24::screen::ellipsis + " *")) << title;
    // Its width, measured in the 12.5 utility font, must fit the title area.
    EXPECT_LE (kl24::screen::textWidth (kl24::screen::utilityFont (12.5f), title), presetPage->titleArea().getWidth());

    // A short name is shown whole.
    loadFactory ("Bus Glue");
    drag ("threshold", -20.1f);
    // A short title is kept whole, with the marker after it.
    EXPECT_EQ (presetPage->titleText(), "PRESETS  /  Bus Glue *");
}

TEST_F (PresetPageTest, TheTitleAsksForARepaintWhenItChanges)
{
    // The editor's timer asks on the presets page: a load or an edit of the sound changes the title.
    const auto area = presetPage->changedTitleArea();
    EXPECT_TRUE (area.contains (presetPage->titleArea().getSmallestIntegerContainer())) << "the first title is drawn";
    EXPECT_TRUE (presetPage->changedTitleArea().isEmpty()) << "nothing changed";
    // The button's onClick is called directly; with no current preset it loads a factory preset.
    presetPage->nextPreset.onClick();
    EXPECT_FALSE (presetPage->changedTitleArea().isEmpty()) << "a step loads another preset";
    EXPECT_TRUE (presetPage->changedTitleArea().isEmpty());
    // Any edit that makes the sound differ adds the marker, and so changes the title.
    drag ("threshold", value ("threshold") - 1.0f);
    EXPECT_FALSE (presetPage->changedTitleArea().isEmpty()) << "the modified marker appears";
}

TEST_F (PresetPageTest, StepButtonsLoadNeighboursAndReportFailures)
{
    // With nothing current, next lands on the first factory preset.
    presetPage->nextPreset.onClick();
    EXPECT_EQ (lastMessage(), "PRESET   " + KL24Processor::factoryPresets()[0].name);

    loadFactory ("Init");
    const auto thresholdBefore = value ("threshold");
    // A broken file at the top of the user folder. Stepping forward from Init reaches it here.
    writeUserFile ("Broken.kl24preset", "garbage");
    presetPage->refreshPresets();
    // The failed step shows the reason and keeps Init and its values.
    presetPage->nextPreset.onClick();
    EXPECT_EQ (lastMessage(), "This is not an KL-24 preset.");
    EXPECT_EQ (processor.presetName(), "Init");
    EXPECT_FLOAT_EQ (value ("threshold"), thresholdBefore);

    // Init is still current after the failure, so previous steps back from it.
    presetPage->previousPreset.onClick();
    EXPECT_EQ (lastMessage(), "PRESET   Warm Tape-ish");
}

TEST_F (PresetPageTest, TheFileDialogOpensOnceAndIgnoresEmptyOrLateAnswers)
{
    int launches = 0;
    int lastFlags = 0;
    std::function<void (const juce::File&)> answer;
    // Replaces the dialog launch: it counts launches, keeps the flags and holds the callback so
    // the test can answer it later.
    presetPage->launchChooser = [&] (juce::FileChooser&, int flags, std::function<void (const juce::File&)> done)
    {
        ++launches;
        lastFlags = flags;
        answer = std::move (done);
    };

    // "Open file..." (scrolled into view) asks for a file; a second request while the dialog is open is ignored.
    juce::MouseWheelDetails down {};
    // -3.0 is ten rows, enough to scroll the left column to its last page so that "Open file..."
    // is on screen.
    down.deltaY = -3.0f;
    list().mouseWheelMove (mouseAt (list(), { 20.0f, 5.0f }, {}), down);
    const auto& folders = list().getFolders();
    ASSERT_EQ (list().getScroll (0), (int) folders.size() - list().visibleRows());
    // The appended row is the last folder; its visible row is its index minus the left scroll.
    const juce::Point<float> openFile { 20.0f, rowY ((int) folders.size() - 1 - list().getScroll (0)) };
    list().mouseDown (mouseAt (list(), openFile, juce::ModifierKeys::leftButtonModifier));
    list().mouseUp (mouseAt (list(), openFile, juce::ModifierKeys::leftButtonModifier));
    // A second request while the first answer is still pending must not launch again.
    presetPage->choosePreset (false);
    EXPECT_EQ (launches, 1);
    EXPECT_TRUE (presetPage->isChoosing());
    EXPECT_TRUE ((lastFlags & juce::FileBrowserComponent::openMode) != 0);
    EXPECT_TRUE ((lastFlags & juce::FileBrowserComponent::canSelectFiles) != 0);

    // Dismissed: nothing happens, and the dialog can be opened again.
    answer (juce::File());
    EXPECT_FALSE (presetPage->isChoosing());
    EXPECT_TRUE (messages.isEmpty());
    // Still empty, since nothing has been loaded in this test.
    EXPECT_EQ (processor.presetName(), "");

    presetPage->choosePreset (false);
    EXPECT_EQ (launches, 2);
    // A real answer loads the file, names the preset after the file, and goes to the opened page.
    answer (writeUserFile ("Picked.kl24preset", presetText ("-33")));
    EXPECT_EQ (processor.presetName(), "Picked");
    EXPECT_FLOAT_EQ (value ("threshold"), -33.0f);
    EXPECT_EQ (page, kl24::PresetPage::openedPage);

    // Answered after the page (and its editor) went away: nothing happens.
    presetPage->choosePreset (false);
    EXPECT_EQ (launches, 3);
    // The callback is still held in answer after the page is destroyed. Calling it must not load
    // the late file.
    presetPage.reset();
    answer (writeUserFile ("Late.kl24preset", presetText ("-44")));
    EXPECT_EQ (processor.presetName(), "Picked");
    EXPECT_FLOAT_EQ (value ("threshold"), -33.0f);
}

TEST_F (PresetPageTest, WritingOverThePresetFileKeepsItCurrent)
{
    const auto file = writeUserFile ("Keep.kl24preset", presetText ("-30"));
    presetPage->loadPreset (file);
    drag ("threshold", -12.0f);
    ASSERT_EQ (presetPage->presetTitle(), "Keep *");

    // Writes the current sound, threshold -12, over the loaded file. The preset stays current and
    // loses its marker.
    presetPage->finishPresetChoice (file, true);
    EXPECT_EQ (lastMessage(), "SAVED   Keep");
    EXPECT_EQ (presetPage->presetTitle(), "Keep");
    drag ("threshold", -40.0f);
    // Reloading after another edit brings back -12, the value that was written.
    presetPage->loadPreset (file);
    EXPECT_FLOAT_EQ (value ("threshold"), -12.0f) << "the file holds the sound it was written with";

    // A file that cannot be written leaves the preset and the file as they were.
    const auto blocked = userFolder().getChildFile ("Blocked.kl24preset");
    // A folder in place of the file makes the write fail.
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    presetPage->finishPresetChoice (blocked, true);
    EXPECT_EQ (lastMessage(), "Could not write preset file.");
    // The preset name stays as it was, and so does the folder in the file's place.
    EXPECT_EQ (processor.presetName(), "Keep");
    EXPECT_TRUE (blocked.isDirectory());
}

TEST_F (PresetPageTest, VanishedFoldersAndLinkLoopsLeaveAUsableList)
{
    writeUserFile ("Loop/One.kl24preset", presetText());
    // Creates Loop/Again as a link to Loop itself, so the folder tree loops back on itself.
    ASSERT_TRUE (userFolder().getChildFile ("Loop").createSymbolicLink (userFolder().getChildFile ("Loop/Again"), true));
    presetPage->refreshPresets();
    // The list is still built, Loop is shown, and the appended row comes last.
    EXPECT_TRUE (folderNames (list()).contains ("Loop"));
    EXPECT_EQ (list().getFolders().back().name, "Open file...");

    // Removes the whole user folder, link included, while the page is still alive.
    ASSERT_TRUE (userFolder().deleteRecursively (false));
    presetPage->refreshPresets();
    auto expected = factoryColumn();
    expected.add ("Open file...");
    // With no user folder left, the column falls back to the factory set.
    EXPECT_EQ (folderNames (list()), expected);
}
} // namespace
