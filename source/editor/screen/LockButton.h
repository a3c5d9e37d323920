#pragma once

#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** The screen lock: a padlock, closed while the toggle state is on. Its owner makes clicks toggle it. */
class LockButton : public InkButton
{
public:
    explicit LockButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockButton)
};
} // namespace kl24::screen
