#pragma once

#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** A footer icon: a path fitted into a 14 x 11 box, filled or outlined, with a bar under it when active. */
class IconButton : public InkButton
{
public:
    IconButton (const juce::String& name, const juce::Path& icon, bool filled);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Path icon;
    bool filled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace kl24::screen
