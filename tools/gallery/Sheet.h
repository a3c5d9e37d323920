#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kl24::gallery
{
/** One PNG review sheet: a name (the file name without extension) and a painter. */
struct Sheet
{
    juce::String name;
    int width;
    int height;
    std::function<void (juce::Graphics&, float scale)> paint;
};

/** Every registered sheet; files add theirs with a static Registration. */
std::vector<Sheet>& sheets();

/** Adds a sheet at static-initialisation time. */
struct Registration
{
    explicit Registration (Sheet sheet) { sheets().push_back (std::move (sheet)); }
};

/** Draws a small caption, used to label the cells of a sheet. */
void caption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text);
} // namespace kl24::gallery
