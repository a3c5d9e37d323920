#pragma once

#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** A web link on the screen: an underlined label that opens its address in the default browser. */
class ScreenLink : public InkButton
{
public:
    ScreenLink (const juce::String& name, const juce::String& label, const juce::URL& address);

    /** Face of the label. */
    juce::Font font { juce::FontOptions (9.5f) };

    /** The label shown. */
    const juce::String& getLabel() const noexcept { return label; }

    /** The address opened by a click. */
    const juce::URL& getAddress() const noexcept { return address; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

protected:
    using InkButton::clicked;
    void clicked() override;

private:
    juce::String label;
    juce::URL address;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenLink)
};
} // namespace kl24::screen
