/*
 * Works out the editor's size: checks the host's scale factor, finds the largest listed window
 * size that fits a screen's work area, and builds the readout texts and the size menu. All members
 * are static helpers. The `WindowScale` fields hold their results, and `effective` multiplies the
 * host part by the size shown.
 */
#include "editor/WindowScale.h"

#include "editor/PanelLayout.h"
#include "session/SessionState.h"

#include <cmath>

namespace kl24
{
float WindowScale::validHostScale (float factor) noexcept
{
    // NaN fails `isfinite`. For example, NaN, 0, −1 and 9 all give 1, while 1.5 stays 1.5.
    return std::isfinite (factor) && factor > 0.0f && factor <= largestHostScale ? factor : 1.0f;
}

juce::String WindowScale::percentText (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)) + " %"; }

float WindowScale::largestFitting (float chosen, float host, juce::Rectangle<int> workArea) noexcept
{
    const auto fits = [&] (float size)
    {
        const float scale = host * size;
        // The half-pixel allowance lets a size whose scaled edge rounds onto the work area's edge
        // count as fitting.
        return (float) layout::editorWidth * scale <= (float) workArea.getWidth() + 0.5f
            && (float) layout::editorHeight * scale <= (float) workArea.getHeight() + 0.5f;
    };
    if (fits (chosen))
        return chosen;
    // The first listed size is the fallback when no size below `chosen` fits. The loop keeps the
    // last listed size below `chosen` that fits.
    float largest = session::windowSizes.front();
    for (const float size : session::windowSizes)
        if (size < chosen && fits (size))
            largest = size;
    return largest;
}

juce::String WindowScale::doesNotFitMessage (float shown, float chosen)
{
    // Short enough for the readout line without squeezing or cutting.
    return percentText (shown) + "   (" + percentText (chosen) + " DOES NOT FIT)";
}

juce::PopupMenu WindowScale::menu (float scale)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");
    int id = 1;
    for (const float size : session::windowSizes)
    {
        // Ids start at 1 because a dismissed menu reports 0. An item is ticked when its size lies
        // within 0.001 of the current one, which absorbs float rounding.
        menu.addItem (id++, percentText (size), true, std::abs (size - scale) < 0.001f);
    }
    return menu;
}

float WindowScale::sizeForItem (int itemId) noexcept
{
    // Ids below 1, including the 0 of a dismissal, and ids past the last size map to 0 instead of
    // indexing the array.
    if (itemId < 1 || itemId > (int) session::windowSizes.size())
        return 0.0f;
    return session::windowSizes[(size_t) itemId - 1];
}
} // namespace kl24
