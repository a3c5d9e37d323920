/*
 * Draws and sizes the rack's popup-menu rows for RackLookAndFeel's overrides, and opens menus
 * through showMenu. itemSize and drawItem share the textLeft and textRight margins, so measured
 * rows fit what gets drawn. Headers are upper-cased both when measured by the look-and-feel and
 * when drawn here.
 */
#include "ui/RackMenu.h"

namespace kl24::ui
{
namespace menu
{
    void drawBackground (juce::Graphics& g, int width, int height)
    {
        g.fillAll (background);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        // A one-pixel lighter line just inside the top border, the width less both border pixels;
        // jmax covers windows narrower than 2 pixels.
        g.fillRect (1, 1, juce::jmax (0, width - 2), 1);
        g.setColour (border);
        g.drawRect (0, 0, width, height, 1);
    }

    void drawItem (juce::Graphics& g, juce::Rectangle<int> area, const juce::PopupMenu::Item& item, bool highlighted,
                   const juce::Font& font)
    {
        if (item.isSeparator)
        {
            g.setColour (separator);
            // The separator is a one-pixel line at the row's vertical centre, inset 8 pixels at
            // each end.
            g.fillRect (area.getX() + 8, area.getCentreY(), juce::jmax (0, area.getWidth() - 16), 1);
            return;
        }

        // Disabled items never highlight, even under the pointer.
        const bool lit = highlighted && item.isEnabled;
        if (lit)
        {
            g.setColour (highlight);
            g.fillRoundedRectangle (area.toFloat().reduced (2.0f, 1.0f), 2.0f);
        }

        if (item.isTicked)
        {
            // The 9 by 8 tick box sits 7 pixels in from the left, inside the 22 pixels textLeft
            // reserves.
            const auto box = juce::Rectangle<float> ((float) area.getX() + 7.0f, (float) area.getCentreY() - 4.0f, 9.0f, 8.0f);
            juce::Path check;
            check.startNewSubPath (box.getX(), box.getCentreY());
            check.lineTo (box.getX() + 3.2f, box.getBottom());
            check.lineTo (box.getRight(), box.getY());
            g.setColour (item.isEnabled ? tick : tick.withAlpha (0.4f));
            g.strokePath (check, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // A default-constructed Colour means the item sets none, so itemText is used; the
        // highlight overrides any item colour.
        auto colour = item.colour != juce::Colour() ? item.colour : itemText;
        if (lit)
            colour = highlightedText;
        g.setColour (item.isEnabled ? colour : colour.withAlpha (0.35f));
        g.setFont (font);
        // The right trim is 4 pixels less than the textRight that itemSize adds, which leaves text
        // measured by itemSize 4 spare pixels before it is cut off with an ellipsis.
        g.drawText (item.text, area.withTrimmedLeft (textLeft).withTrimmedRight (textRight - 4), juce::Justification::centredLeft,
                    true);

        if (item.subMenu != nullptr)
        {
            // The submenu arrow sits 10 pixels from the right edge and is filled in the colour
            // just set for the text.
            const float x = (float) area.getRight() - 10.0f, y = (float) area.getCentreY();
            juce::Path arrow;
            arrow.addTriangle (x - 2.0f, y - 3.5f, x + 2.0f, y, x - 2.0f, y + 3.5f);
            g.fillPath (arrow);
        }
    }

    void drawHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, const juce::Font& font)
    {
        g.setColour (headerText);
        g.setFont (font);
        g.drawText (name.toUpperCase(), area.withTrimmedLeft (8).withTrimmedRight (8).withTrimmedTop (2),
                    juce::Justification::centredLeft, true);
    }

    juce::Point<int> itemSize (const juce::String& text, bool isSeparator, const juce::Font& font)
    {
        if (isSeparator)
            return { 50, separatorHeight };
        // The width is rounded up with ceil first, so fractional text widths are never cut short.
        return { juce::roundToInt (std::ceil (juce::GlyphArrangement::getStringWidth (font, text))) + textLeft + textRight,
                 rowHeight };
    }
} // namespace menu

void showMenu (juce::PopupMenu menu, juce::Component& target, bool atMouse, std::function<void (int)> done)
{
    // The menu gets the target's look-and-feel, so the RackLookAndFeel overrides draw it.
    menu.setLookAndFeel (&target.getLookAndFeel());
    auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    if (atMouse)
        options = options.withTargetScreenArea (juce::Rectangle<int>().withPosition (juce::Desktop::getMousePosition()));
    // done is moved into the callback, and an empty function is allowed and simply skipped.
    menu.showMenuAsync (options, [done = std::move (done)] (int result)
    {
        if (done)
            done (result);
    });
}
} // namespace kl24::ui
