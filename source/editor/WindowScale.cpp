#include "editor/WindowScale.h"

#include "session/SessionState.h"

#include <cmath>

namespace kl24
{
float WindowScale::validHostScale (float factor) noexcept
{
    return std::isfinite (factor) && factor > 0.0f && factor <= largestHostScale ? factor : 1.0f;
}

juce::String WindowScale::percentText (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)) + " %"; }

juce::PopupMenu WindowScale::menu (float scale)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");
    int id = 1;
    for (const float size : session::windowSizes)
    {
        menu.addItem (id++, percentText (size), true, std::abs (size - scale) < 0.001f);
    }
    return menu;
}

float WindowScale::sizeForItem (int itemId) noexcept
{
    if (itemId < 1 || itemId > (int) session::windowSizes.size())
        return 0.0f;
    return session::windowSizes[(size_t) itemId - 1];
}
} // namespace kl24
