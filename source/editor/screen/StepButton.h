#pragma once

#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** A small triangle that steps to the previous or next preset. */
class StepButton : public InkButton
{
public:
    StepButton (const juce::String& name, bool forward);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool forward;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
};
} // namespace kl24::screen
