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
    /** The window size chosen (stored for this instance and remembered for new windows). */
    float windowScale = 1.0f;
    /** The window size drawn: the chosen one, or the largest smaller one that fits the screen. */
    float shownScale = 1.0f;

    /** The scale the window is drawn at. */
    float effective() const noexcept { return hostScale * shownScale; }

    /** The largest window size, up to the chosen one, at which the whole editor (times the host
        part) fits in a screen's work area; the smallest size when none fits. */
    static float largestFitting (float chosen, float hostScale, juce::Rectangle<int> workArea) noexcept;

    /** The readout message when the chosen size does not fit the screen, e.g.
        "150 %   (200 % DOES NOT FIT)". */
    static juce::String doesNotFitMessage (float shown, float chosen);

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
