/*
 * Runs the save page: a name field, a folder picked from a menu or typed as a new one, and SAVE
 * and CANCEL actions. saveTarget is the one place that derives the file, from the trimmed name,
 * the folder text and the path checks of folderBelow and resolvesInside; updateSaveForm,
 * statusText and commitSave all consult it after each edit. Saving over an existing file first
 * records it in pendingReplace and writes only on a second commit with the same target; any edit
 * that changes the target clears that record. Menu completions hold a weak reference so an answer
 * arriving after destruction is dropped.
 */
#include "editor/save/SaveForm.h"

#include "editor/Tips.h"
#include "ui/RackMenu.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace kl24
{
namespace
{
const juce::String topLevelText ("User (top level)");
const juce::String newFolderText ("New folder");
const juce::String extension (".kl24preset");

/** A path below the root, one segment at a time, so that no segment can climb out of it;
    nothing when a segment is "." or "..". */
std::optional<juce::File> folderBelow (const juce::File& root, const juce::String& relative)
{
    auto folder = root;
    // Both kinds of separator split the text, and empty segments are skipped, so "/Bass//Dark"
    // gives root/Bass/Dark.
    for (const auto& segment : juce::StringArray::fromTokens (relative, "/\\", {}))
    {
        if (segment.isEmpty())
            continue;
        // Such segments reject the whole path instead of being resolved, so "Bass/../x" yields
        // nothing.
        if (segment == "." || segment == "..")
            return std::nullopt;
        // Segments are joined by plain concatenation; each has already passed the check above.
        folder = juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + segment);
    }
    return folder;
}

/** Whether the folder, with every link that exists resolved, lies in the root or below it. */
bool resolvesInside (const juce::File& folder, const juce::File& root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical resolves links along the part of the path that exists and normalises the
    // rest, so a folder not yet created still compares; any error counts as outside.
    const auto resolvedRoot = fs::weakly_canonical (fs::path (root.getFullPathName().toStdString()), error);
    if (error)
        return false;
    const auto resolvedFolder = fs::weakly_canonical (fs::path (folder.getFullPathName().toStdString()), error);
    if (error)
        return false;

    // Compared part by part, so the root must be a whole-component prefix: with root /u/p,
    // /u/p/Bass passes while /u/px fails, unlike a plain string prefix test.
    auto rootPart = resolvedRoot.begin();
    for (auto part = resolvedFolder.begin(); rootPart != resolvedRoot.end(); ++rootPart, ++part)
        if (part == resolvedFolder.end() || *part != *rootPart)
            // A trailing empty part stands for a final separator and matches anything.
            return rootPart->empty() && std::next (rootPart) == resolvedRoot.end();
    // Every part of the root matched, so a folder equal to the root counts as inside.
    return true;
}
} // namespace

SaveForm::SaveForm (KL24Processor& owner, juce::Component& parent, EditorHooks editorHooks)
    : processor (owner), hooks (std::move (editorHooks)), text (hooks.utilityFont)
{
    // Both fields share the handlers: each keystroke revalidates, Return tries to save and Escape
    // goes back to the presets page without saving.
    for (auto* field : { &nameField, &newFolderField })
    {
        field->setFont (hooks.font (11.5f));
        field->setTooltip (tips::lookup (field->getName()));
        field->onTextChange = [this] { updateSaveForm(); };
        field->onReturnKey = [this] { commitSave(); };
        field->onEscapeKey = [this] { hooks.page (presetsPage); };
        parent.addChildComponent (*field);
    }

    folderChoice.font = hooks.font (11.5f);
    folderChoice.dropDown = true;
    folderChoice.valueText = topLevelText;
    folderChoice.setTooltip (tips::lookup ("Preset folder"));
    folderChoice.onClick = [this] { showFolderMenu(); };
    parent.addChildComponent (folderChoice);

    saveAction.font = hooks.font (10.5f);
    saveAction.setTooltip (tips::lookup ("Save confirmation"));
    saveAction.onClick = [this] { commitSave(); };
    parent.addChildComponent (saveAction);

    cancelAction.font = hooks.font (10.5f);
    cancelAction.setTooltip (tips::lookup ("Save cancellation"));
    cancelAction.onClick = [this] { hooks.page (presetsPage); };
    parent.addChildComponent (cancelAction);

    layout();
    updateSaveForm();
}

SaveForm::~SaveForm()
{
    for (auto* component : std::initializer_list<juce::Component*> { &nameField, &newFolderField, &folderChoice, &saveAction, &cancelAction })
        if (auto* parent = component->getParentComponent())
            parent->removeChildComponent (component);
}

void SaveForm::openSaveForm()
{
    const auto name = processor.presetName();
    // No change notification is sent, so updateSaveForm runs once, through setSaveFolder, after
    // both fields hold their new text.
    nameField.setText (name.isNotEmpty() ? name : juce::String ("New Preset"), false);

    newFolderMode = false;
    newFolderField.setText ({}, false);

    const auto category = processor.presetCategory();
    // An empty category, or "User" on a non-factory preset, proposes the top level; any other
    // category is proposed as the sub-folder.
    const bool topLevel = category.isEmpty() || (category == "User" && ! processor.presetIsFactory());
    setSaveFolder (topLevel ? juce::String() : category);

    hooks.page (pageIndex);
    // The page is switched first because focus can only go to a showing field; the name is
    // selected so typing replaces it.
    if (nameField.isShowing())
        nameField.grabKeyboardFocus();
    nameField.selectAll();
}

void SaveForm::setSaveFolder (const juce::String& folder)
{
    saveFolder = folder;
    // Choosing an existing folder leaves new-folder mode and hides its field.
    newFolderMode = false;
    newFolderField.setVisible (false);
    folderChoice.valueText = folder.isEmpty() ? topLevelText : folder;
    folderChoice.repaint();
    updateSaveForm();
}

juce::String SaveForm::folderText() const
{
    return newFolderMode ? newFolderField.getText().trim() : saveFolder;
}

bool SaveForm::folderIsAllowed() const
{
    const auto root = KL24Processor::userPresetFolder();
    const auto folder = folderBelow (root, folderText());
    if (! folder.has_value())
        return false;
    // A typed name may also name an existing link; where it leads decides.
    return ! newFolderMode || resolvesInside (*folder, root);
}

juce::File SaveForm::saveTarget() const
{
    const auto name = nameField.getText().trim();
    if (name.isEmpty())
        return {};

    const auto folder = folderText();
    // In new-folder mode empty text gives no target, whereas an empty saveFolder outside that mode
    // means the top level.
    if (newFolderMode && folder.isEmpty())
        return {};

    if (! folderIsAllowed())
        return {};

    const auto directory = folderBelow (KL24Processor::userPresetFolder(), folder);
    // The optional holds a value here because folderIsAllowed just succeeded for the same root and
    // text.
    return juce::File (directory->getFullPathName() + juce::File::getSeparatorString() + name + extension);
}

void SaveForm::updateSaveForm()
{
    const auto target = saveTarget();
    // A change of target drops the pending replace, e.g. SAVE on an existing "Pad" arms it, and
    // editing the name to "Pads" clears it, so a confirmation never carries over to another file.
    if (target != pendingReplace)
        pendingReplace = juce::File();

    // SAVE is disabled without a target and reads REPLACE when the target file exists.
    saveAction.setEnabled (target != juce::File());
    saveAction.setButtonText (target.exists() ? "REPLACE" : "SAVE");
    hooks.screen();
}

juce::StringArray SaveForm::folderNames() const
{
    // Factory categories come first, then the user folder's direct sub-folders (links followed)
    // whose names are not already listed, compared case-sensitively.
    auto names = KL24Processor::factoryFolders();
    const auto folders = KL24Processor::userPresetFolder().findChildFiles (
        juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::yes);
    for (const auto& folder : folders)
        names.addIfNotAlreadyThere (folder.getFileName(), false);
    return names;
}

juce::PopupMenu SaveForm::folderMenu (const juce::StringArray& names) const
{
    juce::PopupMenu menu;
    // The top level is ticked only when no folder is chosen and new-folder mode is off.
    menu.addItem (topLevelItem, topLevelText, true, saveFolder.isEmpty() && ! newFolderMode);
    menu.addSeparator();
    // Item ids run from firstFolderItem, so id 10 is names[0]; chooseFolderMenuItem subtracts the
    // same offset.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstFolderItem + i, names[i], true, names[i] == saveFolder && ! newFolderMode);
    menu.addSeparator();
    menu.addItem (newFolderItem, "New folder...", true, newFolderMode);
    return menu;
}

std::function<void (int)> SaveForm::folderMenuCompletion (const juce::StringArray& names)
{
    // The names are captured by value so a result is matched against the list the menu was built
    // from; result 0 is a dismissed menu.
    return [form = juce::WeakReference<SaveForm> (this), names] (int result)
    {
        if (form != nullptr && result != 0)
            form->chooseFolderMenuItem (result, names);
    };
}

void SaveForm::showFolderMenu()
{
    const auto names = folderNames();
    kl24::ui::showMenu (folderMenu (names), folderChoice, false, folderMenuCompletion (names));
}

void SaveForm::chooseFolderMenuItem (int result, const juce::StringArray& names)
{
    if (result == topLevelItem)
    {
        setSaveFolder ({});
    }
    else if (result >= firstFolderItem && result - firstFolderItem < names.size())
    {
        setSaveFolder (names[result - firstFolderItem]);
    }
    else if (result == newFolderItem)
    {
        newFolderMode = true;
        folderChoice.valueText = newFolderText;
        folderChoice.repaint();
        // The answer may come after the form was left; the field shows only with the form.
        newFolderField.setVisible (nameField.isVisible());
        if (newFolderField.isShowing())
            newFolderField.grabKeyboardFocus();
        updateSaveForm();
    }
}

bool SaveForm::commitSave()
{
    const auto target = saveTarget();
    if (target == juce::File())
    {
        // The folder message is shown only when both name and folder text are present but the
        // folder fails its check; any other missing target says ENTER A NAME, including new-folder
        // mode with nothing typed.
        const bool named = nameField.getText().trim().isNotEmpty() && folderText().isNotEmpty();
        hooks.message (named && ! folderIsAllowed() ? "FOLDER NAME NOT ALLOWED" : "ENTER A NAME");
        return false;
    }

    // The first SAVE onto an existing file only arms the replace; a second SAVE with the same
    // target writes.
    if (target.exists() && pendingReplace != target)
    {
        pendingReplace = target;
        // The instruction comes first and is never shortened: a long name gives way on a narrow line.
        hooks.message ("SAVE AGAIN TO REPLACE ", target.getFileNameWithoutExtension().toUpperCase(), {});
        return false;
    }

    // Cleared before writing, so a save that then fails needs a fresh confirmation.
    pendingReplace = juce::File();
    // This also creates a typed new folder, and succeeds when the folder already exists.
    if (! target.getParentDirectory().createDirectory())
    {
        hooks.message ("Cannot create preset folder");
        return false;
    }

    juce::String error;
    if (! processor.savePreset (target, error))
    {
        hooks.message (error);
        return false;
    }

    hooks.page (presetsPage);
    hooks.presets();
    hooks.message ("SAVED   ", processor.presetName(), {});
    // Run after the write so SAVE now reads REPLACE for the file that exists.
    updateSaveForm();
    return true;
}

void SaveForm::setShown (bool shown)
{
    for (auto* component : std::initializer_list<juce::Component*> { &nameField, &folderChoice, &saveAction, &cancelAction })
        component->setVisible (shown);
    // The new folder field shows only with the form and only in new-folder mode.
    newFolderField.setVisible (shown && newFolderMode);
}

void SaveForm::layout()
{
    const auto& data = screen::data;
    // Fields start 64 px in, past the 60 px label column that paintPageText draws.
    nameField.setBounds (data.getX() + 64, data.getY() + 24, data.getWidth() - 64, 18);
    folderChoice.setBounds (data.getX() + 64, data.getY() + 49, 200, 18);
    newFolderField.setBounds (data.getX() + 64, data.getY() + 72, data.getWidth() - 64, 18);
    // CANCEL ends 80 px from the right edge, leaving an 8 px gap before the 72 px SAVE.
    cancelAction.setBounds (data.getRight() - 150, data.getBottom() - 24, 70, 20);
    saveAction.setBounds (data.getRight() - 72, data.getBottom() - 24, 72, 20);
}

void SaveForm::paintPageText (juce::Graphics& g) const
{
    const auto data = screen::data.toFloat();
    text.title (g, "SAVE PRESET");

    const auto label = [&] (const juce::String& name, float offset)
    {
        // Labels sit 2 px below their fields' tops (24, 49, 72 become 26, 51, 74) to line up with
        // the field text.
        text.draw (g, name, { data.getX(), data.getY() + offset, 60.0f, 14.0f }, 10.0f, screen::inkSoft,
                   juce::Justification::centredLeft);
    };
    label ("NAME", 26.0f);
    label ("FOLDER", 51.0f);
    if (newFolderMode)
        label ("NEW", 74.0f);

    const auto [status, strong] = statusText();
    text.drawLines (g, status, statusArea(), statusSize, strong ? screen::ink : screen::inkSoft);
}

std::pair<juce::String, bool> SaveForm::statusText() const
{
    // A disallowed folder takes precedence over an existing file; otherwise the neutral note is
    // drawn in soft ink.
    if (nameField.getText().trim().isNotEmpty() && folderText().isNotEmpty() && ! folderIsAllowed())
        return { "Folder name not allowed.", true };
    if (saveTarget().exists())
        return { "A preset with this name is already in this folder.", true };
    return { "Saved to your KL-24 presets.", false };
}

juce::Rectangle<float> SaveForm::statusArea()
{
    // Two lines beside CANCEL, centred where a single line used to sit.
    const auto data = screen::data.toFloat();
    // CANCEL begins 150 px from the right, so a width 160 px short of the data area leaves a 10 px
    // gap before it.
    return { data.getX(), data.getBottom() - 28.0f, data.getWidth() - 160.0f, 28.0f };
}

// Uses the same text, width and size as the status drawing in paintPageText.
juce::StringArray SaveForm::statusLines() const { return text.wrap (statusText().first, statusArea().getWidth(), statusSize); }
} // namespace kl24
