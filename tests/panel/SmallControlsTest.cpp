/*
 * Covers the small controls: the rack slider's hover and popup-click callbacks, the input-trim
 * fader bound to the processor's inputTrim parameter, the fader's value-to-height mapping, and the
 * power button's symbol geometry. The fixture's event helper builds a synthetic mouse event at
 * (10, 10) with chosen modifier keys, so mouse handlers can be called directly without any window.
 */
#include "PluginProcessor.h"
#include "ui/InputTrimControl.h"
#include "ui/PowerButton.h"
#include "ui/RackSlider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class SmallControls : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;

    static juce::MouseEvent event (juce::Component& c, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        // Positional MouseEvent arguments: the input source, position, modifiers, pressure,
        // orientation, rotation, the two tilts, the event and originating components, time,
        // mouse-down position and time, one click, and not dragged.
        return { juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, { 10.0f, 10.0f }, now, 1, false };
    }
};

TEST_F (SmallControls, RackSliderReportsHoverAndHandsPopupClicksToItsOwner)
{
    kl24::RackSlider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 80, 80);
    const juce::ModifierKeys popup (juce::ModifierKeys::rightButtonModifier);

    // Without callbacks it behaves as a plain slider.
    knob.mouseEnter (event (knob, {}));
    // With no callbacks set, these calls must go through as on a plain slider; they also show that
    // unset callbacks are optional.
    knob.mouseDown (event (knob, popup));
    knob.mouseUp (event (knob, popup));
    knob.mouseExit (event (knob, {}));

    std::vector<bool> hovers;
    int popups = 0;
    knob.onHover = [&] (bool over) { hovers.push_back (over); };
    knob.onPopupClick = [&] { ++popups; };

    knob.mouseEnter (event (knob, {}));
    knob.mouseDown (event (knob, popup));
    // The left-button press between the two right-button presses must not count, so popups ends at
    // 2; enter and exit must report true and then false, once each.
    knob.mouseDown (event (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    knob.mouseUp (event (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    knob.mouseDown (event (knob, popup));
    knob.mouseExit (event (knob, {}));

    EXPECT_EQ (hovers, (std::vector<bool> { true, false }));
    EXPECT_EQ (popups, 2);
}

TEST_F (SmallControls, InputTrimAttachesToItsParameterAndMapsItsTravel)
{
    KL24Processor processor;
    kl24::InputTrimControl trim (processor.parameters, juce::Font (juce::FontOptions (10.0f)), "inputTrim", "Trims the input.");
    const auto* parameter = processor.parameters.getParameter ("inputTrim");
    ASSERT_NE (parameter, nullptr);

    EXPECT_EQ (trim.getName(), "Input trim");
    EXPECT_EQ (trim.getTooltip(), "Trims the input.");
    EXPECT_EQ (trim.getTextValueSuffix(), " dB");
    EXPECT_EQ (trim.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_DOUBLE_EQ (trim.getMinimum(), processor.parameters.getParameterRange ("inputTrim").start);
    EXPECT_DOUBLE_EQ (trim.getMaximum(), processor.parameters.getParameterRange ("inputTrim").end);

    // Setting the slider with a synchronous notification must reach the parameter's raw value at
    // once, which shows the attachment is live.
    trim.setValue (6.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("inputTrim")->load(), 6.0f, 1.0e-4f);

    int popups = 0;
    trim.onPopupClick = [&] { ++popups; };
    trim.mouseDown (event (trim, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (popups, 1);

    // The track of the fader's layout is where its value is drawn: 22 to 76 pixels, 1.2 x (18 .. 63).
    kl24::InputTrimControl::Appearance appearance;
    // The track runs from 22 to 76 because the travel of 18 to 63 is scaled by 1.2 (21.6 and
    // 75.6), which round to 22 and 76, a height of 54.
    EXPECT_EQ (appearance.getSliderLayout (trim).sliderBounds, juce::Rectangle<int> (0, 22, 28, 54));
}

TEST_F (SmallControls, FaderTravelRunsFromSixtyThreeAtTheBottomToEighteenAtTheTop)
{
    struct Case
    {
        double value, low, high;
        float y;
    };
    // A linear map from [low, high] onto y 63 down to y 18, which is 45 pixels. Value 0 in -24..12
    // lies 24/36 of the way up, so y = 63 - 30 = 33.
    const Case cases[] { { -24.0, -24.0, 12.0, 63.0f },
                         { 12.0, -24.0, 12.0, 18.0f },
                         { 0.0, -24.0, 12.0, 63.0f - 24.0f / 36.0f * 45.0f },
                         // A range narrower than 1 is spread over a span of 1.
                         { 0.5, 0.0, 0.5, 63.0f - 0.5f * 45.0f },
                         { 0.0, 0.0, 0.0, 63.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (kl24::InputTrimControl::travelY (c.value, c.low, c.high), c.y) << c.value;
}

TEST_F (SmallControls, PowerSymbolLineStandsInTheGapOfItsRing)
{
    tamsel::bar::PowerButton power ("On");
    EXPECT_EQ (power.getTitle(), "Power");
    EXPECT_TRUE (power.getClickingTogglesState());

    float stroke = 0.0f;
    // symbol returns the path for a 39 x 27 box and writes the stroke width into its reference
    // argument.
    const auto symbol = tamsel::bar::PowerButton::symbol ({ 0.0f, 0.0f, 39.0f, 27.0f }, stroke);
    const juce::Point<float> centre (19.5f, 13.5f);
    // The ring radius is (27 - 1.2) x 0.125 = 3.225. The stroke is 0.27 of that, about 0.87, so
    // the floor of 0.9 is what applies here.
    const float r = (27.0f - 1.2f) * 0.125f;
    EXPECT_FLOAT_EQ (stroke, std::max (0.27f * r, 0.9f));

    // The ring leaves 36 degrees free on each side of straight up; the line runs up the middle.
    int ringPoints = 0;
    // Each flattened point within 0.05 of the ring radius counts as ring; any other point must lie
    // on the vertical through the centre and above it.
    for (juce::PathFlatteningIterator it (symbol); it.next();)
    {
        const juce::Point<float> p (it.x2, it.y2);
        if (std::abs (p.getDistanceFrom (centre) - r) < 0.05f)
        {
            const float fromUp = std::abs (centre.getAngleToPoint (p));
            // getAngleToPoint is 0 straight up, so 0.6283 radians (36 degrees), less 0.001 for
            // flattening error, is the smallest angle from up that a ring point may have.
            EXPECT_GE (fromUp, 0.6283f - 1.0e-3f);
            ++ringPoints;
        }
        else
        {
            EXPECT_FLOAT_EQ (p.x, centre.x);
            EXPECT_LT (p.y, centre.y);
        }
    }
    EXPECT_GT (ringPoints, 8);
}
} // namespace
