#pragma once

#include "render/GainArtwork.h"
#include "render/Renderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The rack's look-and-feel: dark hardware palette, Geist typefaces, photographic knobs and tooltips
    that keep clear of the control they describe. */
class RackLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Dark printing ink of the panel: labels, slider text, scale ticks. */
    static const juce::Colour ink;
    /** Text of a text button that is toggled on. */
    static const juce::Colour blue;

    RackLookAndFeel();
    ~RackLookAndFeel() override;

    /** The component in whose coordinates the hovered control is located when a tooltip is placed. */
    juce::Component* tooltipHost = nullptr;

    /** Geist Mono Regular at the given font height. */
    juce::Font utilityFont (float height) const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool highlighted,
                                       const juce::PopupMenu::Item&, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name,
                                                const juce::PopupMenu::Options&) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardHeight, int& width,
                                               int& height, const juce::PopupMenu::Options&) override;
    void getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int standardHeight, int& width, int& height,
                                                        const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;

    /** Face of the popup menus' section headers. */
    juce::Font menuHeaderFont() const { return utilityFont (10.0f); }
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> position,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Where a tooltip goes: beside the pointer, inside the parent area, off the avoid area if it can. */
    juce::Rectangle<int> tooltipBounds (const juce::String& text, juce::Point<int> pointer,
                                        juce::Rectangle<int> parentArea, juce::Rectangle<int> avoid) const;

    /** The tooltip text laid out to the given width. */
    juce::TextLayout tooltipLayout (const juce::String& text, float width) const;

    /** The hovered component's bounds in the tooltip host's coordinates, or empty when a tooltip
        may cover it (no host, not inside the host, or too large to step around). */
    juce::Rectangle<int> tooltipAvoidArea (const juce::Component* hovered, juce::Rectangle<int> parentArea) const;

private:
    kl24::knob::Renderer knobRenderer;
    kl24::GainArtwork gainArtwork;
    juce::Typeface::Ptr monoTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackLookAndFeel)
};
