#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace kl24::meter
{
/** The VU reference menu: a section header and one item per reference (item n for vuReferences[n - 1]),
    the one equal to the current reference ticked. */
juce::PopupMenu vuReferenceMenu (float current);

/** The reference an item of the menu stands for, or nothing for a dismissal or an unknown item. */
std::optional<float> vuReferenceForItem (int item) noexcept;

/** The VU reference choice's value text, e.g. "0 VU = -18 dBFS". */
juce::String vuReferenceText (float reference);
} // namespace kl24::meter
