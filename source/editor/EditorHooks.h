#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24
{
/** What the preset page and the save form need from the editor that holds them. Any hook may be
    left empty; it is then simply not called. */
struct EditorHooks
{
    /** Shows a message in the readout line. */
    std::function<void (const juce::String&)> showMessage;

    /** Shows a message that names a preset or folder: when the line is too narrow only the name is
        shortened, never the words around it. Without it the parts are shown joined. */
    std::function<void (const juce::String& head, const juce::String& name, const juce::String& tail)> showNamedMessage;

    /** Shows a page of the screen. */
    std::function<void (int page)> setPage;

    /** Raises the click shield over the screen for the rest of a double-click. */
    std::function<void()> raiseClickShield;

    /** Repaints the screen (its page text may have changed). */
    std::function<void()> repaintScreen;

    /** Rebuilds the preset list after a preset was written. */
    std::function<void()> refreshPresets;

    /** The screen's utility face at a height; the screen's stand-in face when empty. */
    std::function<juce::Font (float height)> utilityFont;

    void message (const juce::String& text) const { if (showMessage) showMessage (text); }
    void message (const juce::String& head, const juce::String& name, const juce::String& tail) const
    {
        if (showNamedMessage)
            showNamedMessage (head, name, tail);
        else
            message (head + name + tail);
    }
    void page (int p) const { if (setPage) setPage (p); }
    void shield() const { if (raiseClickShield) raiseClickShield(); }
    void screen() const { if (repaintScreen) repaintScreen(); }
    void presets() const { if (refreshPresets) refreshPresets(); }
    juce::Font font (float height) const;
};
} // namespace kl24
