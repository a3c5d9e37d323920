#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24
{
/** The rotary slider of the panel's knobs: reports hovering and hands popup-menu clicks to its owner. */
class RackSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~RackSlider() override;

    /** Called with true once the pointer has entered the slider, with false once it has left. */
    std::function<void (bool)> onHover;
    /** Called instead of the slider's own handling on a popup-menu click (right button or control). */
    std::function<void()> onPopupClick;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
};
} // namespace kl24
