#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsel::bar
{
/** The power button: the right-hand end of the dark control bar, with a power symbol that lights
    green while the button is on. */
class PowerButton : public juce::Button
{
public:
    explicit PowerButton (const juce::String& name);
    ~PowerButton() override;

    /** Also round the left end of the bar segment. */
    bool roundLeft = false;

    /** The power symbol for a button of the given bounds: an open ring and its upright stroke. */
    static juce::Path symbol (juce::Rectangle<float> bounds, float& strokeWidth);

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
} // namespace tamsel::bar
