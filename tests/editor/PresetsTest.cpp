// The presets page, the save form and the save icon in the real editor on a real processor, with
// the user preset folder in the tests' scratch folder.
#include "EditorFixture.h"

#include "editor/presets/PresetPage.h"
#include "editor/save/SaveForm.h"
#include "editor/screen/FitText.h"
#include "editor/screen/Ink.h"
#include "editor/screen/ScreenFont.h"

#include <gtest/gtest.h>

namespace kl24::test
{
namespace
{
using screen::PresetList;

// Empties the user preset folder before the base setup builds the editor, and again after
// teardown, so each test starts and ends with no user presets.
class PresetsEditorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        KL24Processor::userPresetFolder().deleteRecursively();
        EditorTest::SetUp();
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        KL24Processor::userPresetFolder().deleteRecursively();
    }

    // Uses a separate processor and sets the threshold through its normalised value. The file is
    // saved as relativePath plus the extension, so "Kicks/Tight" creates the subfolder Kicks.
    // EXPECT is used because gtest allows ASSERT only in functions that return void.
    static juce::File writeUserPreset (const juce::String& relativePath, float threshold = -20.0f)
    {
        KL24Processor writer;
        auto* p = writer.parameters.getParameter ("threshold");
        p->setValueNotifyingHost (p->convertTo0to1 (threshold));
        const auto file = KL24Processor::userPresetFolder().getChildFile (relativePath + ".kl24preset");
        file.getParentDirectory().createDirectory();
        juce::String error;
        EXPECT_TRUE (writer.savePreset (file, error)) << error;
        return file;
    }

    PresetList& list() { return editor->presetPage().list; }
    kl24::SaveForm& form() { return editor->saveForm(); }

    // Marks headers with "# " so a whole column can be compared with a plain list of strings.
    static juce::StringArray leftColumn (const PresetList& l)
    {
        juce::StringArray names;
        for (const auto& folder : l.getFolders())
            names.add ((folder.isHeader ? "# " : "") + folder.name);
        return names;
    }

    /** Scrolls both columns of the list to their first rows, as the wheel does. */
    void scrollToTop()
    {
        // A positive deltaY larger than any single step. The first event lands in the folder
        // column at x 20, the second in the preset column just past presetColumnX.
        juce::MouseWheelDetails details {};
        details.deltaY = 30.0f;
        list().mouseWheelMove (mouseEvent (list(), {}, 1, { 20.0f, 5.0f }), details);
        list().mouseWheelMove (mouseEvent (list(), {}, 1, { list().presetColumnX() + 20.0f, 5.0f }), details);
    }

    // Gives a point 8.5 pixels below the top of a visible row; row 2, for example, is at 2 *
    // rowHeight + 8.5.
    static float rowY (int visibleRow) { return (float) (visibleRow * PresetList::rowHeight) + 8.5f; }

    // Sends mouseDown, then mouseDoubleClick for a double click, then mouseUp, each carrying the
    // click count.
    void clickRow (bool folders, int visibleRow, int clicks = 1)
    {
        const juce::Point<float> at { folders ? 20.0f : list().presetColumnX() + 20.0f, rowY (visibleRow) };
        const auto left = juce::ModifierKeys::leftButtonModifier;
        list().mouseDown (mouseEvent (list(), left, clicks, at));
        if (clicks == 2)
            list().mouseDoubleClick (mouseEvent (list(), left, 2, at));
        list().mouseUp (mouseEvent (list(), left, clicks, at));
    }

    /** Turns the wheel over the left column. */
    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        list().mouseWheelMove (mouseEvent (list(), {}, 1, { 20.0f, 5.0f }), details);
    }

    /** Types into a field through its keyboard path and lets its change message arrive. */
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        // The callers select the field's text first, so the insertion replaces it.
        field.insertTextAtCaret (text);
        pumpMessages (30);
    }
};

// The list shows the factory header, the factory folders and "Open file...". Once user presets
// exist, showing the page again adds a USER header, a "User" row for top-level presets and one row
// for each subfolder.
TEST_F (PresetsEditorTest, ThePresetsIconShowsTheFactoryColumnAndUserFoldersAsTheyAppear)
{
    editor->setPage (0);
    click (editor->presetsButton);
    ASSERT_EQ (editor->currentPage(), 4);
    EXPECT_TRUE (list().isVisible());
    EXPECT_TRUE (editor->presetPage().nextPreset.isVisible());
    EXPECT_FALSE (form().nameField.isVisible());

    juce::StringArray expected { "# FACTORY" };
    expected.addArray (KL24Processor::factoryFolders());
    auto factoryOnly = expected;
    factoryOnly.add ("Open file...");
    EXPECT_EQ (leftColumn (list()), factoryOnly);

    writeUserPreset ("Mine");
    writeUserPreset ("Kicks/Tight");
    click (editor->presetsButton);
    EXPECT_EQ (editor->currentPage(), 0) << "a second click returns";
    click (editor->presetsButton);
    expected.addArray ({ "# USER", "User", "Kicks", "Open file..." });
    EXPECT_EQ (leftColumn (list()), expected) << "showing the page rebuilds the list";

    // Headings are inert; the wheel moves whole rows of 0.3.
    const int selected = list().getSelectedFolder();
    // Row 0 is the FACTORY header; clicking it keeps the current selection.
    clickRow (true, 0);
    EXPECT_EQ (list().getSelectedFolder(), selected);
    clickRow (true, 2); // Drums
    ASSERT_EQ (list().getFolders()[(size_t) list().getSelectedFolder()].name, "Drums");
    const int top = list().getScroll (0);
    // Makes sure the list can scroll down at least one more row, so the wheel has room to move.
    ASSERT_LT (top, (int) expected.size() - list().visibleRows());
    // A turn of -0.25 alone moves nothing. Adding -0.1 gives -0.35, past 0.3, and moves one row;
    // -0.1 alone would not, so the turns add up.
    wheel (-0.25f);
    EXPECT_EQ (list().getScroll (0), top);
    wheel (-0.1f);
    EXPECT_EQ (list().getScroll (0), top + 1);
}

// A single click loads the preset and stays on page 4. A double click loads it and moves to page
// 1, with a shield that hides again once the double-click timeout has passed.
TEST_F (PresetsEditorTest, ClickLoadsAndStaysDoubleClickOpensDynamicsBehindTheShield)
{
    editor->setPage (4);
    clickRow (true, 2); // Drums
    clickRow (false, 0);
    EXPECT_EQ (processor.presetName(), "Bus Glue");
    EXPECT_EQ (editor->readoutText(), "PRESET   Bus Glue");
    EXPECT_EQ (editor->currentPage(), 4);
    EXPECT_FALSE (editor->clickShield.isVisible());

    // Row 1 of Drums, double-clicked.
    clickRow (false, 1, 2);
    EXPECT_EQ (processor.presetName(), "Kick Control");
    EXPECT_EQ (editor->currentPage(), 1);
    EXPECT_TRUE (editor->clickShield.isVisible()) << "the rest of the double-click stays off the new page";
    EXPECT_FALSE (list().isVisible());
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 250);
    EXPECT_FALSE (editor->clickShield.isVisible());
}

// A truncated file leaves the threshold and the page as they were and shows the reason in the
// readout. A good preset then loads, moves to page 1 and sets the title.
TEST_F (PresetsEditorTest, ABrokenPresetFileShowsTheReasonAndLeavesSoundAndPage)
{
    editor->setPage (4);
    setValue ("threshold", -12.0f);
    const auto broken = KL24Processor::userPresetFolder().getChildFile ("Broken.kl24preset");
    broken.getParentDirectory().createDirectory();
    broken.replaceWithText ("<KL24State><PARAM id=");
    editor->loadPreset (broken);
    EXPECT_EQ (editor->readoutText(), "This is not an KL-24 preset.");
    EXPECT_FLOAT_EQ (valueOf ("threshold"), -12.0f);
    EXPECT_EQ (editor->currentPage(), 4);

    editor->loadPreset (writeUserPreset ("Good", -33.0f));
    EXPECT_EQ (editor->readoutText(), "PRESET   Good");
    EXPECT_EQ (editor->currentPage(), 1);
    EXPECT_EQ (editor->presetTitle(), "Good");
}

// A host applies one of the plug-in's LV2 or VST3 presets by handing its text over as the state.
TEST_F (PresetsEditorTest, APresetAHostAppliesShowsAsALoadAndARefusedOneSaysWhy)
{
    // Feeds the text in as host state. The timer pass runs only while an editor exists, because
    // the last step runs with none.
    const auto hand = [this] (const juce::String& text)
    {
        processor.setStateInformation (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
        if (editor != nullptr)
            timerPass (*editor);
    };
    setValue ("threshold", -12.0f);
    // Clears the undo history so the undo below takes back exactly the load.
    processor.undoManager.clearUndoHistory();

    // Per the checks that follow, factory preset 4 is Bus Glue, with a threshold of -20.
    hand (KL24Processor::factoryPresets()[4].embeddedXml);
    EXPECT_EQ (editor->presetTitle(), "Bus Glue");
    EXPECT_FLOAT_EQ (valueOf ("threshold"), -20.0f);
    processor.undoEdit();
    timerPass (*editor);
    EXPECT_FLOAT_EQ (valueOf ("threshold"), -12.0f) << "one undo step takes the whole load back";
    EXPECT_NE (editor->presetTitle(), "Bus Glue");
    // Redo brings the load back, so the refused states after it are checked against -20.
    processor.redoEdit();

    hand ("<KL24State schemaVersion=\"10\"><PARAM id=");
    EXPECT_EQ (editor->readoutText(), "This is not an KL-24 preset.");
    EXPECT_FLOAT_EQ (valueOf ("threshold"), -20.0f);

    editor.reset();
    // With no editor, the refused state still leaves the threshold alone.
    hand ("<KL24State/>"); // refused with no editor to tell
    EXPECT_FLOAT_EQ (valueOf ("threshold"), -20.0f);
}

TEST_F (PresetsEditorTest, StepButtonsLoadTheNeighbourAndShowIt)
{
    // Per the readouts, the editor opens on Init, so next loads Lead Level and previous goes back
    // to Init.
    editor->setPage (4);
    click (editor->presetPage().nextPreset);
    EXPECT_EQ (editor->readoutText(), "PRESET   Lead Level");
    click (editor->presetPage().previousPreset);
    EXPECT_EQ (editor->readoutText(), "PRESET   Init");
}

TEST_F (PresetsEditorTest, TheSaveFormSavesRenamesAndAsksBeforeReplacing)
{
    editor->setPage (2);
    click (editor->saveButton);
    // With no user preset loaded, the save icon opens the form on page 6 straight away.
    ASSERT_EQ (editor->currentPage(), 6);
    EXPECT_TRUE (form().nameField.isVisible());
    EXPECT_FALSE (form().newFolderField.isVisible());
    EXPECT_EQ (form().nameField.getText(), "New Preset");
    EXPECT_EQ (form().folderChoice.valueText, "User (top level)");

    // Saving with the defaults writes "New Preset" at the top level and returns to page 4.
    click (form().saveAction);
    EXPECT_TRUE (KL24Processor::userPresetFolder().getChildFile ("New Preset.kl24preset").existsAsFile());
    EXPECT_EQ (editor->currentPage(), 4);
    EXPECT_EQ (editor->readoutText(), "SAVED   New Preset");

    // The factory preset Bus Glue goes to a new user folder Drums; the second time asks first.
    editor->setPage (4);
    // clickRow counts visible rows, so scrolling to the top first makes row 2 Drums whatever
    // scroll the list kept.
    scrollToTop();
    clickRow (true, 2);
    clickRow (false, 0);
    click (editor->saveButton);
    ASSERT_EQ (editor->currentPage(), 6);
    EXPECT_EQ (form().getSaveFolder(), "Drums");
    // commitSave returns true once the file is written.
    EXPECT_TRUE (editor->commitSave());
    EXPECT_TRUE (KL24Processor::userPresetFolder().getChildFile ("Drums/Bus Glue.kl24preset").existsAsFile());

    editor->openSaveForm(); // now a user preset: the icon would offer "Save over"
    EXPECT_EQ (form().getSaveFolder(), "Drums");
    // The same name in the same folder is not written at once: commitSave returns false, asks in
    // the readout, and the button reads REPLACE.
    EXPECT_FALSE (editor->commitSave());
    EXPECT_EQ (editor->readoutText(), "SAVE AGAIN TO REPLACE BUS GLUE");
    EXPECT_EQ (form().saveAction.getButtonText(), "REPLACE");

    // A keystroke in between cancels the request.
    form().nameField.moveCaretToEnd();
    // Typing "!" and deleting it leaves the name as it was, yet the keystroke cancels the request.
    // The next commitSave therefore asks again, and only the one after that replaces the file.
    type (form().nameField, "!");
    form().nameField.moveCaretToEnd();
    form().nameField.deleteBackwards (false);
    pumpMessages (30);
    EXPECT_FALSE (editor->commitSave());
    EXPECT_EQ (editor->readoutText(), "SAVE AGAIN TO REPLACE BUS GLUE");
    EXPECT_TRUE (editor->commitSave());
    EXPECT_EQ (editor->readoutText(), "SAVED   Bus Glue");

    // Spaces alone are no name.
    editor->openSaveForm();
    // Spaces alone disable Save, and commitSave refuses with "ENTER A NAME".
    form().nameField.selectAll();
    type (form().nameField, "   ");
    EXPECT_FALSE (form().saveAction.isEnabled());
    EXPECT_FALSE (editor->commitSave());
    EXPECT_EQ (editor->readoutText(), "ENTER A NAME");
}

// A text field makes the framework poll the pointer for as long as it exists (a round trip to the
// window system many times a second), so the form's fields exist only while the save page shows.
TEST_F (PresetsEditorTest, TheSaveFormsTextFieldsExistOnlyWhileItsPageIsShown)
{
    // Counts the text editors in the editor's whole tree. A std::function is used so the lambda
    // can call itself for the children.
    const auto textFields = [this]
    {
        int count = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            count += dynamic_cast<juce::TextEditor*> (&c) != nullptr ? 1 : 0;
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*editor);
        return count;
    };

    // A timer pass follows each page change so the check also covers anything the timer adds.
    for (int page : { 0, 1, 2, 3, 4, 5 })
    {
        editor->setPage (page);
        timerPass (*editor);
        EXPECT_EQ (textFields(), 0) << "page " << page;
    }

    click (editor->saveButton);
    ASSERT_EQ (editor->currentPage(), 6);
    // Two fields: the name and the new folder field.
    EXPECT_EQ (textFields(), 2);
    EXPECT_TRUE (form().nameField.isVisible());
    // Stacked where the editor always had them: after the presets page, under the page marks.
    EXPECT_LT (editor->getIndexOfChildComponent (&form().cancelAction), editor->getIndexOfChildComponent (editor->pageMarks.front().get()));
    EXPECT_GT (editor->getIndexOfChildComponent (&form().nameField), editor->getIndexOfChildComponent (&editor->presetPage().nextPreset));
    form().nameField.selectAll();
    type (form().nameField, "Half Typed");
    timerPass (*editor);
    EXPECT_EQ (form().nameField.getText(), "Half Typed") << "the form stays while its page shows";

    // Cancel returns to page 4; after the next timer pass the form and both its fields are gone.
    click (form().cancelAction);
    EXPECT_EQ (editor->currentPage(), 4);
    timerPass (*editor);
    EXPECT_EQ (textFields(), 0);
    EXPECT_FALSE (editor->hasSaveForm());

    // Opened again, it starts afresh from the current preset, and saves.
    click (editor->saveButton);
    ASSERT_EQ (editor->currentPage(), 6);
    // The name starts again from "New Preset", not from the text typed before cancelling.
    EXPECT_EQ (form().nameField.getText(), "New Preset");
    form().nameField.selectAll();
    type (form().nameField, "Second Try");
    click (form().saveAction);
    EXPECT_TRUE (KL24Processor::userPresetFolder().getChildFile ("Second Try.kl24preset").existsAsFile());
    EXPECT_EQ (editor->readoutText(), "SAVED   Second Try");
}

// The readout's text area must end at least 6 pixels before the A/B button. fitsTheReadout allows
// a squeeze to 90 %: text 300 pixels wide fits an area of 270.
TEST_F (PresetsEditorTest, TheReplaceRequestAndTheStatusLineAreReadWhole)
{
    const auto& readout = editor->valueReadout;
    const auto textArea = readout.getBorderSize().subtractedFrom (readout.getBounds());
    EXPECT_LE (textArea.getRight(), editor->abButton.getX() - 6) << "a clear gap before A/B";
    const auto fitsTheReadout = [&] (const juce::String& line)
    {
        // Squeezed no narrower than 90 %.
        return screen::textWidth (readout.getFont(), line) * 0.9f <= (float) textArea.getWidth();
    };

    // For a short name and a long one, writes the preset and then saves it again under the same
    // name, which must raise the replace request.
    for (const juce::String name : { "Mine", "Very Long Preset Name For Late Night Parallel Drum Bus Glue" })
    {
        writeUserPreset (name);
        editor->openSaveForm();
        form().nameField.selectAll();
        type (form().nameField, name);
        EXPECT_FALSE (editor->commitSave());

        const auto line = editor->readoutText();
        EXPECT_TRUE (line.startsWith ("SAVE AGAIN TO REPLACE ")) << line;
        EXPECT_TRUE (fitsTheReadout (line)) << line;
        // The name after "REPLACE " up to any ellipsis must start the upper-cased name, so a long
        // name is cut short rather than changed.
        EXPECT_TRUE (name.toUpperCase().startsWith (line.fromFirstOccurrenceOf ("REPLACE ", false, false).upToFirstOccurrenceOf (screen::ellipsis, false, false)))
            << line;

        // The status sentence fits in at most two lines, each measured with a font 1.15 times
        // statusSize against the status area.
        const auto lines = form().statusLines();
        EXPECT_LE (lines.size(), 2);
        EXPECT_EQ (lines.joinIntoString (" "), "A preset with this name is already in this folder.");
        for (const auto& l : lines)
            EXPECT_LE (screen::textWidth (screen::utilityFont (kl24::SaveForm::statusSize * 1.15f), l),
                       kl24::SaveForm::statusArea().getWidth()) << l;
    }

    // The longest fixed lines read whole too, and a long preset name gives way to "(LIMITED)".
    editor->chooseVuReference (-18.0f);
    for (const juce::String line : { "VU REFERENCE   0 VU = -18 dBFS", "SIDECHAIN LISTEN   OFF", "ADAPTIVE RECOVERY   OFF" })
        EXPECT_TRUE (fitsTheReadout (line)) << line;
    editor->presetPage().loadPreset (KL24Processor::userPresetFolder().getChildFile (
        "Very Long Preset Name For Late Night Parallel Drum Bus Glue.kl24preset"));
    // The loaded long name must leave room for "(LIMITED)" at the end while the whole line still
    // fits.
    editor->presetPage().showPresetLoaded (2);
    EXPECT_TRUE (editor->readoutText().startsWith ("PRESET   Very Long")) << editor->readoutText();
    EXPECT_TRUE (editor->readoutText().endsWith ("   (LIMITED)")) << editor->readoutText();
    EXPECT_TRUE (fitsTheReadout (editor->readoutText())) << editor->readoutText();
}

// Choosing the new-folder item shows the folder field and disables Save. "." and ".." keep Save
// disabled, leave saveTarget empty and make Return answer "FOLDER NAME NOT ALLOWED". "Live"
// enables Save, and Return writes the preset there.
TEST_F (PresetsEditorTest, NewFolderModeCreatesTheFolderAndRefusesDotNames)
{
    editor->openSaveForm();
    form().chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
    EXPECT_TRUE (form().newFolderField.isVisible());
    EXPECT_FALSE (form().saveAction.isEnabled());

    for (const auto* refused : { "..", "." })
    {
        form().newFolderField.selectAll();
        type (form().newFolderField, refused);
        EXPECT_FALSE (form().saveAction.isEnabled()) << refused;
        EXPECT_EQ (editor->saveTarget(), juce::File()) << refused;
        form().newFolderField.onReturnKey();
        EXPECT_EQ (editor->readoutText(), "FOLDER NAME NOT ALLOWED") << refused;
    }
    // Nothing has been written beside the user folder, in its parent.
    EXPECT_FALSE (KL24Processor::userPresetFolder().getParentDirectory().getChildFile ("New Preset.kl24preset").exists());

    form().newFolderField.selectAll();
    type (form().newFolderField, "Live");
    EXPECT_TRUE (form().saveAction.isEnabled());
    form().newFolderField.onReturnKey();
    EXPECT_TRUE (KL24Processor::userPresetFolder().getChildFile ("Live/New Preset.kl24preset").existsAsFile());
    EXPECT_EQ (editor->currentPage(), 4);
}

TEST_F (PresetsEditorTest, TheSaveIconOffersSaveOverForAnExistingUserPreset)
{
    const auto file = writeUserPreset ("Keep", -30.0f);
    editor->loadPreset (file);
    // A change after the load gives the save something to write.
    setValue ("threshold", -10.0f);

    const auto menu = editor->saveMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ({ "Save over \"Keep\"", "Save As..." }));

    editor->setPage (0);
    EXPECT_TRUE (editor->saveIconOffersMenu());

    // Result 0 is a dismissed menu and changes nothing; 1 saves over the file; 2 opens the form
    // with the preset's name.
    editor->saveMenuChosen (0, file);
    EXPECT_EQ (editor->currentPage(), 0);
    editor->saveMenuChosen (1, file);
    EXPECT_EQ (editor->readoutText(), "SAVED   Keep");
    EXPECT_EQ (editor->presetTitle(), "Keep");
    editor->saveMenuChosen (2, file);
    EXPECT_EQ (editor->currentPage(), 6);
    EXPECT_EQ (form().nameField.getText(), "Keep");

    // On the save page the icon returns to the last main page.
    EXPECT_FALSE (editor->saveIconOffersMenu());
    // On the save page the icon shows no menu and goes back to page 0.
    click (editor->saveButton);
    EXPECT_EQ (editor->currentPage(), 0);

    // Factory presets and user presets whose file is gone get the form straight away.
    const auto gone = writeUserPreset ("Gone");
    // A user preset whose file has been deleted, like a factory preset, gets the form with no
    // menu.
    editor->loadPreset (gone);
    ASSERT_TRUE (gone.deleteFile());
    EXPECT_FALSE (editor->saveIconOffersMenu());
    click (editor->saveButton);
    EXPECT_EQ (editor->currentPage(), 6);
    EXPECT_EQ (form().nameField.getText(), "Gone");
    editor->setPage (4);
    click (editor->presetPage().nextPreset);
    ASSERT_TRUE (processor.presetIsFactory());
    EXPECT_FALSE (editor->saveIconOffersMenu());

    // A menu answered after the window closed does nothing.
    auto late = editor->saveMenuCompletion (file);
    setValue ("threshold", -5.0f);
    editor.reset();
    late (1);
    juce::String error;
    ASSERT_TRUE (processor.loadPreset (file, error, nullptr));
    EXPECT_FLOAT_EQ (valueOf ("threshold"), -10.0f) << "the file was not written again";
}
} // namespace
} // namespace kl24::test
