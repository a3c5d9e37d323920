/*
 * Runs the typed-value entry that sits over the readout. `open` fills the label with the target's
 * current value and starts editing. When editing ends with the text kept, the label reports the
 * text through `onCommit`. The owner is expected to read it with `parse` and, for a finite result,
 * apply it with `commit`. `isTrim` and `knob` pick the target, and they also decide the name that
 * `targetName` gives for an invalid-entry message.
 */
#include "editor/ValueEntry.h"

#include "editor/screen/ScreenFont.h"
#include "ui/ScreenPalette.h"
#include "ValueText.h"

#include <cmath>
#include <limits>

namespace kl24
{
ValueEntry::ValueEntry()
    : juce::Label ("Gain value entry")
{
    setFont (screen::utilityFont (12.5f));
    setJustificationType (juce::Justification::centredLeft);
    setBorderSize ({});
    // Editing starts on a double-click only, not on a single click. Losing focus keeps the typed
    // text instead of discarding it, so clicking away still ends in `textWasEdited`.
    setEditable (false, true, false);
    setColour (juce::Label::textColourId, screen::ink);
    setColour (juce::Label::textWhenEditingColourId, screen::ink);
    // The screen wipes the ink under the entry (it covers the readout), so the glass itself is its
    // background: an opaque box would be taken for ink and get colour fringes along its edges.
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    // The same transparency is applied to every outline colour, the label's and the text editor's,
    // so no frame appears around the glass while editing.
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::highlightColourId, screen::ink.withAlpha (0.2f));
    setColour (juce::TextEditor::highlightedTextColourId, screen::ink);
    setColour (juce::CaretComponent::caretColourId, screen::ink);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
}

void ValueEntry::open (double currentValue)
{
    // `dontSendNotification` keeps this programmatic fill from reaching label listeners as if it
    // were a user edit.
    setText (valueText (currentValue), juce::dontSendNotification);
    setVisible (true);
    // `false` raises the entry above the readout without taking keyboard focus. Focus goes to the
    // text editor that `showEditor` opens next.
    toFront (false);
    showEditor();
}

double ValueEntry::parse (const juce::String& text, bool trim, juce::Slider& target)
{
    // A quiet NaN is the single "unreadable" result, whichever branch fails.
    constexpr double invalid = std::numeric_limits<double>::quiet_NaN();
    double value = invalid;
    if (trim)
    {
        if (! parseEnteredValue (inputTrimSpec, text, value))
            return invalid;
    }
    else
    {
        value = target.getValueFromText (text);
    }
    // The value finally read is checked too, so an infinite value and a NaN from either branch
    // both become NaN for the caller.
    return std::isfinite (value) ? value : invalid;
}

void ValueEntry::commit (juce::Slider& target, double value)
{
    // The scoped notification brackets the change with the slider's drag start and end. The
    // synchronous send therefore delivers the new value to listeners between the two, inside one
    // gesture.
    const juce::Slider::ScopedDragNotification gesture (target);
    target.setValue (value, juce::sendNotificationSync);
}

juce::String ValueEntry::targetName() const
{
    return isTrim ? juce::String ("INPUT TRIM") : juce::String (controls[knob].name).toUpperCase();
}

void ValueEntry::textWasEdited()
{
    if (onCommit)
        onCommit (getText());
}
} // namespace kl24
