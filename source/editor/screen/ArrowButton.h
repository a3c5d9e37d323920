#pragma once

#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** A page arrow at the side of the screen. */
class ArrowButton : public InkButton
{
public:
    /** Its tooltip is the name followed by a full stop. */
    ArrowButton (const juce::String& name, bool pointsRight);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool pointsRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowButton)
};
} // namespace kl24::screen
