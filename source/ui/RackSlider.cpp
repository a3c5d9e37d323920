/*
 * Passes mouse enter, exit and down on to juce::Slider, reports hovering through onHover, and
 * sends popup clicks to onPopupClick so the slider never starts a drag from them.
 */
#include "ui/RackSlider.h"

#include "ui/PopupClick.h"

namespace kl24
{
RackSlider::~RackSlider() = default;

void RackSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    if (onHover)
        onHover (true);
}

void RackSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    if (onHover)
        onHover (false);
}

void RackSlider::mouseDown (const juce::MouseEvent& e)
{
    // Without an onPopupClick handler, a popup click falls through to the slider's normal
    // handling.
    if (ui::isPopupClick (e.mods) && onPopupClick)
    {
        onPopupClick();
        return;
    }
    juce::Slider::mouseDown (e);
}
} // namespace kl24
