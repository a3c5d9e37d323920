/*
 * Runs the presets page: it copies the processor's preset catalogue, groups the copy into heading
 * and category rows for the list, and marks the entry matching the processor's current preset.
 * Loads from the list, from a step button or from a file dialog all end in showPresetLoaded, which
 * rebuilds that copy so the list's indices keep pointing at the right entries, then confirms in
 * the readout line. File dialogs go through the replaceable launchChooser; presetChooser stays set
 * while a dialog is open, which blocks a second one, and the completion resets it only if the page
 * still exists.
 */
#include "editor/presets/PresetPage.h"

#include "editor/screen/FitText.h"
#include "editor/Tips.h"
#include "ui/ScreenGeometry.h"

namespace kl24
{
namespace
{
constexpr auto presetPattern = "*.kl24preset";
constexpr auto modifiedMarker = " *";
// Clear space between the end of the title and the previous-preset button.
constexpr float titleGap = 6.0f;

// The callback receives only the chosen file; a dismissed dialog yields an empty File from
// getResult.
void launchAsynchronously (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> done)
{
    chooser.launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& finished) { done (finished.getResult()); });
}
} // namespace

PresetPage::PresetPage (KL24Processor& owner, juce::Component& parent, EditorHooks editorHooks)
    : launchChooser (launchAsynchronously), processor (owner), hooks (std::move (editorHooks)), text (hooks.utilityFont)
{
    list.itemFont = hooks.font (13.5125f);
    list.headerFont = hooks.font (10.35f);
    list.onChoose = [this] (int index, bool open) { chooseFromList (index, open); };
    parent.addChildComponent (list);

    // Each step button's tooltip is looked up by its component name, so the names in the header
    // double as tip keys.
    for (auto* button : { &previousPreset, &nextPreset })
    {
        button->setWantsKeyboardFocus (true);
        button->setTooltip (tips::lookup (button->getName()));
        parent.addChildComponent (*button);
    }
    previousPreset.onClick = [this] { stepPreset (-1); };
    nextPreset.onClick = [this] { stepPreset (1); };

    layout();
    refreshPresets();
}

PresetPage::~PresetPage()
{
    // Cleared first so that nothing the list does while it is being detached can call back into
    // this page.
    list.onChoose = nullptr;
    // Detached so the parent keeps no pointer to these members once they are destroyed.
    for (auto* component : std::initializer_list<juce::Component*> { &list, &previousPreset, &nextPreset })
        if (auto* parent = component->getParentComponent())
            parent->removeChildComponent (component);
}

void PresetPage::refreshPresets()
{
    presets = processor.presetCatalogue();

    std::vector<screen::PresetList::Folder> folders;
    for (int i = 0; i < presets.size(); ++i)
    {
        const auto& entry = presets.getReference (i);
        // A heading row starts the list and appears again whenever isFactory flips between
        // neighbouring entries, e.g. (factory, Bass), (factory, Bass), (user, Bass) gives FACTORY,
        // Bass [0, 1], USER, Bass [2].
        if (i == 0 || entry.isFactory != presets.getReference (i - 1).isFactory)
            folders.push_back ({ entry.isFactory ? "FACTORY" : "USER", true, {} });
        // A category row follows every heading and each change of category, so a category that
        // reappears after a different one gets a second row.
        if (folders.back().isHeader || folders.back().name != entry.category)
            folders.push_back ({ entry.category, false, {} });
        // The catalogue position i is stored so a chosen row maps back into presets.
        folders.back().presets.push_back ({ entry.name, i });
    }

    const bool factory = processor.presetIsFactory();
    const auto category = processor.presetCategory();
    const auto name = processor.presetName();
    int current = -1;
    // Searching from the end means the last of several matching entries is marked; -1 when none
    // matches.
    for (int i = presets.size(); --i >= 0;)
    {
        const auto& entry = presets.getReference (i);
        if (entry.isFactory == factory && entry.category == category && entry.name == name)
        {
            current = i;
            break;
        }
    }

    list.setFolders (std::move (folders), current);
}

void PresetPage::showPresetLoaded (int clampedCount)
{
    refreshPresets();
    // "(LIMITED)" is added whenever at least one stored value was clamped.
    hooks.message ("PRESET   ", processor.presetName(), clampedCount > 0 ? "   (LIMITED)" : "");
}

juce::String PresetPage::presetTitle() const
{
    auto name = processor.presetName();
    if (name.isEmpty())
        name = "Custom";
    return processor.presetModified() ? name + modifiedMarker : name;
}

juce::Rectangle<float> PresetPage::titleArea() const
{
    const auto data = screen::data.toFloat();
    // The title ends titleGap before the previous-preset button or at the title width, whichever
    // comes first; e.g. with the data area at x 10 and the button at x 200, it ends at 194 unless
    // the title width is smaller.
    const float end = juce::jmin ((float) previousPreset.getX() - titleGap, data.getX() + screen::ScreenText::titleWidth());
    // Floored at zero so a cramped layout gives an empty box rather than a negative width.
    return { data.getX(), data.getY(), juce::jmax (0.0f, end - data.getX()), 14.0f };
}

juce::String PresetPage::titleText() const
{
    auto name = processor.presetName();
    if (name.isEmpty())
        name = "Custom";
    // The marker is passed apart from the name so fitName shortens only the name and the marker
    // stays.
    return screen::fitName (text.titleFont(), "PRESETS  /  ", name, processor.presetModified() ? modifiedMarker : "",
                            titleArea().getWidth());
}

void PresetPage::loadPreset (const juce::File& file)
{
    juce::String error;
    int clamped = 0;
    // On failure the processor's reason is shown and neither the list nor the page changes.
    if (! processor.loadPreset (file, error, &clamped))
    {
        hooks.message (error);
        return;
    }
    showPresetLoaded (clamped);
    hooks.shield();
    hooks.page (openedPage);
}

void PresetPage::chooseFromList (int index, bool open)
{
    if (index < 0)
    {
        choosePreset (false);
        return;
    }
    // An index past the end of the copy is ignored.
    if (index >= presets.size())
        return;

    juce::String error;
    int clamped = 0;
    // A copy: a successful load rebuilds the catalogue that the entry lives in.
    const auto entry = presets.getReference (index);
    if (! processor.loadPreset (entry, error, &clamped))
    {
        hooks.message (error);
        return;
    }
    showPresetLoaded (clamped);
    // A single click only loads; opening (the double-click) also leaves for openedPage.
    if (open)
    {
        hooks.shield();
        hooks.page (openedPage);
    }
}

void PresetPage::choosePreset (bool saving)
{
    // Only one dialog at a time; a second request while one is open does nothing.
    if (presetChooser != nullptr)
        return;

    // The dialog starts at Custom.kl24preset in the user preset folder and uses the platform's
    // native dialog.
    presetChooser = std::make_unique<juce::FileChooser> (saving ? "Save KL-24 preset" : "Load KL-24 preset",
                                                         KL24Processor::userPresetFolder().getChildFile ("Custom.kl24preset"),
                                                         presetPattern, true);

    const int flags = (saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode)
                      | juce::FileBrowserComponent::canSelectFiles;

    // The weak reference drops the answer if the page is gone; the slot is reset before the result
    // is checked, so a dismissed dialog also frees it.
    launchChooser (*presetChooser, flags, [page = juce::WeakReference<PresetPage> (this), saving] (const juce::File& result)
    {
        if (page == nullptr)
            return;
        page->presetChooser.reset();
        if (result == juce::File())
            return;
        page->finishPresetChoice (result, saving);
    });
}

void PresetPage::finishPresetChoice (const juce::File& file, bool saving)
{
    if (! saving)
    {
        loadPreset (file);
        return;
    }

    juce::String error;
    if (! processor.savePreset (file, error))
    {
        hooks.message (error);
        return;
    }
    // Refreshed so the saved preset shows up in the list and is marked as current.
    refreshPresets();
    hooks.message ("SAVED   ", processor.presetName(), {});
}

void PresetPage::stepPreset (int direction)
{
    juce::String error;
    // A negative result means the step failed; no clamped count is reported for steps, so 0 is
    // passed.
    if (processor.stepPreset (direction, error) < 0)
        hooks.message (error);
    else
        showPresetLoaded (0);
}

void PresetPage::setShown (bool shown)
{
    for (auto* component : std::initializer_list<juce::Component*> { &list, &previousPreset, &nextPreset })
        component->setVisible (shown);
}

void PresetPage::layout()
{
    const auto& data = screen::data;
    // The list starts 20 px below the top of the data area, under the 14 px title row.
    list.setBounds (data.getX(), data.getY() + 20, juce::jmax (0, data.getWidth() - 2), juce::jmax (0, data.getHeight() - 20));
    // Both 16 px buttons share the title row, 58 and 40 px from the right edge, leaving a 2 px gap
    // between them.
    previousPreset.setBounds (data.getRight() - 58, data.getY(), 16, 14);
    nextPreset.setBounds (data.getRight() - 40, data.getY(), 16, 14);
}

juce::Rectangle<int> PresetPage::changedTitleArea()
{
    const auto title = titleText();
    // Comparing with the last returned text means only a change asks for a repaint; since
    // shownTitle starts empty, the first call always returns the area.
    if (title == shownTitle)
        return {};
    shownTitle = title;
    // The float box is rounded out to whole pixels and given a 2 px margin.
    return titleArea().getSmallestIntegerContainer().expanded (2);
}

void PresetPage::paintPageText (juce::Graphics& g) const
{
    text.title (g, titleText(), titleArea().getWidth());
}
} // namespace kl24
