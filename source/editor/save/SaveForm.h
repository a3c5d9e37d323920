#pragma once

#include "editor/EditorHooks.h"
#include "editor/screen/ScreenChoice.h"
#include "editor/screen/ScreenText.h"
#include "editor/screen/ScreenTextField.h"
#include "editor/screen/TextAction.h"
#include "PluginProcessor.h"

#include <functional>
#include <utility>

namespace kl24
{
/** The save form of the screen: a preset name, a folder inside the user preset folder (an existing
    one or a new one), SAVE and CANCEL. It asks for a second SAVE before it replaces a file and
    never writes outside the user preset folder. Message thread only. */
class SaveForm
{
public:
    /** The screen page that shows the form. */
    static constexpr int pageIndex = 6;

    /** The page the form leaves for after saving or cancelling. */
    static constexpr int presetsPage = 4;

    /** Menu item ids of the folder menu; existing folders follow from firstFolderItem on. */
    enum MenuItem
    {
        topLevelItem = 1,
        newFolderItem = 2,
        firstFolderItem = 10
    };

    /** Adds the fields, the folder choice and the actions to the parent as hidden children. */
    SaveForm (KL24Processor& processor, juce::Component& parent, EditorHooks hooks);
    ~SaveForm();

    screen::ScreenTextField nameField { "Preset name" };
    screen::ScreenTextField newFolderField { "New folder name" };
    screen::ScreenChoice folderChoice { "Preset folder", "FOLDER" };
    screen::TextAction saveAction { "SAVE" };
    screen::TextAction cancelAction { "CANCEL" };

    /** Fills the form from the current preset, shows the save page and selects the name for typing. */
    void openSaveForm();

    /** Selects an existing folder, relative to the user preset folder; empty text is the folder itself. */
    void setSaveFolder (const juce::String& folder);

    /** Recomputes the target, the SAVE action and the status line after any change. */
    void updateSaveForm();

    /** Offers the folders in a menu under the folder choice. */
    void showFolderMenu();

    /** The folders the menu offers: the factory categories, then the user folder's own sub-folders, each once. */
    juce::StringArray folderNames() const;

    /** The folder menu for those names, with the current choice ticked. */
    juce::PopupMenu folderMenu (const juce::StringArray& names) const;

    /** The menu's completion: it does nothing once the form is gone or when the menu was dismissed. */
    std::function<void (int)> folderMenuCompletion (const juce::StringArray& names);

    /** Applies a folder menu result. */
    void chooseFolderMenuItem (int result, const juce::StringArray& names);

    /** The file SAVE would write, or an empty file when the name or folder is empty or not allowed. */
    juce::File saveTarget() const;

    /** Whether the folder part of the form names a place inside the user preset folder. */
    bool folderIsAllowed() const;

    /** Performs SAVE; true when a file was written. */
    bool commitSave();

    juce::String getSaveFolder() const { return saveFolder; }
    bool isNewFolderMode() const noexcept { return newFolderMode; }
    juce::File getPendingReplace() const { return pendingReplace; }

    /** Shows or hides the form's widgets (the new folder field only in new-folder mode). */
    void setShown (bool shown);

    /** Places the form's widgets in the parent's logical coordinates. */
    void layout();

    /** Draws the title, the field labels and the status line over the screen. */
    void paintPageText (juce::Graphics& g) const;

    /** What the status line says about the target, and whether it warns (drawn in full ink). */
    std::pair<juce::String, bool> statusText() const;

    /** Where the status line is drawn: room for two lines left of CANCEL. */
    static juce::Rectangle<float> statusArea();

    /** The status line as drawn, wrapped to its area. */
    juce::StringArray statusLines() const;

    /** Text size of the status line. */
    static constexpr float statusSize = 8.5f;

private:
    /** The chosen folder as typed or chosen, trimmed. */
    juce::String folderText() const;

    KL24Processor& processor;
    EditorHooks hooks;
    screen::ScreenText text;
    juce::String saveFolder;
    bool newFolderMode = false;
    juce::File pendingReplace;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SaveForm)
    JUCE_DECLARE_NON_COPYABLE (SaveForm)
};
} // namespace kl24
