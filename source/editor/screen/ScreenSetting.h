#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::screen
{
/** A percentage setting dragged up and down, shown as its label and value; double-click restores the default. */
class ScreenSetting : public juce::Slider
{
public:
    /** The range comes from the owner's slider attachment. */
    ScreenSetting (const juce::String& name, const juce::String& label, double defaultValue);

    /** Face of the text. */
    juce::Font font { juce::FontOptions (9.5f) };

    /** The text shown: label, two spaces, the value as a whole percentage. */
    juce::String getDisplayText() const;

    void paint (juce::Graphics& g) override;

    /** Draws the setting as it looks with the pointer over it (or dragging it) or without. */
    void paintFace (juce::Graphics& g, bool highlighted);

private:
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenSetting)
};
} // namespace kl24::screen
