#pragma once

#include "editor/screen/InkButton.h"

namespace kl24::screen
{
/** A page mark at the top of the screen: a dot, or a bar for the page shown. */
class NavMark : public InkButton
{
public:
    /** Its tooltip names the page: "Show the " + the name in lower case + " page.". */
    explicit NavMark (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavMark)
};
} // namespace kl24::screen
