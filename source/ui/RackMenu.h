#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24::ui
{
/** The rack's popup menus: dark like its tooltips, set in the utility face, with a soft upper-case
    header, fine separators, blue ticks and a blue-tinted highlight. */
namespace menu
{
    inline const juce::Colour background { 0xff1d2225 };
    inline const juce::Colour border { 0xff0f1316 };
    inline const juce::Colour itemText { 0xffe2e5e7 };
    inline const juce::Colour tick { 0xff71cee9 };
    inline const juce::Colour highlight = tick.withAlpha (0.2f);
    inline const juce::Colour highlightedText { 0xffffffff };
    inline const juce::Colour headerText = itemText.withAlpha (0.5f);
    inline const juce::Colour separator = itemText.withAlpha (0.12f);

    /** Height of an item row and of a section header. */
    constexpr int rowHeight = 20;
    /** Height of a separator row. */
    constexpr int separatorHeight = 7;
    /** Room for the tick left of the item texts, and the margin on their right. */
    constexpr int textLeft = 22, textRight = 14;
    /** Space between the window's edge and its rows. */
    constexpr int borderSize = 3;

    /** Whole window: background, a faint upper bevel and the dark edge. */
    void drawBackground (juce::Graphics& g, int width, int height);

    /** One row: a separator, or an item with its highlight, tick and text in the given face. */
    void drawItem (juce::Graphics& g, juce::Rectangle<int> area, const juce::PopupMenu::Item& item, bool highlighted,
                   const juce::Font& font);

    /** A section header in capitals and a smaller face. */
    void drawHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, const juce::Font& font);

    /** The size a row asks for: fixed heights, the text's width plus the margins. */
    juce::Point<int> itemSize (const juce::String& text, bool isSeparator, const juce::Font& font);
} // namespace menu

/** Shows a menu in the look of the target's look-and-feel and at the target's scale: under the
    target, or at the mouse pointer when asked (the target then gives only the look and the scale).
    The result arrives asynchronously; 0 means dismissed. */
void showMenu (juce::PopupMenu menu, juce::Component& target, bool atMouse, std::function<void (int)> done);
} // namespace kl24::ui
