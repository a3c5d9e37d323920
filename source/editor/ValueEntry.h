#pragma once

#include "Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>

namespace kl24
{
/** Typed value entry over the readout: a label that edits on request, aimed at one knob or the
    input trim. A kept edit is committed to the target slider as one host gesture. */
class ValueEntry : public juce::Label
{
public:
    ValueEntry();

    /** The entry edits the input trim instead of knob `knob`. */
    bool isTrim = false;

    /** The knob the entry edits when it does not edit the trim; the output knob at first. */
    std::size_t knob = 12;

    /** Shows the entry on top of the readout with the target's value and opens its text editor. */
    void open (double currentValue);

    /** The target's value as the entry shows it: two decimals. */
    static juce::String valueText (double value) { return juce::String (value, 2); }

    /** Reads typed text: the slider's value-from-text for a knob, the trim's parser for the trim;
        NaN when it does not read as a finite number. */
    static double parse (const juce::String& text, bool trim, juce::Slider& knob);

    /** Sets a slider inside one drag notification, so the host sees begin, value and end. */
    static void commit (juce::Slider& target, double value);

    /** The name the invalid-entry message starts with. */
    juce::String targetName() const;

    /** Called with the typed text when editing ends with the text kept. */
    std::function<void (const juce::String&)> onCommit;

private:
    void textWasEdited() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntry)
};
} // namespace kl24
