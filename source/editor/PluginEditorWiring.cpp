// What each control of the editor does: knobs, trim, switches, power, footer and screen widgets.
#include "editor/PluginEditor.h"

#include "Parameters.h"
#include "editor/PanelLayout.h"
#include "editor/Tips.h"
#include "editor/screen/ScreenFont.h"
#include "ui/LegendFont.h"
#include "ui/RackMenu.h"

#include <limits>

namespace
{
// Slot 0 reads "A" and any other slot reads "B"; callers pass 1 - slot to name the other slot.
juce::String slotLetter (int slot) { return slot == 0 ? "A" : "B"; }
} // namespace

// The attachment sends edits through the processor's undo manager, so every change it writes can
// be undone. sendInitialUpdate calls onChange once with the current value, so the control starts
// in step before any host change arrives. The caller must keep the returned attachment, because it
// stops listening once destroyed.
std::unique_ptr<juce::ParameterAttachment> KL24Editor::attachParameter (const juce::String& id, std::function<void (float)> onChange)
{
    auto* parameter = processorRef.parameters.getParameter (id);
    jassert (parameter != nullptr);
    auto attachment = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (onChange), &processorRef.undoManager);
    attachment->sendInitialUpdate();
    return attachment;
}

//==============================================================================
// Knobs and readout.
void KL24Editor::showMessage (const juce::String& text) { readout.showMessage (text); }

// The contour is passed along so that knobs 2 and 3 can also show their effective time.
void KL24Editor::showValue (size_t knob)
{
    readout.show (knob, kl24::ReadoutLine::knobLine (knob, knobs[knob].getValue(), contourValue()));
}

// Every deliberate touch of a knob shows its line and moves the screen to the page that knob
// follows.
void KL24Editor::knobGesture (size_t knob)
{
    showValue (knob);
    followPage (kl24::layout::followedPage (knob));
}

// During a drag the knob's dragging flag is set, so the hover exit keeps the line and value
// changes redraw it. Outside a drag, value changes from automation, undo or presets leave the
// readout alone.
void KL24Editor::wireKnob (size_t i)
{
    auto& knob = knobs[i];
    knob.onHover = [this, i] (bool entered)
    {
        if (entered)
        {
            readout.hoverEnter ((int) i);
            showValue (i);
        }
        else
        {
            readout.hoverExit ((int) i, knobDragging[i]);
        }
    };
    // forgetHover runs last, so a pointer that leaves the knob mid-drag does not bring back the
    // line saved on hover.
    knob.onDragStart = [this, i]
    {
        knobDragging[i] = true;
        knobGesture (i);
        readout.forgetHover();
    };
    knob.onValueChange = [this, i]
    {
        // The entry field follows this knob only while it targets this knob and nobody is typing
        // in it, so typed text is never overwritten.
        if (! valueEntry.isTrim && valueEntry.knob == i && ! valueEntry.isBeingEdited())
            valueEntry.setText (kl24::ValueEntry::valueText (knobs[i].getValue()), juce::dontSendNotification);
        if (knobDragging[i])
            showValue (i);
    };
    knob.onDragEnd = [this, i]
    {
        // The final value is shown before the flag clears, so the line left on screen is the
        // settled one.
        showValue (i);
        knobDragging[i] = false;
    };
    knob.onPopupClick = [this, i]
    {
        // The target is set before openEntry, because openEntry reads its starting value through
        // entryTargetValue.
        valueEntry.isTrim = false;
        valueEntry.knob = i;
        knobGesture (i);
        openEntry();
    };
}

void KL24Editor::wireEntry()
{
    valueEntry.onCommit = [this] (const juce::String& text) { commitEntry (text); };
    valueEntry.onEditorHide = [this] { valueEntry.setVisible (false); };
}

// With isTrim set the trim is the target and valueEntry.knob is ignored. That index keeps its last
// value, because the trim popup never changes it.
juce::Slider& KL24Editor::entryTarget()
{
    if (valueEntry.isTrim)
        return *inputTrim;
    return knobs[valueEntry.knob];
}

double KL24Editor::entryTargetValue() const
{
    return valueEntry.isTrim ? inputTrim->getValue() : knobs[valueEntry.knob].getValue();
}

void KL24Editor::openEntry() { valueEntry.open (entryTargetValue()); }

// parse returns a non-finite value for text it rejects. Rewriting the field afterwards shows what
// the control actually holds, whether or not the commit happened.
void KL24Editor::commitEntry (const juce::String& text)
{
    auto& target = entryTarget();
    const double value = kl24::ValueEntry::parse (text, valueEntry.isTrim, target);
    if (std::isfinite (value))
        kl24::ValueEntry::commit (target, value);
    else
        flashInvalidEntry();
    valueEntry.setText (kl24::ValueEntry::valueText (entryTargetValue()), juce::dontSendNotification);
}

// The kind shown on the readout picks the control whose popup is replayed. Messages and switch
// lines open nothing.
void KL24Editor::openReadoutEntry()
{
    const auto kind = readout.kind();
    if (kind < knobs.size())
    {
        if (knobs[kind].onPopupClick)
            knobs[kind].onPopupClick();
    }
    else if (kind == kl24::ReadoutLine::trimKind && inputTrim->onPopupClick)
    {
        inputTrim->onPopupClick();
    }
}

// The target is copied now because valueEntry may be retargeted before the 1200 ms delay ends. The
// SafePointer turns the callback into a no-op if the editor is gone by then.
void KL24Editor::flashInvalidEntry()
{
    const bool trim = valueEntry.isTrim;
    const size_t knob = valueEntry.knob;
    const auto flash = valueEntry.targetName() + "   INVALID ENTRY";
    showMessage (flash);
    juce::Component::SafePointer<KL24Editor> editor (this);
    juce::Timer::callAfterDelay (1200, [editor, trim, knob, flash]
                                 {
                                     // Any other message shown meanwhile is a message too: only the flash itself reverts.
                                     if (editor == nullptr || editor->readout.kind() != kl24::ReadoutLine::messageKind
                                         || editor->readout.text() != flash)
                                         return;
                                     // The line of the control that took the bad entry is
                                     // restored, not whatever the entry targets at this moment.
                                     if (trim)
                                         editor->showLive (kl24::ReadoutLine::trimKind);
                                     else
                                         editor->showValue (knob);
                                 });
}

//==============================================================================
// Live lines.
juce::String KL24Editor::liveText (size_t kind) const
{
    // Switch and trim kinds are built from their controls' current state; knob kinds fall through
    // to the check below.
    switch (kind)
    {
        case kl24::ReadoutLine::sidechainKind:
            return "SIDECHAIN   " + sidechainSwitch.currentLabel();
        case kl24::ReadoutLine::adaptiveKind:
            return "ADAPTIVE RECOVERY   " + kl24::ReadoutLine::onOff (adaptiveSwitch.getToggleState());
        case kl24::ReadoutLine::processingKind:
            return juce::String ("PROCESSING   ") + (powerButton.getToggleState() ? "ON" : "BYPASSED");
        case kl24::ReadoutLine::trimKind:
            return kl24::ReadoutLine::trimLine (inputTrim->getValue());
        default:
            break;
    }
    // Any kind below knobs.size() is a knob line. Any other kind, such as messageKind, keeps the
    // current label text.
    if (kind < knobs.size())
        return kl24::ReadoutLine::knobLine (kind, knobs[kind].getValue(), contourValue());
    return valueReadout.getText();
}

void KL24Editor::showLive (size_t kind) { readout.show (kind, liveText (kind)); }

// Called to refresh the live line in place without changing its kind; a message is left exactly as
// shown.
void KL24Editor::rewriteReadout()
{
    const auto kind = readout.kind();
    if (kind == kl24::ReadoutLine::messageKind)
        return;
    // Everything a live line is made from: its kind, its control's value or state, and the contour
    // (which some knob lines show).
    const double value = [this, kind]
    {
        // Each switch is reduced to 1 or 0. A kind that is neither a switch, the trim nor a knob
        // gets NaN.
        switch (kind)
        {
            case kl24::ReadoutLine::sidechainKind: return sidechainSwitch.getToggleState() ? 1.0 : 0.0;
            case kl24::ReadoutLine::adaptiveKind: return adaptiveSwitch.getToggleState() ? 1.0 : 0.0;
            case kl24::ReadoutLine::processingKind: return powerButton.getToggleState() ? 1.0 : 0.0;
            case kl24::ReadoutLine::trimKind: return inputTrim->getValue();
            default: return kind < knobs.size() ? knobs[kind].getValue() : std::numeric_limits<double>::quiet_NaN();
        }
    }();
    // The kind, value and contour are handed over as a key, and liveText is passed as a callback
    // rather than called here, so liveLineText decides when the text is built.
    readout.rewrite (liveLineText.get ({ static_cast<double> (kind), value, contourValue() }, [this, kind] { return liveText (kind); }));
}

//==============================================================================
void KL24Editor::buildPanelControls()
{
    inputTrim = std::make_unique<kl24::InputTrimControl> (processorRef.parameters, kl24::screen::utilityFont (10.0f), "inputTrim",
                                                          kl24::tips::lookup ("Input trim"));
    addAndMakeVisible (*inputTrim);
    // Touching the trim shows its line and moves the screen to the meter page.
    inputTrim->onDragStart = [this]
    {
        trimDragging = true;
        showLive (kl24::ReadoutLine::trimKind);
        followPage (kl24::PageModel::meter);
    };
    inputTrim->onValueChange = [this]
    {
        // The same guard as the knobs: the field follows the trim only while the trim is the
        // target and the text is not being edited.
        if (valueEntry.isTrim && ! valueEntry.isBeingEdited())
            valueEntry.setText (kl24::ValueEntry::valueText (inputTrim->getValue()), juce::dontSendNotification);
        if (trimDragging)
            showLive (kl24::ReadoutLine::trimKind);
    };
    inputTrim->onDragEnd = [this]
    {
        showLive (kl24::ReadoutLine::trimKind);
        trimDragging = false;
    };
    // Only isTrim is set; valueEntry.knob keeps its old index for the next knob popup.
    inputTrim->onPopupClick = [this]
    {
        valueEntry.isTrim = true;
        showLive (kl24::ReadoutLine::trimKind);
        followPage (kl24::PageModel::meter);
        openEntry();
    };

    sidechainSwitch.setName ("SidechainSource");
    for (auto* thumb : { &sidechainSwitch, &adaptiveSwitch })
        thumb->labelFont = kl24::panel::legendFont (11.0f);
    adaptiveSwitch.setName ("Adaptive recovery");
    adaptiveSwitch.downLedColour = juce::Colours::transparentBlack;
    adaptiveSwitch.upLedColour = juce::Colour (0xff42b9ff);
    // The attachments set the switches with dontSendNotification, so host, undo or preset changes
    // never run onClick and never write back.
    sidechainAttachment = attachParameter ("sidechainSource", [this] (float v)
                                           { sidechainSwitch.setToggleState (v >= 0.5f, juce::dontSendNotification); });
    adaptiveAttachment = attachParameter ("adaptiveRecovery", [this] (float v)
                                          { adaptiveSwitch.setToggleState (v >= 0.5f, juce::dontSendNotification); });
    sidechainSwitch.onClick = [this]
    {
        // The switch has already flipped when onClick runs, so its new state is written as one
        // complete gesture, which is one undo step.
        sidechainAttachment->setValueAsCompleteGesture (sidechainSwitch.getToggleState() ? 1.0f : 0.0f);
        showLive (kl24::ReadoutLine::sidechainKind);
        followPage (kl24::PageModel::sidechain);
    };
    adaptiveSwitch.onClick = [this]
    {
        adaptiveAttachment->setValueAsCompleteGesture (adaptiveSwitch.getToggleState() ? 1.0f : 0.0f);
        showLive (kl24::ReadoutLine::adaptiveKind);
        followPage (kl24::PageModel::dynamics);
    };
    sidechainSwitch.setTooltip (kl24::tips::lookup ("SIDECHAIN switch"));
    adaptiveSwitch.setTooltip (kl24::tips::lookup ("ADAPTIVE switch"));
    addAndMakeVisible (adaptiveSwitch);
    addAndMakeVisible (sidechainSwitch);
}

void KL24Editor::buildFooter()
{
    powerButton.setTooltip (kl24::tips::lookup ("Power"));
    powerButton.roundLeft = true;
    // The power button is the inverse of "bypass". For example, bypass 1.0 (any value of 0.5 or
    // more) shows the button off, and clicking it on writes 0.
    powerAttachment = attachParameter ("bypass", [this] (float v)
                                       { powerButton.setToggleState (v < 0.5f, juce::dontSendNotification); });
    powerButton.onClick = [this]
    {
        powerAttachment->setValueAsCompleteGesture (powerButton.getToggleState() ? 0.0f : 1.0f);
        showLive (kl24::ReadoutLine::processingKind);
    };

    // Undo and redo go through the processor rather than straight to the undo manager.
    undoButton.onClick = [this] { processorRef.undoEdit(); };
    redoButton.onClick = [this] { processorRef.redoEdit(); };
    presetsButton.onClick = [this] { togglePage (kl24::PageModel::presets); };
    aboutButton.onClick = [this] { togglePage (kl24::PageModel::about); };
    saveButton.onClick = [this] { saveIconClicked(); };
    previousPage.onClick = [this] { stepPage (-1); };
    nextPage.onClick = [this] { stepPage (1); };

    abButton.font = kl24::screen::utilityFont (11.0f);
    // The shown slot is read from the processor, so a reopened editor starts on the active slot.
    abButton.shownSlot = processorRef.abSlot();
    abButton.onClick = [this]
    {
        // After switching, the slot is read back from the processor rather than flipped locally,
        // so the button always matches the processor.
        processorRef.switchAB();
        abButton.shownSlot = processorRef.abSlot();
        abButton.repaint();
        showMessage ("COMPARE   " + slotLetter (abButton.shownSlot));
    };
    abButton.onCopy = [this]
    {
        // The slot is captured when the menu opens, and item 1 is its only entry. The menu answers
        // later, so the SafePointer drops the answer if the editor has closed.
        const int from = processorRef.abSlot();
        juce::PopupMenu menu;
        menu.addItem (1, "Copy " + slotLetter (from) + " to " + slotLetter (1 - from));
        juce::Component::SafePointer<KL24Editor> editor (this);
        kl24::ui::showMenu (menu, abButton, false, [editor, from] (int result)
                            {
                                if (editor != nullptr)
                                    editor->abCopyMenuChosen (result, from);
                            });
    };

    screenLock.onClick = [this]
    {
        // The button's state is flipped by hand here, then published to the processor's atomic so
        // the lock outlives this editor.
        screenLock.setToggleState (! screenLock.getToggleState(), juce::dontSendNotification);
        processorRef.editorPageLocked.exchange (screenLock.getToggleState());
        screenLock.repaint();
    };

    // For these icons the tooltip key is the component's own name.
    for (auto* icon : { &undoButton, &redoButton, &saveButton, &presetsButton, &aboutButton })
        icon->setTooltip (kl24::tips::lookup (icon->getName()));
    abButton.setTooltip (kl24::tips::lookup ("A/B"));
    screenLock.setTooltip (kl24::tips::lookup ("Screen lock"));
    for (juce::Component* c : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &abButton, &saveButton, &presetsButton,
                                                                        &aboutButton, &screenLock })
        c->setWantsKeyboardFocus (true);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &powerButton, &undoButton, &redoButton, &abButton, &saveButton,
                                                                        &presetsButton, &aboutButton, &previousPage, &nextPage, &screenLock })
        addAndMakeVisible (c);
}

// Only item 1 copies. Dismissing the menu gives a different result and does nothing.
void KL24Editor::abCopyMenuChosen (int result, int fromSlot)
{
    if (result != 1)
        return;
    processorRef.copyToOtherSlot();
    showMessage ("COPIED   " + slotLetter (fromSlot) + " > " + slotLetter (1 - fromSlot));
}

void KL24Editor::buildScreenWidgets()
{
    const auto font = kl24::screen::utilityFont (9.5f);
    for (auto* toggle : { &safetyClip, &smoothPeak, &sidechainListen, &driveComp })
        toggle->font = font;
    for (auto* choice : { &vuReferenceChoice, &sidechainSlope, &windowSizeChoice })
        choice->font = font;
    stereoLink.font = font;
    vuReferenceChoice.dropDown = true;

    // The toggles follow their parameters silently (the host, automation, undo, A/B and presets
    // change them too); only a click writes the parameter, as one gesture, and shows the message.
    const auto attachToggle = [this] (kl24::screen::ScreenToggle& toggle, const char* id, const char* messageName)
    {
        // The toggle is captured by reference and the raw attachment pointer by value. Both stay
        // valid only while the editor keeps the returned attachment.
        auto attachment = attachParameter (id, [&toggle] (float v) { toggle.setToggleState (v >= 0.5f, juce::dontSendNotification); });
        toggle.onClick = [this, &toggle, attached = attachment.get(), messageName]
        {
            attached->setValueAsCompleteGesture (toggle.getToggleState() ? 1.0f : 0.0f);
            showMessage (juce::String (messageName) + "   " + kl24::ReadoutLine::onOff (toggle.getToggleState()));
        };
        return attachment;
    };
    safetyClipAttachment = attachToggle (safetyClip, "safetyClip", "SAFETY CLIP");
    smoothPeakAttachment = attachToggle (smoothPeak, "smoothPeak", "SMOOTH PEAK");
    driveCompAttachment = attachToggle (driveComp, "driveComp", "DRIVE COMP");
    // The link is a slider bound through SliderAttachment, unlike the toggles, which use
    // attachParameter.
    linkAttachment = std::make_unique<SliderAttachment> (processorRef.parameters, "link", stereoLink);
    // Sidechain listen is not a parameter but a processor atomic, read once here. Its clicks write
    // straight to the atomic, with no undo and no host change.
    sidechainListen.setToggleState (processorRef.sidechainListen.load(), juce::dontSendNotification);
    sidechainListen.onClick = [this]
    {
        processorRef.sidechainListen.store (sidechainListen.getToggleState());
        showMessage ("SIDECHAIN LISTEN   " + kl24::ReadoutLine::onOff (sidechainListen.getToggleState()));
    };

    // Only a hand on the setting is reported: host automation of the link stays silent.
    stereoLink.onDragStart = [this] { linkPressed = true; };
    stereoLink.onDragEnd = [this] { linkPressed = false; };
    // Either the drag flag or a held mouse button counts as a hand on the control. A value change
    // with neither is not reported.
    stereoLink.onValueChange = [this]
    {
        if (linkPressed || stereoLink.isMouseButtonDown())
            showMessage ("STEREO LINK   " + juce::String (juce::roundToInt (stereoLink.getValue())) + " %");
    };

    // The slope's state lives in its label text: 0.5 or more shows "12 dB/OCT", anything lower
    // shows "6 dB/OCT".
    slopeAttachment = attachParameter ("sidechainSlope", [this] (float v)
                                       {
                                           sidechainSlope.valueText = v >= 0.5f ? "12 dB/OCT" : "6 dB/OCT";
                                           sidechainSlope.repaint();
                                       });
    sidechainSlope.onClick = [this]
    {
        // The next state is taken from the shown text. For example, "6 dB/OCT" writes 1.0, which
        // shows 12, and "12 dB/OCT" writes 0.0.
        const bool steep = sidechainSlope.valueText.startsWith ("6");
        slopeAttachment->setValueAsCompleteGesture (steep ? 1.0f : 0.0f);
        showMessage (juce::String ("SC HPF SLOPE   ") + (steep ? "12" : "6") + " dB/OCT");
    };

    windowSizeChoice.onClick = [this] { showWindowSizeMenu(); };
    vuReferenceChoice.onClick = [this] { showVuReferenceMenu(); };

    const std::pair<juce::Component*, const char*> tips[] {
        { &safetyClip, "Safety clip" },       { &vuReferenceChoice, "VU reference" }, { &stereoLink, "Stereo link" },
        { &smoothPeak, "Smooth peak" },       { &sidechainListen, "Sidechain listen" }, { &sidechainSlope, "SC HPF slope" },
        { &driveComp, "Drive comp" },         { &windowSizeChoice, "Window size" },
    };
    // A component that is not a SettableTooltipClient is skipped without error.
    for (const auto& [component, key] : tips)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (component))
            client->setTooltip (kl24::tips::lookup (key));

    // The VU reference is not attached to a parameter; it starts from the processor's stored
    // atomic value.
    chooseVuReference (processorRef.vuReference.load());

    const std::pair<juce::Component*, int> placement[] {
        { &safetyClip, kl24::PageModel::meter },         { &vuReferenceChoice, kl24::PageModel::meter },
        { &stereoLink, kl24::PageModel::sidechain },     { &smoothPeak, kl24::PageModel::sidechain },
        { &sidechainListen, kl24::PageModel::sidechain }, { &sidechainSlope, kl24::PageModel::sidechain },
        { &driveComp, kl24::PageModel::character },      { &windowSizeChoice, kl24::PageModel::about },
    };
    // Each widget is added hidden, and showOnPage ties its visibility to its page.
    for (const auto& [component, page] : placement)
    {
        addChildComponent (*component);
        showOnPage (*component, page);
    }
    // The lock button starts from the processor's stored lock, so it survives closing and
    // reopening the editor.
    screenLock.setToggleState (processorRef.editorPageLocked.load(), juce::dontSendNotification);
}
