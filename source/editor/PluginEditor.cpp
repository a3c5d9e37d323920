/*
 * Builds the compressor's editor: knobs bound to parameters, panel switches, screen pages, footer
 * icons, help links and a value readout, all at fixed logical coordinates, with the whole window
 * scaled. A PageModel drives the pages; setPage updates the marks and icons and the visibility of
 * every widget registered with showOnPage. Keyboard focus stays with the host unless a text field
 * takes it. The scale is worked out from the stored window size, the host's scale and the display;
 * fitToScreen shrinks it to fit until a size is chosen in this editor.
 */
#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/HelpAddress.h"
#include "editor/PanelLayout.h"
#include "editor/screen/Ink.h"
#include "editor/screen/ScreenFont.h"
#include "editor/Tips.h"
#include "Parameters.h"
#include "ui/LegendFont.h"
#include "ui/PanelArt.h"
#include "ui/PopupClick.h"
#include "ui/RackMenu.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenInk.h"
#include "ValueText.h"

#include <cmath>
#include <limits>

namespace
{
// Base of the help links' web addresses; "/plugins/kl-24" and each link's suffix are appended.
constexpr const char* makerSite = "https://tolvane.audio";
// Clear space between the end of the readout line and the A/B button.
constexpr int readoutGap = 8;

juce::Path undoIcon()
{
    return kl24::panel::svgPath (BinaryData::undo_icon_svg, (size_t) BinaryData::undo_icon_svgSize);
}

juce::Path mirrored (juce::Path p)
{
    // Scaling x by -1 flips the path left to right about x = 0; this is how the redo icon is made
    // from the undo icon.
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
    return p;
}

// Keyboard focus inside the editor only on request (typing in a field, Tab): with no default
// component, a click or the host bringing the window to the front leaves the keys to the host.
class FocusOnRequest : public juce::KeyboardFocusTraverser
{
public:
    // Without a default component, nothing inside the editor takes focus when the window is
    // activated.
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};

// A click on anything but a text field leaves the keyboard where it is (with the host).
void leaveKeysOnClick (juce::Component& component)
{
    // Recurses through the whole subtree; only text editors keep the default of taking focus on a
    // click.
    if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
        component.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : component.getChildren())
        leaveKeysOnClick (*child);
}

// A ring around a dotted letter i.
juce::Path informationGlyph()
{
    juce::Path p;
    // Even-odd filling makes the inner ellipse cut a hole in the outer one, and fills the dot and
    // the stem again inside that hole.
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0.0f, 0.0f, 12.0f, 12.0f);
    p.addEllipse (1.3f, 1.3f, 9.4f, 9.4f);
    p.addEllipse (5.2f, 2.7f, 1.6f, 1.6f);
    p.addRoundedRectangle (5.25f, 5.2f, 1.5f, 4.3f, 0.6f);
    return p;
}
} // namespace

KL24Editor::KL24Editor (KL24Processor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      undoButton ("Undo", undoIcon(), true),
      redoButton ("Redo", mirrored (undoIcon()), true),
      saveButton ("Save", kl24::panel::svgPath (BinaryData::save_icon_svg, (size_t) BinaryData::save_icon_svgSize), true),
      presetsButton ("Presets", kl24::panel::presetsGlyph(), true),
      aboutButton ("About", informationGlyph(), true)
{
    // The body cache is held by the processor and made on the first editor, so later editors share
    // it.
    if (processorRef.knobBodyCache == nullptr)
        processorRef.knobBodyCache = std::make_shared<juce::SharedResourcePointer<kl24::knob::BodyCache>>();
    seenBodyGeneration = knobBodies->generation.load();
    setLookAndFeel (&lookAndFeel);
    // Cleared in the destructor before the look-and-feel is detached.
    lookAndFeel.tooltipHost = this;
    // The panel covers every pixel, so a host's window behind it never needs painting.
    setOpaque (true);
    // Keys belong to the host except while something here is typed into.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // Applies to the editor itself; leaveKeysOnClick applies the same rule to each child.
    setMouseClickGrabsKeyboardFocus (false);
    meters.setFontSource ([this] (float height) { return lookAndFeel.utilityFont (height); });
    meters.showMessage = [this] (const juce::String& text) { showMessage (text); };
    meters.vuReferenceChoice = &vuReferenceChoice;
    // This callback captures this, so the destructor clears it before the editor goes.
    processorRef.showRefusedPreset = [this] (const juce::String& text) { showMessage (text); };

    buildKnobs();

    addAndMakeVisible (valueReadout);
    valueReadout.setFont (kl24::screen::utilityFont (12.5f));
    // A clear gap before the A/B button, and lines squeezed no narrower than 90 %: a longer one is
    // cut with an ellipsis (messages that name a preset shorten the name instead).
    valueReadout.setBorderSize ({ 0, 0, 0, readoutGap });
    // Squeezing stops at 90 % width; beyond that the label cuts the line with an ellipsis.
    valueReadout.setMinimumHorizontalScale (0.9f);
    valueReadout.setJustificationType (juce::Justification::centredLeft);
    valueReadout.setColour (juce::Label::textColourId, kl24::screen::ink);
    valueReadout.setTooltip (kl24::tips::lookup ("Value readout"));
    valueEntry.setTooltip (kl24::tips::lookup ("Value readout"));
    addChildComponent (valueEntry);
    wireEntry();

    buildPanelControls();
    buildFooter();

    // Catches clicks on itself but not on children; it starts hidden.
    clickShield.setInterceptsMouseClicks (true, false);
    addChildComponent (clickShield);
    buildPresetPages();

    for (size_t j = 0; j < pageMarks.size(); ++j)
    {
        static constexpr const char* names[] { "METER", "DYNAMICS", "SIDECHAIN", "CHARACTER" };
        pageMarks[j] = std::make_unique<kl24::screen::NavMark> (names[j]);
        // Each mark jumps straight to its main page, 0 to 3.
        pageMarks[j]->onClick = [this, j] { setPage ((int) j); };
        addAndMakeVisible (*pageMarks[j]);
    }

    buildScreenWidgets();

    dynamicsView.font = lookAndFeel.utilityFont (12.5f);
    // Turning a value in the dynamics view shows it and brings up DYNAMICS, unless the screen is
    // locked.
    dynamicsView.onAdjust = [this] (size_t knob)
    {
        showValue (knob);
        followPage (kl24::PageModel::dynamics);
    };
    colourView.setFont (lookAndFeel.utilityFont (12.5f));
    addChildComponent (dynamicsView);
    addChildComponent (colourView);
    showOnPage (dynamicsView, kl24::PageModel::dynamics);
    showOnPage (colourView, kl24::PageModel::character);

    showValue (0);
    static constexpr const char* linkNames[][3] { { "Manual", "MANUAL", "/manual" },
                                                  { "Notices", "NOTICES", "/notices" },
                                                  { "Support", "SUPPORT", "/support" } };
    for (size_t i = 0; i < helpLinks.size(); ++i)
    {
        const juce::URL web (juce::String (makerSite) + "/plugins/kl-24" + linkNames[i][2]);
        // Each link gets a local file URL or its web address, decided once here.
        const auto address = kl24::help::addressFor (linkNames[i][0], web);
        if (i == 0)
            meters.manualShown = kl24::help::manualShown (kl24::help::ownDocumentation(), web);
        helpLinks[i] = std::make_unique<kl24::screen::ScreenLink> (linkNames[i][0], linkNames[i][1], address);
        helpLinks[i]->font = kl24::screen::utilityFont (9.5f);
        helpLinks[i]->setTooltip (kl24::tips::lookup (linkNames[i][0]));
        addChildComponent (*helpLinks[i]);
        showOnPage (*helpLinks[i], kl24::PageModel::about);
    }
    readoutDoubleClick.callback = [this] { openReadoutEntry(); };
    valueReadout.addMouseListener (&readoutDoubleClick, false);

    // setSize after setPage, so the first resized sees the pages in place.
    setPage (storedPage());
    setSize (kl24::layout::editorWidth, kl24::layout::editorHeight);
    // Children lying wholly inside the screen area are passed to leaveToScreen.
    for (auto* child : getChildren())
        if (kl24::screen::area.contains (child->getBounds()))
            kl24::panel::leaveToScreen (*child);
    kl24::panel::coverOnScreen (valueEntry);
    scaling.windowScale = processorRef.editorScale();
    fitToScreen();
    // One timer step at once, so the first paint shows current meter values.
    timerCallback();
}

KL24Editor::~KL24Editor()
{
    processorRef.showRefusedPreset = nullptr;
    dynamicsView.finishGesture();
    // Listening to the sidechain stops when the editor closes.
    processorRef.sidechainListen.store (false);
    valueReadout.removeMouseListener (&readoutDoubleClick);
    lookAndFeel.tooltipHost = nullptr;
    setLookAndFeel (nullptr);
}

void KL24Editor::buildKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = kl24::controls[i];
        auto& knob = knobs[i];
        knob.setName (spec.name);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.getProperties().set ("klPrimary", kl24::layout::isPrimary (i));
        if (i == kl24::layout::outputKnob)
            knob.getProperties().set ("klGainKnob", true);
        knob.setTooltip (kl24::tips::lookup (spec.name));
        knobAttachments[i] = std::make_unique<SliderAttachment> (processorRef.parameters, spec.id, knob);
        // Alt-double-click returns the knob to the default value of its spec.
        knob.setDoubleClickReturnValue (true, spec.defaultValue, juce::ModifierKeys::altModifier);
        knob.setColour (juce::Slider::textBoxTextColourId, kl24::StaticPanel::panelInk);
        knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        // The lambdas refer to the entry in kl24::controls itself, not to a copy.
        knob.textFromValueFunction = [&spec] (double v) { return kl24::formatValue (spec, v); };
        knob.valueFromTextFunction = [&spec] (const juce::String& text)
        {
            double value = 0.0;
            // Text that does not parse gives NaN instead of a value.
            return kl24::parseEnteredValue (spec, text, value) ? value : std::numeric_limits<double>::quiet_NaN();
        };
        // Shift switches dragging to velocity mode, with sensitivity 0.15 and threshold 1.
        knob.setVelocityModeParameters (0.15, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
        wireKnob (i);
        addAndMakeVisible (knob);

        auto& label = knobLabels[i];
        label.setText (juce::String (spec.name).toUpperCase(), juce::dontSendNotification);
        label.setFont (kl24::panel::legendFont (11.0f));
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, kl24::StaticPanel::panelInk);
        label.setBorderSize ({});
        // Clicks on a legend reach the panel (its right-click menu).
        label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }
}

void KL24Editor::setPage (int p)
{
    // The page is clamped, and a main page becomes the page to return to.
    const int page = pages.show (p);
    if (page == kl24::PageModel::save)
        saveForm();
    if (kl24::PageModel::isMain (page))
        processorRef.editorPage.exchange (page);

    for (size_t j = 0; j < pageMarks.size(); ++j)
    {
        pageMarks[j]->active = page == (int) j;
        pageMarks[j]->repaint();
    }
    presetsButton.active = page == kl24::PageModel::presets;
    aboutButton.active = page == kl24::PageModel::about;
    saveButton.active = page == kl24::PageModel::save;
    for (auto* icon : { &presetsButton, &aboutButton, &saveButton })
        icon->repaint();

    for (const auto& widget : pageWidgets)
        widget.component->setVisible (widget.page == page && (! widget.condition || widget.condition()));
    if (page == kl24::PageModel::character)
        driveComp.toFront (false);
    // The lock is brought to the front on every page, after the CHARACTER page has raised
    // driveComp.
    screenLock.toFront (false);

    if (page == kl24::PageModel::presets)
        refreshPresets();
    // Only the screen area is repainted; the rest of the panel does not depend on the page.
    repaint (kl24::screen::area);
}

int KL24Editor::storedPage() const
{
    // Only main pages are ever stored; anything else written there opens the nearest one.
    return juce::jlimit (0, kl24::PageModel::mainPageCount - 1, (int) processorRef.editorPage.load());
}

void KL24Editor::stepPage (int delta) { setPage (pages.stepTarget (delta)); }

void KL24Editor::togglePage (int p) { setPage (pages.toggleTarget (p)); }

void KL24Editor::followPage (int p)
{
    // While the screen is locked, knob gestures leave the page where it is.
    if (! isScreenLocked())
        setPage (p);
}

void KL24Editor::showOnPage (juce::Component& component, int page, std::function<bool()> condition)
{
    pageWidgets.push_back ({ &component, page, std::move (condition) });
    // A widget added while its page is shown becomes visible at once, if its condition allows.
    component.setVisible (page == pages.page() && (! pageWidgets.back().condition || pageWidgets.back().condition()));
}

void KL24Editor::childrenChanged()
{
    // Runs on every change of children, so the click-focus rule also reaches components added
    // later.
    for (auto* child : getChildren())
        leaveKeysOnClick (*child);
}

std::unique_ptr<juce::ComponentTraverser> KL24Editor::createKeyboardFocusTraverser() { return std::make_unique<FocusOnRequest>(); }

void KL24Editor::resized()
{
    panel.drop();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i].setBounds (kl24::layout::knobBounds (i));
        knobLabels[i].setBounds (kl24::layout::knobLabelBounds (i));
    }
    // The output knob's label reads OUTPUT whatever its spec name is.
    knobLabels[kl24::layout::outputKnob].setText ("OUTPUT", juce::dontSendNotification);

    inputTrim->setBounds (952, 215, 30, 101);
    sidechainSwitch.setBounds (811, 86, 58, 57);
    // Centred between inputTrim's left edge and x 856: (952 + 856) / 2 - 29 = 875.
    adaptiveSwitch.setBounds ((inputTrim->getX() + 856) / 2 - 29, 236, 58, 57);
    powerButton.setBounds (0, 0, 39, 27);
    // The 39 x 27 button is drawn 1.2 times larger and moved to x 1094.2, 2 px above the top of
    // the screen.
    powerButton.setTransform (juce::AffineTransform::scale (1.2f).translated (1094.2f, (float) kl24::screen::area.getY() - 2.0f));

    for (size_t j = 0; j < pageMarks.size(); ++j)
        pageMarks[j]->setBounds (541 + 18 * (int) j, 21, 18, 10);
    previousPage.setBounds (401, 96, 16, 24);
    nextPage.setBounds (739, 96, 16, 24);

    const auto data = kl24::screen::data;
    const auto footer = kl24::screen::footer;
    screenLock.setBounds (data.getRight() - 16, data.getY() - 2, 16, 16);
    clickShield.setBounds (kl24::screen::area);
    presets->layout();
    if (saveFormPage != nullptr)
        saveFormPage->layout();

    std::array<float, 3> linkWidths {};
    for (size_t i = 0; i < helpLinks.size(); ++i)
        linkWidths[i] = kl24::screen::textWidth (helpLinks[i]->font, helpLinks[i]->getLabel());
    const auto linkBounds = kl24::layout::helpLinkBounds (linkWidths);
    for (size_t i = 0; i < helpLinks.size(); ++i)
        helpLinks[i]->setBounds (linkBounds[i]);

    safetyClip.setBounds (data.getRight() - 136, data.getY(), 112, 14);
    // x is 5 % of the data width plus 8 from its left edge; y is 75 below the top of the data
    // area.
    vuReferenceChoice.setBounds (juce::roundToInt ((float) data.getX() + 0.05f * (float) data.getWidth() + 8.0f),
                                 data.getY() + 16 + 74 - 15, 96, 13);
    windowSizeChoice.setBounds (data.getRight() - 144, data.getY(), 120, 14);
    stereoLink.setBounds (data.getRight() - 114, data.getY(), 90, 14);
    smoothPeak.setBounds (data.getRight() - 232, data.getY(), 104, 14);
    driveComp.setBounds (data.getRight() - 124, data.getY(), 100, 14);
    sidechainListen.setBounds (data.getRight() - 90, data.getY() + 94, 90, 12);
    sidechainSlope.setBounds (data.getRight() - 110, data.getY() + 30, 110, 12);

    dynamicsView.setBounds (kl24::screen::data);
    colourView.setBounds (kl24::screen::data);
    valueReadout.setBounds (kl24::screen::value);
    valueEntry.setBounds (kl24::screen::value);

    const int iconTop = footer.getY();
    // Icons step 23 px leftwards from the footer's right edge; the A/B button ends 3 px before
    // undo (-141 + 26 = -115).
    aboutButton.setBounds (footer.getRight() - 20, iconTop, 20, 20);
    presetsButton.setBounds (footer.getRight() - 23 - 20, iconTop, 20, 20);
    saveButton.setBounds (footer.getRight() - 46 - 20, iconTop, 20, 20);
    redoButton.setBounds (footer.getRight() - 69 - 20, iconTop, 20, 20);
    undoButton.setBounds (footer.getRight() - 92 - 20, iconTop, 20, 20);
    abButton.setBounds (footer.getRight() - 141, iconTop, 26, 20);
}

//==============================================================================
void KL24Editor::setScaleFactor (float newScale)
{
    // The host's scale is validated before use, then the fit is worked out again.
    scaling.hostScale = kl24::WindowScale::validHostScale (newScale);
    fitToScreen();
}

void KL24Editor::fitToScreen()
{
    // Once a size has been chosen in this editor, it is used as it is, even where it does not fit.
    float shown = scaling.windowScale;
    if (! sizeChosenHere)
    {
        // Not yet on a window, the editor will open on the primary display.
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        // Before the editor is on a window, the primary display is used.
        const auto* display = getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
        if (display != nullptr)
            shown = kl24::WindowScale::largestFitting (scaling.windowScale, scaling.hostScale, display->userArea);
    }
    // Changes under 0.001 count as none, so float noise does not repeat the message.
    const bool changed = std::abs (shown - scaling.shownScale) > 0.001f;
    scaling.shownScale = shown;
    applyScale();
    // A message appears only when the shown scale changes and is smaller than the size asked for.
    if (changed && shown < scaling.windowScale - 0.001f)
        showMessage (kl24::WindowScale::doesNotFitMessage (shown, scaling.windowScale));
}

void KL24Editor::applyScale()
{
    windowSizeChoice.valueText = kl24::WindowScale::percentText (scaling.shownScale);
    windowSizeChoice.repaint();
    juce::AudioProcessorEditor::setScaleFactor (scaling.effective());
}

void KL24Editor::chooseWindowSize (float size)
{
    scaling.windowScale = KL24Processor::validWindowSize (size);
    scaling.shownScale = scaling.windowScale;
    // Asked for, so obeyed even where it does not fit.
    sizeChosenHere = true;
    // The value stored in the processor is validated a second time.
    processorRef.editorScaleValue.exchange (KL24Processor::validWindowSize (scaling.windowScale));
    KL24Processor::rememberWindowSize (scaling.windowScale);
    applyScale();
    showMessage (kl24::WindowScale::message (scaling.windowScale));
}

void KL24Editor::showWindowSizeMenu()
{
    const bool underChoice = windowSizeChoice.isShowing();
    juce::Component::SafePointer<KL24Editor> editor (this);
    kl24::ui::showMenu (kl24::WindowScale::menu (scaling.shownScale), underChoice ? static_cast<juce::Component&> (windowSizeChoice) : *this,
                        ! underChoice, [editor] (int result)
                        {
                            // The result arrives later and reaches the editor only if it still
                            // exists.
                            if (editor != nullptr)
                                editor->windowSizeMenuChosen (result);
                        });
}

void KL24Editor::windowSizeMenuChosen (int result)
{
    const float size = kl24::WindowScale::sizeForItem (result);
    // A non-positive size means the item chose no size.
    if (size > 0.0f)
        chooseWindowSize (size);
}

//==============================================================================
void KL24Editor::chooseVuReference (float reference) { meters.chooseVuReference (reference); }

void KL24Editor::showVuReferenceMenu() { meters.showVuReferenceMenu(); }

//==============================================================================
void KL24Editor::mouseDown (const juce::MouseEvent& e)
{
    // A popup click opens the size menu only on the editor's own background, not on a child.
    if (kl24::ui::isPopupClick (e.mods) && e.originalComponent == this)
        showWindowSizeMenu();
}

juce::String KL24Editor::getTooltip()
{
    // Tooltips come from the screen's map for the current page and the mouse position.
    return meters.screenTooltipAt (getMouseXYRelative(), pages.page());
}
