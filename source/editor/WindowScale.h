#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24
{
/** The editor's scale: the part the host asks for times the window size the user chose. */
class WindowScale
{
public:
    /** The largest host scale taken as meant; beyond it (as for zero, negative or non-finite
        values) the host part is 1, so that no absurd factor can ask for a giant window. */
    static constexpr float largestHostScale = 8.0f;

    /** The host part: the factor itself when it is finite and in (0, largestHostScale], else 1. */
    static float validHostScale (float factor) noexcept;

    float hostScale = 1.0f;
    float windowScale = 1.0f;

    /** The scale the window is drawn at. */
    float effective() const noexcept { return hostScale * windowScale; }

    /** The window size as the menu and the about page show it, e.g. "150 %". */
    static juce::String percentText (float windowScale);

    /** The readout message after a choice, "WINDOW SIZE   150 %". */
    static juce::String message (float windowScale) { return "WINDOW SIZE   " + percentText (windowScale); }

    /** The window size menu: a header and one item per size (ids 1 to 5), the current size ticked. */
    static juce::PopupMenu menu (float windowScale);

    /** The size an item of the menu stands for, or 0 for a dismissal or an unknown item. */
    static float sizeForItem (int itemId) noexcept;
};
} // namespace kl24
