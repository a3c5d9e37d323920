#pragma once

#include "editor/screen/Ink.h"
#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** A setting that opens a choice: either a label and its value, or a drop-down value with a small triangle. */
class ScreenChoice : public InkButton
{
public:
    ScreenChoice (const juce::String& name, const juce::String& label);

    /** Face of the label and the value. */
    juce::Font font { juce::FontOptions (9.5f) };

    /** The value shown; owners set it and repaint. */
    juce::String valueText;

    /** Draws the value alone, left-aligned, with a drop-down triangle instead of the label. */
    bool dropDown = false;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The part of its bounds (local) that its drawing covers: the value, its triangle and underline. */
    juce::Rectangle<float> inkArea() const;

private:
    juce::String label;
    TextWidthMemo valueWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenChoice)
};
} // namespace kl24::screen
