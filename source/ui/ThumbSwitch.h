#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24
{
/** A two-position lever switch with an LED and a printed label for each position.

    Clicking the upper half selects the up position, the lower half the down position; the arrow keys
    select a position and the space bar flips it. The lever and the lamps glide to their new place. */
class ThumbSwitch : public juce::Button,
                    public juce::Timer
{
public:
    /** Drawing unit of the proportions below, in pixels. */
    static constexpr float unit = 3.5f;

    // Proportions of the switch art, in units.
    float bodyWidth = 14.0f;    // width of the switch body
    float ledOffset = 3.1f;     // distance of each LED from the body's centre line
    float leverTravel = 0.9f;   // lever's offset from the centre in either position
    float slotInset = 0.6f;     // lever slot's inset from the LED lines
    float leverGap = 0.1f;      // clearance between the lever and the slot's ends
    float margin = 0.75f;       // space around the body
    float slotSide = 0.6f;      // lever slot's inset from the body's sides
    float gripHeight = 0.3f;    // grip pad height, as a fraction of the lever's height
    float leverWidth = 0.7f;    // lever width, as a fraction of the body's width
    float ledHeight = 0.7f;     // LED lens height
    float ledWidth = 0.95f;     // LED lens width, as a fraction of the body's width
    float gripWidth = 0.7f;     // grip pad width, as a fraction of the lever's width

    /** LED colour of each position; transparent means that position has no lamp. */
    juce::Colour upLedColour { 0xff42b9ff };
    juce::Colour downLedColour { 0xffff3b3b };

    /** Font of the two position labels. */
    juce::Font labelFont { juce::FontOptions (11.0f) };

    /** `upState` is the toggle state that the up position stands for. */
    ThumbSwitch (const juce::String& name, const juce::String& upLabel, const juce::String& downLabel, bool upState);
    ~ThumbSwitch() override;

    /** The label of the position the switch is in. */
    const juce::String& currentLabel() const;
    /** Lever position, 0 up to 1 down (-1 before the first paint). */
    float leverPosition() const { return lever; }
    /** Brightness of the up and down lamps, 0 to 1. */
    float upLampLevel() const { return upLamp; }
    float downLampLevel() const { return downLamp; }

    /** The switch art's rectangle in component coordinates. */
    juce::Rectangle<float> artArea() const;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    using juce::Button::clicked;
    void clicked() override;
    void timerCallback() override;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::String upLabel, downLabel;
    bool upState;
    float pressY = -1.0f;
    float lever = -1.0f;
    float upLamp = 0.0f;
    float downLamp = 0.0f;

    float target() const;
    void drawLed (juce::Graphics&, juce::Rectangle<float> area, int index) const;
    void drawSwitch (juce::Graphics&, juce::Rectangle<float> area, bool highlighted) const;
    void drawSlot (juce::Graphics&, juce::Rectangle<float> area) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbSwitch)
};
} // namespace kl24
