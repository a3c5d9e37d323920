#pragma once

#include "editor/screen/InkButton.h"

#include <functional>

namespace kl24::screen
{
/** The A/B compare button: shows which slot is live; a popup-menu click asks to copy it to the other. */
class ABButton : public InkButton
{
public:
    /** Named and titled "A/B compare". */
    ABButton();

    /** Face of the two letters. */
    juce::Font font { juce::FontOptions (11.0f) };

    /** The slot shown as live: 0 = A, 1 = B. Owners set it and repaint. */
    int shownSlot = 0;

    /** Called on a popup-menu click (right button, or left button with control) instead of a click. */
    std::function<void()> onCopy;

    void mouseDown (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABButton)
};
} // namespace kl24::screen
