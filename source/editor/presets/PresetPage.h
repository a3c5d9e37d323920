#pragma once

#include "editor/EditorHooks.h"
#include "editor/presets/PresetList.h"
#include "editor/screen/ScreenText.h"
#include "editor/screen/StepButton.h"
#include "PluginProcessor.h"

#include <functional>
#include <memory>

namespace kl24
{
/** The presets page of the screen: the two-column preset list, the previous and next preset
    buttons, loading from the list or from a file chosen in a dialog, the confirmations in the
    readout line and the page's title. Message thread only. */
class PresetPage
{
public:
    /** The screen page that shows the list. */
    static constexpr int pageIndex = 4;

    /** The page a double-clicked preset opens (DYNAMICS). */
    static constexpr int openedPage = 1;

    /** Adds the list and the step buttons to the parent as hidden children and fills the list. */
    PresetPage (KL24Processor& processor, juce::Component& parent, EditorHooks hooks);
    ~PresetPage();

    screen::PresetList list;
    screen::StepButton previousPreset { "Previous preset", false };
    screen::StepButton nextPreset { "Next preset", true };

    /** The catalogue the list was last built from; the list's indices point into it. */
    const juce::Array<KL24Processor::PresetInfo>& catalogue() const noexcept { return presets; }

    /** Rebuilds the catalogue copy and the list, marking and showing the current preset. */
    void refreshPresets();

    /** Refreshes and confirms a load, noting when stored values had to be limited to their ranges. */
    void showPresetLoaded (int clampedCount);

    /** The current preset's name, or "Custom", with " *" once the sound moved away from it. */
    juce::String presetTitle() const;

    /** Loads a preset file and leaves for the DYNAMICS page; a failure shows the reason and changes nothing. */
    void loadPreset (const juce::File& file);

    /** Loads a catalogue entry picked in the list; -1 asks for a file instead. */
    void chooseFromList (int index, bool open);

    /** Opens the dialog for a preset file to load (or, when saving, to write); ignored while one is open. */
    void choosePreset (bool saving);

    /** Loads the chosen file, or when saving writes the current sound over it. */
    void finishPresetChoice (const juce::File& file, bool saving);

    /** Loads the previous (direction < 1) or next catalogue entry. */
    void stepPreset (int direction);

    /** Whether a file dialog is open. */
    bool isChoosing() const noexcept { return presetChooser != nullptr; }

    /** Shows the file dialog and reports its single result (an empty file when dismissed).
        The default launches the dialog asynchronously; tests answer it themselves. */
    std::function<void (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> done)> launchChooser;

    /** Shows or hides the page's widgets. */
    void setShown (bool shown);

    /** Places the page's widgets in the parent's logical coordinates. */
    void layout();

    /** The title's box: it ends a little before the step buttons. */
    juce::Rectangle<float> titleArea() const;

    /** "PRESETS  /  " and the title, the name shortened to fit the title's box; the modified
        marker always stays. */
    juce::String titleText() const;

    /** The title's box, in whole pixels, when its text changed since the last call (the caller
        repaints it); empty otherwise. */
    juce::Rectangle<int> changedTitleArea();

    /** Draws the page's title over the screen. */
    void paintPageText (juce::Graphics& g) const;

private:
    KL24Processor& processor;
    EditorHooks hooks;
    screen::ScreenText text;
    juce::Array<KL24Processor::PresetInfo> presets;
    juce::String shownTitle;
    std::unique_ptr<juce::FileChooser> presetChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetPage)
    JUCE_DECLARE_NON_COPYABLE (PresetPage)
};
} // namespace kl24
