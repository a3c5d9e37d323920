/*
 * Keeps the screen's one-line readout: show sets a kind and its text, and rewrite changes only the
 * text. Hovering over a knob saves the line shown before the first hover so leaving can restore
 * it. Static helpers build the knob and trim lines.
 */
#include "editor/ReadoutLine.h"

#include "Parameters.h"
#include "ValueText.h"
#include "editor/screen/FitText.h"

#include <cmath>

namespace kl24
{
void ReadoutLine::show (std::size_t kind, const juce::String& text)
{
    shownKind = kind;
    rewrite (text);
}

void ReadoutLine::rewrite (const juce::String& text)
{
    // The label is only touched when its text actually differs.
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

void ReadoutLine::hoverEnter (int knob)
{
    if (hovered < 0)
    {
        savedKind = shownKind;
        savedText = label.getText();
    }
    hovered = knob;
}

bool ReadoutLine::hoverExit (int knob, bool dragging)
{
    if (hovered != knob)
        return false;
    hovered = -1;
    // The saved line returns only if the line still shows this knob and no drag is running. For
    // example, entering knob 3 and leaving it undragged restores the line from before.
    if (knob < 0 || shownKind != (std::size_t) knob || dragging)
        return false;
    show (savedKind, savedText);
    return true;
}

void ReadoutLine::showMessage (const juce::String& head, const juce::String& name, const juce::String& tail)
{
    showMessage (screen::fitName (label.getFont(), head, name, tail, room()));
}

float ReadoutLine::room() const
{
    // For example, a 200-pixel content width with a minimum scale of 0.8 gives 200 / 0.8 - 1 =
    // 249.
    const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
    // The label may squeeze a line down to its minimum scale; a little is kept back for rounding.
    return width / juce::jmax (0.5f, label.getMinimumHorizontalScale()) - 1.0f;
}

juce::String ReadoutLine::knobLine (std::size_t knob, double value, double contour)
{
    const auto& spec = controls[knob];
    auto line = juce::String (spec.name).toUpperCase() + "   " + formatValue (spec, value);
    if (knob == 2 || knob == 3)
    {
        // Only knobs 2 and 3 add a second time, value × base^(contour/100). For example, contour
        // 50 on knob 2 turns 10 into 10 × 2^0.5 ≈ 14.1. A contour under 0.05 in size adds nothing.
        const double c = contour * 0.01;
        if (std::abs (c) >= 0.0005)
        {
            const double base = knob == 2 ? 2.0 : 2.5;
            line << "  >  " << formatValue (spec, value * std::pow (base, c));
        }
    }
    return line;
}

juce::String ReadoutLine::trimLine (double decibels) { return "INPUT TRIM   " + juce::String (decibels, 1) + " dB"; }
} // namespace kl24
