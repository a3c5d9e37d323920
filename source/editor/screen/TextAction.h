#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::screen
{
/** A framed text button on the screen, such as SAVE and CANCEL of the save form. */
class TextAction : public juce::TextButton
{
public:
    /** The name is also the button's text and accessible title. */
    explicit TextAction (const juce::String& name);

    /** Face of the button text. */
    juce::Font font { juce::FontOptions (10.0f) };

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextAction)
};
} // namespace kl24::screen
