// The editor's presets page and save form: building them, forwarding the preset operations and the
// save icon with its "Save over" menu.
#include "editor/PluginEditor.h"

#include "ui/RackMenu.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenInk.h"

// Builds the hooks that the presets page and the save form call back through. It then creates the
// presets page with them and registers the page's list and step buttons to show only on the
// presets page.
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

    // The page is given the hooks first. They are then moved into presetHooks, which saveForm
    // passes to each save form it builds later.
    presets = std::make_unique<kl24::PresetPage> (processorRef, *this, hooks);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &presets->list, &presets->previousPreset, &presets->nextPreset })
        showOnPage (*c, kl24::PageModel::presets);

    presetHooks = std::move (hooks);
}

// Builds the form on first use and returns that same form until dropSaveFormOffItsPage resets it.
// Each new build registers its five widgets with showOnPage again.
kl24::SaveForm& KL24Editor::saveForm()
{
    if (saveFormPage != nullptr)
        return *saveFormPage;

    saveFormPage = std::make_unique<kl24::SaveForm> (processorRef, *this, presetHooks);
    auto& form = *saveFormPage;
    // In the children's order the form sits where it would have been built with the editor: after
    // the presets page, before the page marks.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &form.nameField, &form.newFolderField, &form.folderChoice,
                                                                        &form.saveAction, &form.cancelAction })
    {
        // Each widget goes behind the first page mark. Widgets whose bounds lie wholly inside the
        // screen area are handed to leaveToScreen.
        c->toBehind (pageMarks.front().get());
        if (kl24::screen::area.contains (c->getBounds()))
            kl24::panel::leaveToScreen (*c);
    }
    for (juce::Component* c : std::initializer_list<juce::Component*> { &form.nameField, &form.folderChoice, &form.saveAction, &form.cancelAction })
        showOnPage (*c, kl24::PageModel::save);
    // The new-folder field shows on the save page only while the form is in new-folder mode. The
    // condition holds a reference to the form, so its page entry must be erased before the form is
    // destroyed.
    showOnPage (form.newFolderField, kl24::PageModel::save, [&form] { return form.isNewFolderMode(); });
    return form;
}

// The form is destroyed only when one exists and a page other than save is shown. Its five page
// entries are erased first, so that pageWidgets keeps no pointers into the freed form.
void KL24Editor::dropSaveFormOffItsPage()
{
    if (saveFormPage == nullptr || pages.page() == kl24::PageModel::save)
        return;

    std::erase_if (pageWidgets, [form = saveFormPage.get()] (const PageWidget& w)
                   {
                       return w.component == &form->nameField || w.component == &form->newFolderField || w.component == &form->folderChoice
                              || w.component == &form->saveAction || w.component == &form->cancelAction;
                   });
    saveFormPage.reset();
}

void KL24Editor::refreshPresets() { presets->refreshPresets(); }
void KL24Editor::showPresetLoaded (int clampedCount) { presets->showPresetLoaded (clampedCount); }
juce::String KL24Editor::presetTitle() const { return presets->presetTitle(); }
void KL24Editor::loadPreset (const juce::File& file) { presets->loadPreset (file); }
void KL24Editor::choosePreset (bool saving) { presets->choosePreset (saving); }
void KL24Editor::finishPresetChoice (const juce::File& file, bool saving) { presets->finishPresetChoice (file, saving); }

void KL24Editor::openSaveForm() { saveForm().openSaveForm(); }
void KL24Editor::setSaveFolder (const juce::String& folder) { saveForm().setSaveFolder (folder); }
void KL24Editor::updateSaveForm() { saveForm().updateSaveForm(); }
void KL24Editor::showFolderMenu() { saveForm().showFolderMenu(); }
// Unlike the other save-form forwards, this const query never builds the form; without one it
// returns an empty file.
juce::File KL24Editor::saveTarget() const { return saveFormPage != nullptr ? saveFormPage->saveTarget() : juce::File(); }
bool KL24Editor::commitSave() { return saveForm().commitSave(); }

// The cases are checked in order. On the save page the icon returns to the last main page. Without
// a menu (a factory preset or a missing file) it opens the form. Otherwise it shows the save menu
// at the button.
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

    // The file is read now and carried into the completion, so the choice acts on the preset that
    // was current when the menu opened.
    const auto file = processorRef.presetFile();
    kl24::ui::showMenu (saveMenu(), saveButton, false, saveMenuCompletion (file));
}

std::function<void (int)> KL24Editor::saveMenuCompletion (const juce::File& file)
{
    // The SafePointer becomes null if the editor is deleted while the menu is open, and the result
    // is then dropped.
    return [editor = juce::Component::SafePointer<KL24Editor> (this), file] (int result)
    {
        if (editor != nullptr)
            editor->saveMenuChosen (result, file);
    };
}

bool KL24Editor::saveIconOffersMenu() const
{
    // For example, a user preset whose file has been deleted gets the form, not the menu.
    return pages.page() != kl24::PageModel::save && ! processorRef.presetIsFactory() && processorRef.presetFile().existsAsFile();
}

juce::PopupMenu KL24Editor::saveMenu() const
{
    juce::PopupMenu menu;
    // The item ids 1 and 2 are the results that saveMenuChosen acts on.
    menu.addItem (1, "Save over \"" + processorRef.presetName() + "\"");
    menu.addItem (2, "Save As...");
    return menu;
}

void KL24Editor::saveMenuChosen (int result, const juce::File& file)
{
    // With saving true, finishPresetChoice writes the current sound over that file. Any other
    // result, including 0 for a dismissed menu, does nothing.
    if (result == 1)
        finishPresetChoice (file, true);
    else if (result == 2)
        openSaveForm();
}
