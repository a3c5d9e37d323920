#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::ui
{
/** A click that asks for a context menu: the right button, or the left button with control held.
    Every control of the editor that offers a menu or an entry on such a click uses this rule. */
bool isPopupClick (const juce::ModifierKeys& mods) noexcept;
} // namespace kl24::ui
