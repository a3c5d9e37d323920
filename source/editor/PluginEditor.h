#pragma once

#include "editor/CachedText.h"
#include "editor/character/ColourView.h"
#include "editor/DisplayClock.h"
#include "editor/dynamics/DynamicsView.h"
#include "editor/HiddenWindowWatch.h"
#include "editor/HoverTooltips.h"
#include "editor/MeterDisplays.h"
#include "editor/PageModel.h"
#include "editor/presets/PresetPage.h"
#include "editor/ReadoutLine.h"
#include "editor/save/SaveForm.h"
#include "editor/screen/ABButton.h"
#include "editor/screen/ArrowButton.h"
#include "editor/screen/ClickShield.h"
#include "editor/screen/IconButton.h"
#include "editor/screen/LockButton.h"
#include "editor/screen/NavMark.h"
#include "editor/screen/ScreenChoice.h"
#include "editor/screen/ScreenLink.h"
#include "editor/screen/ScreenSetting.h"
#include "editor/screen/ScreenToggle.h"
#include "editor/StaticPanel.h"
#include "editor/ValueEntry.h"
#include "editor/WindowScale.h"
#include "PluginProcessor.h"
#include "render/BodyCache.h"
#include "ui/InputTrimControl.h"
#include "ui/PowerButton.h"
#include "ui/RackLookAndFeel.h"
#include "ui/RackSlider.h"
#include "ui/ThumbSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The plug-in window: a rack panel of 1160 x 329 logical pixels, scaled as a whole, with fourteen
    knobs, the input trim, two thumb switches, the power button, two peak meters and the LCD screen. */
class KL24Editor : public juce::AudioProcessorEditor,
                   public juce::TooltipClient
{
    // First, so that the controls below are destroyed before the look-and-feel they are drawn with.
    KL24Processor& processorRef;
    RackLookAndFeel lookAndFeel;
    kl24::StaticPanel panel;
    kl24::PageModel pages;

public:
    /** The meters and the METER, SIDECHAIN and about pages' drawing. */
    kl24::MeterDisplays meters { processorRef, *this, [this] { return pages.page(); } };

    /** Calls one function on a double-click of the component it listens to. */
    class DoubleClick : public juce::MouseListener
    {
    public:
        std::function<void()> callback;
        void mouseDoubleClick (const juce::MouseEvent&) override
        {
            if (callback)
                callback();
        }
    };

    explicit KL24Editor (KL24Processor&);
    ~KL24Editor() override;

    // Pages.
    /** Shows page p (clamped to 0..6) with its widgets; a main page is stored in the processor. */
    void setPage (int p);
    /** Moves between the main pages (wrapping), or from pages 4 to 6 back to the last main page. */
    void stepPage (int delta);
    /** Shows page p, or returns to the last main page when p is already shown. */
    void togglePage (int p);
    /** Shows page p unless the screen lock is on. */
    void followPage (int p);
    /** The page shown. */
    int currentPage() const noexcept { return pages.page(); }
    /** The last main page shown. */
    int returnPage() const noexcept { return pages.returnPage(); }
    /** Whether the screen lock is on. */
    bool isScreenLocked() const { return screenLock.getToggleState(); }

    /** Shows `component` exactly on `page` (and, with a condition, only while it holds). */
    void showOnPage (juce::Component& component, int page, std::function<bool()> condition = {});

    // Readout and entry.
    /** A message on the readout line; it stays until the next gesture. */
    void showMessage (const juce::String& text);
    /** The value line of knob i. */
    void showValue (size_t knob);
    /** The value line of knob i, then its page unless the screen is locked. */
    void knobGesture (size_t knob);
    /** Opens the typed entry for the knob or trim the readout shows; other lines do nothing. */
    void openReadoutEntry();
    /** Names the entry's target with "   INVALID ENTRY" for 1.2 s. */
    void flashInvalidEntry();
    /** What the readout line shows (0..18). */
    size_t readoutKind() const noexcept { return readout.kind(); }
    /** The readout's text. */
    juce::String readoutText() const { return valueReadout.getText(); }

    // Scale.
    /** The host's scale factor; zero, negative, non-finite or absurd factors count as 1. */
    void setScaleFactor (float newScale) override;
    /** Shows the window size and scales the window by host part times window size. */
    void applyScale();
    /** Draws the window at the chosen size, or at the largest smaller one that fits the screen's
        work area (saying so on the readout) unless the size was chosen in this window. */
    void fitToScreen();
    /** Sets, stores and remembers a window size and shows it on the readout. */
    void chooseWindowSize (float size);
    /** The window size menu, under the WINDOW SIZE setting on the about page, else at the mouse. */
    void showWindowSizeMenu();
    /** What the window size menu does with its result: an item chooses its size, 0 nothing. */
    void windowSizeMenuChosen (int result);
    /** The host part and the window size of the scale. */
    const kl24::WindowScale& scale() const noexcept { return scaling; }

    // VU reference.
    /** Applies a VU reference (validated) and shows it on the VU REF setting. */
    void chooseVuReference (float reference);
    /** The VU reference menu under its setting. */
    void showVuReferenceMenu();

    // A/B.
    /** The A/B copy menu's result: item 1 copies the live slot to the other. */
    void abCopyMenuChosen (int result, int fromSlot);

    // Presets and the save form (the presets page and the save form do the work).
    /** Rebuilds the preset catalogue copy and the preset list. */
    void refreshPresets();
    /** Refreshes and confirms a load on the readout, with "   (LIMITED)" when values were clamped. */
    void showPresetLoaded (int clampedCount);
    /** The current preset's name, or "Custom", with " *" when the sound has moved away from it. */
    juce::String presetTitle() const;
    /** Loads a preset file and shows the DYNAMICS page; a failure shows the reason. */
    void loadPreset (const juce::File& file);
    /** Opens the preset file dialog (ignored while one is open). */
    void choosePreset (bool saving);
    /** Loads a chosen file, or when saving writes the current sound over it. */
    void finishPresetChoice (const juce::File& file, bool saving);
    /** Fills the save form from the current preset and shows it. */
    void openSaveForm();
    /** Selects an existing folder of the save form; empty text is the user preset folder itself. */
    void setSaveFolder (const juce::String& folder);
    /** Recomputes the save form's target and its SAVE action. */
    void updateSaveForm();
    /** The save form's folder menu. */
    void showFolderMenu();
    /** The file SAVE would write, or an empty file. */
    juce::File saveTarget() const;
    /** SAVE: true when a file was written. */
    bool commitSave();
    /** The save icon: back from the save page, the form for a factory or unsaved preset, else the save menu. */
    void saveIconClicked();
    /** Whether the save icon offers its menu: off the save page, for a user preset whose file exists. */
    bool saveIconOffersMenu() const;
    /** The save icon's menu: "Save over" the current preset file, or "Save As...". */
    juce::PopupMenu saveMenu() const;
    /** The save menu's completion for a preset file; it does nothing once the editor is gone. */
    std::function<void (int)> saveMenuCompletion (const juce::File& file);
    /** What the save menu does with its result: 1 writes over the file, 2 opens the form, 0 nothing. */
    void saveMenuChosen (int result, const juce::File& file);
    /** The presets page (list and step buttons). */
    kl24::PresetPage& presetPage() noexcept { return *presets; }
    /** The save form, built when first needed: its text fields make the framework poll the pointer
        while they exist, so the form lives only while the save page is shown. */
    kl24::SaveForm& saveForm();
    /** Whether the save form exists now. */
    bool hasSaveForm() const noexcept { return saveFormPage != nullptr; }

    // Painting.
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    /** What never changes: steel, seams, logo, knob beds, rules, brand, legends, the LCD behind the screen. */
    void paintStatic (juce::Graphics&);
    /** The current page's content on the screen. */
    void paintScreenContent (juce::Graphics&);
    /** The cached static panel image and the pixel scale it was drawn at. */
    const kl24::StaticPanel& staticPanel() const noexcept { return panel; }

    void resized() override;
    void childrenChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void mouseDown (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

    /** One pass of the display timer: the needle every call, everything else every second call. */
    void timerCallback();

    /** The areas the last timer pass asked to repaint (for review tools and benchmarks). */
    const juce::RectangleList<int>& lastTickRepaints() const noexcept { return tickRepaints; }
    /** Whether the display tick rests, the picture having been still. */
    bool displayResting() const noexcept { return displayClock.isResting(); }
    /** Whether the editor rests entirely, its window being hidden: no display tick, no knob bodies
        made for it in the background. */
    bool restingHidden() const noexcept { return displayClock.isPaused(); }
    /** Whether the display tick follows the window's frame clock now. */
    bool displayOnFrameClock() const noexcept { return displayClock.onFrameClock(); }

    // The components, reachable for the processor's tests and review tools.
    std::array<kl24::RackSlider, 14> knobs;
    std::array<juce::Label, 14> knobLabels;
    juce::Label valueReadout { "Modifier value" };
    kl24::ValueEntry valueEntry;
    std::unique_ptr<kl24::InputTrimControl> inputTrim;
    kl24::ThumbSwitch adaptiveSwitch { "Adaptive recovery", "ON", "OFF", true };
    kl24::ThumbSwitch sidechainSwitch { "Sidechain source", "INT", "EXT", false };
    tamsel::bar::PowerButton powerButton { "On" };
    kl24::screen::ArrowButton previousPage { "Previous page", false };
    kl24::screen::ArrowButton nextPage { "Next page", true };
    std::array<std::unique_ptr<kl24::screen::NavMark>, 4> pageMarks;
    kl24::screen::IconButton undoButton, redoButton, saveButton, presetsButton, aboutButton;
    kl24::screen::ABButton abButton;
    kl24::screen::LockButton screenLock { "Screen lock" };
    kl24::screen::ClickShield clickShield;
    kl24::screen::ScreenToggle safetyClip { "Safety clip", "SAFETY CLIP" };
    kl24::screen::ScreenChoice vuReferenceChoice { "VU reference", "VU REF" };
    kl24::screen::ScreenSetting stereoLink { "Stereo link", "LINK", 100.0 };
    kl24::screen::ScreenToggle smoothPeak { "Smooth peak", "SMOOTH PEAK" };
    kl24::screen::ScreenToggle sidechainListen { "Sidechain listen", "LISTEN" };
    kl24::screen::ScreenChoice sidechainSlope { "SC HPF slope", "HPF" };
    kl24::screen::ScreenToggle driveComp { "Drive comp", "DRIVE COMP" };
    kl24::screen::ScreenChoice windowSizeChoice { "Window size", "WINDOW SIZE" };
    std::array<std::unique_ptr<kl24::screen::ScreenLink>, 3> helpLinks;
    DynamicsView dynamicsView { processorRef };
    ColourView colourView { processorRef };
    /** Listens to the readout: a double-click opens the entry of what it shows. */
    DoubleClick readoutDoubleClick;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    struct PageWidget
    {
        juce::Component* component;
        int page;
        std::function<bool()> condition;
    };

    void buildKnobs();
    void buildPanelControls();
    void buildFooter();
    void buildScreenWidgets();
    void wireKnob (size_t knob);
    void wireEntry();
    void openEntry();
    void commitEntry (const juce::String& text);
    double entryTargetValue() const;
    juce::Slider& entryTarget();
    void showLive (size_t kind);
    juce::String liveText (size_t kind) const;
    void rewriteReadout();
    std::unique_ptr<juce::ParameterAttachment> attachParameter (const juce::String& id, std::function<void (float)> onChange);
    double contourValue() const { return knobs[8].getValue(); }
    int storedPage() const;

    kl24::ReadoutLine readout { valueReadout };
    kl24::WindowScale scaling;
    bool sizeChosenHere = false;
    kl24::HoverTooltips tooltips { *this, 700 };
    juce::SharedResourcePointer<kl24::knob::BodyCache> knobBodies;
    // Held while the window shows: the knob bodies' background thread works for shown editors only.
    std::optional<kl24::knob::BodyCache::Viewer> knobBodiesShown { std::in_place, *knobBodies };
    std::uint32_t seenBodyGeneration = 0;

    std::array<std::unique_ptr<SliderAttachment>, 14> knobAttachments;
    std::array<bool, 14> knobDragging {};
    bool trimDragging = false;
    bool linkPressed = false;
    std::unique_ptr<juce::ParameterAttachment> sidechainAttachment, adaptiveAttachment, powerAttachment, slopeAttachment;
    std::unique_ptr<juce::ParameterAttachment> safetyClipAttachment, smoothPeakAttachment, driveCompAttachment;
    std::unique_ptr<SliderAttachment> linkAttachment;
    std::vector<PageWidget> pageWidgets;
    juce::RectangleList<int> tickRepaints;
    kl24::CachedText entryText, liveLineText;

    void buildPresetPages();
    void dropSaveFormOffItsPage();
    kl24::EditorHooks presetHooks;
    std::unique_ptr<kl24::PresetPage> presets;
    std::unique_ptr<kl24::SaveForm> saveFormPage;

    void restWhileHidden (bool hidden);

    bool halfRateFlag = false;
    double lastFrameMs = 0.0;
    float lastFrameSeconds = 1.0f / 30.0f;

    // Near the end, so that it stops before anything its ticks touch is destroyed.
    kl24::DisplayClock displayClock { *this, [this]
                                      {
                                          timerCallback();
                                          return ! tickRepaints.isEmpty();
                                      } };
    // After the clock, so that it is gone before the clock it pauses.
    kl24::HiddenWindowWatch hiddenWindow { *this, [this] (bool hidden) { restWhileHidden (hidden); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KL24Editor)
};
