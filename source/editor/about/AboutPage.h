#pragma once

#include "editor/screen/ScreenText.h"

namespace kl24::about
{
/** What the about page tells, one line each: the version and build, the formats, the licence,
    where the user's presets are kept and what the MANUAL link opens (the manual's web address
    when `manual` is empty). */
juce::StringArray aboutLines (const juce::File& presetFolder, const juce::String& manual);

/** Draws the about page's texts: its title, the product name and the about lines (its widgets,
    the window size and the help links, draw themselves). */
void paintAboutPage (juce::Graphics& g, const screen::ScreenText& text, const juce::StringArray& lines);
} // namespace kl24::about
