// The editor's presets page and save form: building them, forwarding the preset operations and the
// save icon with its "Save over" menu.
#include "editor/PluginEditor.h"

#include "editor/screen/Geometry.h"
#include "ui/RackMenu.h"

void KL24Editor::buildPresetPages()
{
    kl24::EditorHooks hooks;
    hooks.showMessage = [this] (const juce::String& text) { showMessage (text); };
    hooks.showNamedMessage = [this] (const juce::String& head, const juce::String& name, const juce::String& tail)
    {
        readout.showMessage (head, name, tail);
    };
    hooks.setPage = [this] (int p) { setPage (p); };
    hooks.raiseClickShield = [this] { clickShield.raise(); };
    hooks.repaintScreen = [this] { repaint (kl24::screen::area); };
    hooks.refreshPresets = [this] { refreshPresets(); };
    hooks.utilityFont = [this] (float height) { return lookAndFeel.utilityFont (height); };

    presets = std::make_unique<kl24::PresetPage> (processorRef, *this, hooks);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &presets->list, &presets->previousPreset, &presets->nextPreset })
        showOnPage (*c, kl24::PageModel::presets);

    saveFormPage = std::make_unique<kl24::SaveForm> (processorRef, *this, hooks);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &saveFormPage->nameField, &saveFormPage->folderChoice,
                                                                        &saveFormPage->saveAction, &saveFormPage->cancelAction })
        showOnPage (*c, kl24::PageModel::save);
    showOnPage (saveFormPage->newFolderField, kl24::PageModel::save, [this] { return saveFormPage->isNewFolderMode(); });
}

void KL24Editor::refreshPresets() { presets->refreshPresets(); }
void KL24Editor::showPresetLoaded (int clampedCount) { presets->showPresetLoaded (clampedCount); }
juce::String KL24Editor::presetTitle() const { return presets->presetTitle(); }
void KL24Editor::loadPreset (const juce::File& file) { presets->loadPreset (file); }
void KL24Editor::choosePreset (bool saving) { presets->choosePreset (saving); }
void KL24Editor::finishPresetChoice (const juce::File& file, bool saving) { presets->finishPresetChoice (file, saving); }

void KL24Editor::openSaveForm() { saveFormPage->openSaveForm(); }
void KL24Editor::setSaveFolder (const juce::String& folder) { saveFormPage->setSaveFolder (folder); }
void KL24Editor::updateSaveForm() { saveFormPage->updateSaveForm(); }
void KL24Editor::showFolderMenu() { saveFormPage->showFolderMenu(); }
juce::File KL24Editor::saveTarget() const { return saveFormPage->saveTarget(); }
bool KL24Editor::commitSave() { return saveFormPage->commitSave(); }

void KL24Editor::saveIconClicked()
{
    if (pages.page() == kl24::PageModel::save)
    {
        setPage (pages.returnPage());
        return;
    }

    if (! saveIconOffersMenu())
    {
        openSaveForm();
        return;
    }

    const auto file = processorRef.presetFile();
    kl24::ui::showMenu (saveMenu(), saveButton, false, saveMenuCompletion (file));
}

std::function<void (int)> KL24Editor::saveMenuCompletion (const juce::File& file)
{
    return [editor = juce::Component::SafePointer<KL24Editor> (this), file] (int result)
    {
        if (editor != nullptr)
            editor->saveMenuChosen (result, file);
    };
}

bool KL24Editor::saveIconOffersMenu() const
{
    return pages.page() != kl24::PageModel::save && ! processorRef.presetIsFactory() && processorRef.presetFile().existsAsFile();
}

juce::PopupMenu KL24Editor::saveMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Save over \"" + processorRef.presetName() + "\"");
    menu.addItem (2, "Save As...");
    return menu;
}

void KL24Editor::saveMenuChosen (int result, const juce::File& file)
{
    if (result == 1)
        finishPresetChoice (file, true);
    else if (result == 2)
        openSaveForm();
}
