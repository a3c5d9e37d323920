#pragma once

#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** An on/off setting: a label followed by the word ON or OFF. Clicking toggles it. */
class ScreenToggle : public InkButton
{
public:
    ScreenToggle (const juce::String& name, const juce::String& label);

    /** Face of the label and the word. */
    juce::Font font { juce::FontOptions (9.5f) };

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenToggle)
};
} // namespace kl24::screen
