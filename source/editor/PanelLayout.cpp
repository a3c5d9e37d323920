/*
 * Maps knob indices to their page and their panel rectangles, and lays the help links left to
 * right along the bottom of the screen's data area.
 */
#include "editor/PanelLayout.h"

#include "ui/ScreenGeometry.h"

namespace kl24::layout
{
int followedPage (std::size_t knob) noexcept
{
    switch (knob)
    {
        case 12: case 13: return 0;
        case 6: case 10: return 2;
        case 7: case 9: case 11: return 3;
        default: return 1;
    }
}

juce::Rectangle<int> knobBounds (std::size_t knob) noexcept
{
    // The output knob has fixed 60 x 60 bounds instead of being placed from its centre.
    if (knob == outputKnob)
        return { 1036, 234, 60, 60 };
    const auto centre = knobCentres[knob];
    return isPrimary (knob) ? juce::Rectangle<int> (centre.x - 45, centre.y - 44, 90, 89)
                            : juce::Rectangle<int> (centre.x - 41, centre.y - 34, 82, 69);
}

juce::Rectangle<int> knobLabelBounds (std::size_t knob) noexcept
{
    if (knob == outputKnob)
        return { 1026, 300, 80, 14 };
    const auto centre = knobCentres[knob];
    // Labels of the small knobs sit at y 279 for knobs centred at y 246, and at 300 for the
    // others.
    const int top = isPrimary (knob) ? centre.y + 50 : (centre.y == 246 ? 279 : 300);
    return { centre.x - 49, top, 98, 15 };
}

std::array<juce::Rectangle<int>, 3> helpLinkBounds (const std::array<float, 3>& labelWidths) noexcept
{
    std::array<juce::Rectangle<int>, 3> bounds;
    int x = screen::data.getX();
    for (size_t i = 0; i < bounds.size(); ++i)
    {
        const int width = juce::roundToInt (labelWidths[i]) + 2;
        bounds[i] = { x, screen::data.getBottom() - 20, width, 18 };
        // For example, widths 40.4 and 50.6 give links 42 and 53 wide; the second starts 54 px
        // after the first.
        x += width + 12;
    }
    return bounds;
}
} // namespace kl24::layout
