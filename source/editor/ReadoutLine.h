#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

namespace kl24
{
/** The screen's one-line readout: what it shows (a knob value, a live state or a message) and the
    line saved while the pointer hovers over a knob. It writes into the label it is given. */
class ReadoutLine
{
public:
    /** Kinds 0 to 13 are the knobs' value lines; these are the others. */
    static constexpr std::size_t sidechainKind = 14;
    static constexpr std::size_t adaptiveKind = 15;
    static constexpr std::size_t processingKind = 16;
    static constexpr std::size_t messageKind = 17;
    static constexpr std::size_t trimKind = 18;

    explicit ReadoutLine (juce::Label& target) : label (target) {}

    /** What the line shows. */
    std::size_t kind() const noexcept { return shownKind; }

    /** The text on the line. */
    juce::String text() const { return label.getText(); }

    /** Shows a line of the given kind. */
    void show (std::size_t kind, const juce::String& text);

    /** Rewrites the text of the current kind without changing it. */
    void rewrite (const juce::String& text);

    /** A message: stays until a gesture sets another kind. */
    void showMessage (const juce::String& text) { show (messageKind, text); }

    /** A message that names something: only the name is shortened, and only as far as the line
        needs to show the whole message at its narrowest squeeze. */
    void showMessage (const juce::String& head, const juce::String& name, const juce::String& tail);

    /** The widest text, in the label's face unsqueezed, that the line shows whole. */
    float room() const;

    /** The knob under the pointer, or -1. */
    int hoveredKnob() const noexcept { return hovered; }

    /** The pointer entered a knob: the line shown before the first hovered knob is kept. */
    void hoverEnter (int knob);

    /** The pointer left a knob: if the line still shows that knob and it is not being dragged, the
        kept line comes back. True when it did. */
    bool hoverExit (int knob, bool dragging);

    /** A drag started: nothing is restored when the pointer leaves. */
    void forgetHover() noexcept { hovered = -1; }

    /** The value line of a knob: its name in capitals, three spaces, the value text; attack and
        release add the timing after the contour ("  >  " and the effective time). */
    static juce::String knobLine (std::size_t knob, double value, double contour);

    /** "INPUT TRIM   " and the trim in dB with one decimal. */
    static juce::String trimLine (double decibels);

    /** "ON" or "OFF". */
    static juce::String onOff (bool on) { return on ? "ON" : "OFF"; }

private:
    juce::Label& label;
    std::size_t shownKind = 0;
    int hovered = -1;
    std::size_t savedKind = 0;
    juce::String savedText;
};
} // namespace kl24
