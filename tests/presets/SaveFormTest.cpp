// The save form with a real processor writing into a scratch user preset folder.
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace
{
// Each test drives the form through its fields' callbacks and menu handlers, then checks the
// screen state, the files under the user folder, the processor's preset identity and the last
// status message together.
class SaveFormTest : public PageFixture
{
protected:
    /** Types into a field as the keyboard does, and lets the field report the change. */
    static void type (kl24::screen::ScreenTextField& field, const juce::String& text)
    {
        field.insertTextAtCaret (text);
        // The form reacts to edits through this callback, so the helper calls it directly after
        // inserting the text, as a keystroke would.
        field.onTextChange();
    }

    /** Replaces a field's text as a user would by selecting everything and typing. */
    static void retype (kl24::screen::ScreenTextField& field, const juce::String& text)
    {
        // Selecting first makes the typed text replace the whole content, so retyping with an
        // empty string leaves the field empty.
        field.selectAll();
        type (field, text);
    }

    /** Every file below a folder, as paths relative to it. */
    static juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray paths;
        // The listing is recursive and includes directories, so empty folders appear too; tests
        // use this to see whether a folder or a blocking directory was created.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getRelativePathFrom (folder));
        // Passing false sorts case-sensitively, so comparisons with expected arrays do not depend
        // on the order the file system returns entries.
        paths.sort (false);
        return paths;
    }

    // Maps a relative name such as "Drums/Bus Glue" to userFolder/Drums/Bus Glue.kl24preset, the
    // file the form is expected to write.
    juce::File preset (const juce::String& relativePath) const { return userFolder().getChildFile (relativePath + ".kl24preset"); }
};

TEST_F (SaveFormTest, AFreshInstanceSavesNewPresetAtTheTopLevel)
{
    // The page is reset first, so the next check proves that openSaveForm itself switched to the
    // save page.
    page = 0;
    form->openSaveForm();
    EXPECT_EQ (page, kl24::SaveForm::pageIndex);
    EXPECT_TRUE (form->nameField.isVisible());
    EXPECT_FALSE (form->newFolderField.isVisible());
    EXPECT_EQ (form->nameField.getText(), "New Preset");
    EXPECT_EQ (form->nameField.getHighlightedText(), "New Preset") << "selected, so typing replaces it";
    EXPECT_EQ (form->folderChoice.valueText, "User (top level)");
    EXPECT_EQ (form->getSaveFolder(), "");
    EXPECT_TRUE (form->saveAction.isEnabled());
    EXPECT_EQ (form->saveAction.getButtonText(), "SAVE");
    EXPECT_EQ (form->saveTarget(), preset ("New Preset"));

    // commitSave returns true only after a write; it then returns to the preset page, reports the
    // save and adopts the new name, with category "User" for the top level.
    EXPECT_TRUE (form->commitSave());
    EXPECT_TRUE (preset ("New Preset").existsAsFile());
    EXPECT_EQ (page, kl24::PresetPage::pageIndex);
    EXPECT_EQ (lastMessage(), "SAVED   New Preset");
    EXPECT_EQ (processor.presetName(), "New Preset");
    EXPECT_EQ (processor.presetCategory(), "User");
    EXPECT_EQ (presetPage->list.getCurrentIndex(), indexOf ("User", "New Preset")) << "the list was rebuilt and marks it";
}

// For a user file, the proposed folder is its path relative to the user folder without the file
// name: "Live/Deep/Sub" gives name "Sub" and folder "Live/Deep". A factory preset proposes its
// category as the folder.
TEST_F (SaveFormTest, TheFormProposesTheCurrentPresetsNameAndFolder)
{
    struct Case
    {
        juce::String loadedFile; // empty: the factory preset Bus Glue
        juce::String name, folder, choiceText;
    };
    const Case cases[] = {
        { {}, "Bus Glue", "Drums", "Drums" },
        { "Mine", "Mine", "", "User (top level)" },
        { "Live/Deep/Sub", "Sub", "Live/Deep", "Live/Deep" },
    };

    for (const auto& c : cases)
    {
        if (c.loadedFile.isEmpty())
            loadFactory ("Bus Glue");
        else
            presetPage->loadPreset (writeUserFile (c.loadedFile + ".kl24preset", presetText()));

        form->openSaveForm();
        EXPECT_EQ (form->nameField.getText(), c.name);
        EXPECT_EQ (form->getSaveFolder(), c.folder);
        EXPECT_EQ (form->folderChoice.valueText, c.choiceText);
        EXPECT_FALSE (form->isNewFolderMode());
        // A slash is added only for a non-empty folder, so "Mine" expects Mine.kl24preset directly
        // under the user folder.
        EXPECT_EQ (form->saveTarget(), preset ((c.folder.isEmpty() ? "" : c.folder + "/") + c.name));
    }
}

// The factory category "Drums" has no user folder yet; committing creates it, and the processor's
// identity is then no longer a factory one.
TEST_F (SaveFormTest, SavingAFactoryPresetCreatesItsFolder)
{
    loadFactory ("Bus Glue");
    ASSERT_FALSE (userFolder().getChildFile ("Drums").exists());
    form->openSaveForm();
    EXPECT_TRUE (form->commitSave());
    EXPECT_TRUE (preset ("Drums/Bus Glue").existsAsFile());
    EXPECT_EQ (lastMessage(), "SAVED   Bus Glue");
    EXPECT_EQ (processor.presetCategory(), "Drums");
    EXPECT_FALSE (processor.presetIsFactory());
}

// When the target already exists, the button reads REPLACE. The first commit only arms a pending
// replace and reports it; an immediately repeated commit writes.
TEST_F (SaveFormTest, ReplacingAFileTakesASecondSaveAndAnyEditInBetweenCancelsTheRequest)
{
    loadFactory ("Bus Glue");
    form->openSaveForm();
    ASSERT_TRUE (form->commitSave());
    const auto file = preset ("Drums/Bus Glue");
    const auto firstText = file.loadFileAsString();

    // Moving a parameter makes the next save's text differ from the first, so the overwrite can be
    // seen by comparing file contents.
    drag ("threshold", -31.0f);
    form->openSaveForm();
    EXPECT_EQ (form->saveAction.getButtonText(), "REPLACE");
    // Messages are cleared so that lastMessage shows only what this commit reported.
    messages.clear();
    EXPECT_FALSE (form->commitSave());
    EXPECT_EQ (lastMessage(), "SAVE AGAIN TO REPLACE BUS GLUE");
    EXPECT_EQ (form->getPendingReplace(), file);
    EXPECT_EQ (file.loadFileAsString(), firstText) << "nothing written on the first request";

    // A keystroke changes the target and drops the request; typing the name back asks again.
    type (form->nameField, "x");
    // The name no longer matches the existing file, so the pending request is dropped and the
    // button goes back to SAVE.
    EXPECT_EQ (form->getPendingReplace(), juce::File());
    EXPECT_EQ (form->saveAction.getButtonText(), "SAVE");
    retype (form->nameField, "Bus Glue");
    EXPECT_EQ (form->saveAction.getButtonText(), "REPLACE");
    // Typing the old name back does not restore the earlier request: this commit arms a new one
    // and still writes nothing.
    EXPECT_FALSE (form->commitSave());
    EXPECT_EQ (file.loadFileAsString(), firstText);

    // A second commit with no edit in between performs the write and clears the pending file.
    EXPECT_TRUE (form->commitSave());
    EXPECT_NE (file.loadFileAsString(), firstText);
    EXPECT_EQ (lastMessage(), "SAVED   Bus Glue");
    EXPECT_EQ (form->getPendingReplace(), juce::File());

    // The replaced file holds the new sound.
    drag ("threshold", -5.0f);
    // Threshold is moved to -5 first, so reading -31 after loading proves the value came from the
    // replaced file.
    presetPage->loadPreset (file);
    EXPECT_FLOAT_EQ (value ("threshold"), -31.0f);
}

// Names are judged after trimming: blank counts as empty, while " Lead " is accepted. In
// new-folder mode, a blank folder disables saving even with a valid name.
TEST_F (SaveFormTest, NamesAndNewFoldersThatAreEmptyDisableSave)
{
    form->openSaveForm();
    struct Case
    {
        juce::String name;
        bool newFolder;
        juce::String folder;
        bool enabled;
    };
    const Case cases[] = {
        { "", false, {}, false },        { "   ", false, {}, false },   { " Lead ", false, {}, true },
        { "Lead", true, "", false },     { "Lead", true, "   ", false }, { "Lead", true, "Live", true },
        { "   ", true, "Live", false },
    };

    for (const auto& c : cases)
    {
        if (c.newFolder)
        {
            // newFolderItem does not index into the names list, so an empty list is passed.
            form->chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
            retype (form->newFolderField, c.folder);
        }
        else
        {
            form->setSaveFolder ({});
        }
        retype (form->nameField, c.name);

        EXPECT_EQ (form->saveAction.isEnabled(), c.enabled) << "'" << c.name << "' in '" << c.folder << "'";
        // A disabled save and a default File target go together; the empty File means there is no
        // target.
        EXPECT_EQ (form->saveTarget() != juce::File(), c.enabled);
        if (! c.enabled)
        {
            messages.clear();
            EXPECT_FALSE (form->commitSave());
            // Blank names and blank new-folder names report the same message.
            EXPECT_EQ (lastMessage(), "ENTER A NAME");
        }
    }
    // Even the new-folder cases created nothing, because typing a folder name only edits the form
    // and nothing is committed.
    EXPECT_EQ (filesBelow (userFolder()), juce::StringArray()) << "nothing was written";
}

TEST_F (SaveFormTest, ANewFolderIsCreatedAndSavedInto)
{
    form->openSaveForm();
    retype (form->nameField, "Opener");
    form->chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
    // Choosing the new-folder item shows the folder field and the "New folder" choice. Save stays
    // disabled until a folder is typed, even though the name is set.
    EXPECT_TRUE (form->isNewFolderMode());
    EXPECT_TRUE (form->newFolderField.isVisible());
    EXPECT_EQ (form->folderChoice.valueText, "New folder");
    EXPECT_FALSE (form->saveAction.isEnabled());

    type (form->newFolderField, "Live");
    EXPECT_TRUE (form->saveAction.isEnabled());
    // The commit creates Live, writes Opener into it, and the folder path becomes the processor's
    // category.
    EXPECT_TRUE (form->commitSave());
    EXPECT_TRUE (preset ("Live/Opener").existsAsFile());
    EXPECT_EQ (processor.presetCategory(), "Live");

    // Opening again leaves new-folder mode and proposes the new folder.
    form->openSaveForm();
    // Reopening clears the new-folder mode and field, and proposes "Live" from the processor's
    // category.
    EXPECT_FALSE (form->isNewFolderMode());
    EXPECT_FALSE (form->newFolderField.isVisible());
    EXPECT_EQ (form->newFolderField.getText(), "");
    EXPECT_EQ (form->getSaveFolder(), "Live");
}

TEST_F (SaveFormTest, TheFolderMenuListsFactoryCategoriesThenUserFoldersOnce)
{
    // "Drums" repeats a factory name, "drums" differs only in case and is kept, ".hidden" is left
    // out, the loose preset is not a folder, and "Linked" is a link to a folder outside.
    for (const auto* folder : { "Drums", "Zeta", "drums", ".hidden" })
        ASSERT_TRUE (userFolder().getChildFile (folder).createDirectory().wasOk());
    writeUserFile ("loose.kl24preset", presetText());
    const auto outside = scratch.getFile().getChildFile ("Elsewhere");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (userFolder().getChildFile ("Linked"), true));

    const auto names = form->folderNames();
    auto expected = KL24Processor::factoryFolders();
    juce::StringArray user { "Zeta", "drums", "Linked" };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (names[i], expected[i]);
    // Only the user part is sorted before comparing; its order is not checked, only that it
    // follows every factory folder.
    auto rest = juce::StringArray (names.begin() + expected.size(), names.size() - expected.size());
    rest.sort (false);
    user.sort (false);
    EXPECT_EQ (rest, user) << "user folders (links followed) after the factory ones, a factory name only once";

    // Ticks: the top level, then the chosen folder, then new-folder mode.
    const auto ticked = [&] {
        std::vector<int> ids;
        const auto menu = form->folderMenu (names);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ids.push_back (it.getItem().itemID);
        return ids;
    };
    form->setSaveFolder ({});
    EXPECT_EQ (ticked(), std::vector<int> { kl24::SaveForm::topLevelItem });
    // Folder item ids are firstFolderItem plus the folder's index in the names list passed to the
    // menu.
    const int zeta = kl24::SaveForm::firstFolderItem + names.indexOf ("Zeta");
    form->chooseFolderMenuItem (zeta, names);
    EXPECT_EQ (form->getSaveFolder(), "Zeta");
    EXPECT_EQ (form->folderChoice.valueText, "Zeta");
    EXPECT_EQ (ticked(), std::vector<int> { zeta });
    form->chooseFolderMenuItem (kl24::SaveForm::newFolderItem, names);
    EXPECT_EQ (ticked(), std::vector<int> { kl24::SaveForm::newFolderItem });
    // The top-level item leaves new-folder mode and resets the folder to empty.
    form->chooseFolderMenuItem (kl24::SaveForm::topLevelItem, names);
    EXPECT_EQ (form->getSaveFolder(), "");
    EXPECT_FALSE (form->isNewFolderMode());
    EXPECT_EQ (form->folderChoice.valueText, "User (top level)");
}

TEST_F (SaveFormTest, FolderMenuAnswersAfterDismissalOrClosingDoNothing)
{
    form->openSaveForm();
    const auto names = form->folderNames();
    auto answer = form->folderMenuCompletion (names);
    // The completion is called with the chosen item id, and 0 is what a dismissed popup passes, so
    // the folder stays unchanged.
    answer (0);
    EXPECT_EQ (form->getSaveFolder(), "");

    // Id firstFolderItem + 1 selects names[1].
    answer (kl24::SaveForm::firstFolderItem + 1);
    EXPECT_EQ (form->getSaveFolder(), names[1]);

    auto late = form->folderMenuCompletion (names);
    // The form is destroyed before the late answers arrive, and these calls must not touch it.
    form.reset();
    late (kl24::SaveForm::newFolderItem);
    late (kl24::SaveForm::firstFolderItem);
    SUCCEED() << "no crash once the form is gone";
}

TEST_F (SaveFormTest, FailuresReportAndWriteNothing)
{
    form->openSaveForm();

    // A file where the new folder should be: the folder cannot be made.
    writeUserFile ("Live", "in the way");
    form->chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
    type (form->newFolderField, "Live");
    EXPECT_FALSE (form->commitSave());
    EXPECT_EQ (lastMessage(), "Cannot create preset folder");

    // A folder where the preset file should be: the file cannot be written, even with a second SAVE.
    form->setSaveFolder ({});
    retype (form->nameField, "Blocked");
    // A directory named Blocked.kl24preset counts as an existing target, so the first commit still
    // arms a replace; the second fails to write and leaves the identity empty.
    ASSERT_TRUE (preset ("Blocked").createDirectory().wasOk());
    EXPECT_FALSE (form->commitSave());
    EXPECT_EQ (lastMessage(), "SAVE AGAIN TO REPLACE BLOCKED");
    EXPECT_FALSE (form->commitSave());
    EXPECT_EQ (lastMessage(), "Could not write preset file.");
    EXPECT_EQ (processor.presetName(), "") << "the identity is unchanged";

    // Only the two obstacles remain, and no preset was written.
    EXPECT_EQ (filesBelow (userFolder()), juce::StringArray ({ "Blocked.kl24preset", "Live" }));
}

TEST_F (SaveFormTest, AReadOnlyFolderReportsAndWritesNothing)
{
    // The superuser ignores directory permissions, so the write would succeed and the test would
    // prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";

    const auto locked = userFolder().getChildFile ("Locked");
    ASSERT_TRUE (locked.createDirectory().wasOk());
    ASSERT_TRUE (locked.setReadOnly (true));
    form->openSaveForm();
    // The item id is found by name because the order of user folders is not fixed.
    form->chooseFolderMenuItem (kl24::SaveForm::firstFolderItem + form->folderNames().indexOf ("Locked"), form->folderNames());
    EXPECT_FALSE (form->commitSave());
    EXPECT_EQ (lastMessage(), "Could not write preset file.");
    // Write permission is restored so the scratch folder can be removed afterwards.
    locked.setReadOnly (false);
    EXPECT_EQ (filesBelow (locked), juce::StringArray());
}

TEST_F (SaveFormTest, FolderNamesThatLeadOutOfTheUserFolderAreRefused)
{
    const auto outside = scratch.getFile().getChildFile ("Outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    ASSERT_TRUE (userFolder().createDirectory().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (userFolder().getChildFile ("Exit"), true));
    // Spin is a link to itself, so resolving it never reaches a real folder.
    ASSERT_TRUE (userFolder().getChildFile ("Spin").createSymbolicLink (userFolder().getChildFile ("Spin"), true));
    const auto userBefore = filesBelow (userFolder());

    struct Case
    {
        juce::String folder;
        bool allowed;
    };
    // Refused names are ".", "..", ".." with surrounding spaces (trimmed) and links that leave the
    // folder or loop. Dots or a tilde used as ordinary characters are allowed, because the target
    // stays inside the user folder.
    const Case cases[] = {
        { "..", false },   { ".", false },   { " .. ", false },  { "Exit", false }, { "Spin", false },
        { "...", true },   { "..Live", true }, { "~", true },     { "Live.", true },
    };

    for (const auto& c : cases)
    {
        form->openSaveForm();
        retype (form->nameField, "Escape");
        form->chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
        retype (form->newFolderField, c.folder);

        EXPECT_EQ (form->folderIsAllowed(), c.allowed) << "'" << c.folder << "'";
        EXPECT_EQ (form->saveAction.isEnabled(), c.allowed) << "'" << c.folder << "'";
        if (c.allowed)
        {
            // Allowed cases only check where the target lies; nothing is committed for them.
            EXPECT_TRUE (form->saveTarget().isAChildOf (userFolder())) << "'" << c.folder << "'";
            continue;
        }
        messages.clear();
        EXPECT_FALSE (form->commitSave());
        EXPECT_EQ (lastMessage(), "FOLDER NAME NOT ALLOWED") << "'" << c.folder << "'";
    }

    EXPECT_EQ (filesBelow (outside), juce::StringArray());
    EXPECT_EQ (filesBelow (userFolder()), userBefore);
    EXPECT_FALSE (scratch.getFile().getChildFile ("Tolvane Audio/KL-24/Escape.kl24preset").exists());
}

TEST_F (SaveFormTest, ACategoryFromARestoredSessionCannotLeadOutEither)
{
    // The identity travels in the host's session, so its category is outside input.
    kl24::PresetInfo info;
    info.name = "Hostile";
    info.category = "../../Escaped";
    // The identity is set on the processor as a restored session would set it. The form proposes
    // the category as it is, but refuses it with the same check as a typed folder name.
    processor.setPresetIdentity (info);

    form->openSaveForm();
    EXPECT_EQ (form->getSaveFolder(), "../../Escaped");
    EXPECT_FALSE (form->saveAction.isEnabled());
    EXPECT_FALSE (form->commitSave());
    EXPECT_EQ (lastMessage(), "FOLDER NAME NOT ALLOWED");
    EXPECT_FALSE (scratch.getFile().getChildFile ("Tolvane Audio/Escaped").exists());
}

TEST_F (SaveFormTest, NamesAtTheLengthLimitAreSaved)
{
    const auto longest = juce::String::repeatedString ("n", kl24::screen::ScreenTextField::FileNameFilter::maxLength);
    form->openSaveForm();
    // The name field keeps at most maxLength characters, so the suffix is dropped. A folder and a
    // name at that length still save.
    retype (form->nameField, longest + "overflow");
    EXPECT_EQ (form->nameField.getText(), longest);
    form->chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
    type (form->newFolderField, longest);
    EXPECT_TRUE (form->commitSave());
    EXPECT_TRUE (preset (longest + "/" + longest).existsAsFile());
    EXPECT_EQ (lastMessage(), "SAVED   " + longest);
}

TEST_F (SaveFormTest, EscapeCancelAndReturnDoWhatTheFormSays)
{
    form->openSaveForm();
    // Cancel and Escape return to the preset page without writing. Return in either field commits
    // as SAVE does, here with the default name "New Preset".
    form->cancelAction.onClick();
    EXPECT_EQ (page, kl24::PresetPage::pageIndex);
    EXPECT_FALSE (preset ("New Preset").exists());

    form->openSaveForm();
    form->nameField.onEscapeKey();
    EXPECT_EQ (page, kl24::PresetPage::pageIndex);

    form->openSaveForm();
    form->nameField.onReturnKey();
    EXPECT_TRUE (preset ("New Preset").existsAsFile());

    form->openSaveForm();
    form->chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
    type (form->newFolderField, "Keys");
    form->newFolderField.onReturnKey();
    EXPECT_TRUE (preset ("Keys/New Preset").existsAsFile());
}

TEST_F (SaveFormTest, VanishedUserFolderIsMadeAgain)
{
    form->openSaveForm();
    // The user folder is deleted after the form opens. The folder list falls back to the factory
    // names only, and the commit creates the folder again.
    ASSERT_TRUE (userFolder().deleteRecursively (false));
    EXPECT_EQ (form->folderNames(), KL24Processor::factoryFolders());
    EXPECT_TRUE (form->commitSave());
    EXPECT_TRUE (preset ("New Preset").existsAsFile());
}
} // namespace
