/*
 * True for JUCE's popup-menu click or for a left click while control is held.
 */
#include "ui/PopupClick.h"

namespace kl24::ui
{
bool isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    return mods.isPopupMenu() || (mods.isLeftButtonDown() && mods.isCtrlDown());
}
} // namespace kl24::ui
