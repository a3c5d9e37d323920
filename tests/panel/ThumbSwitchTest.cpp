/*
 * Tests the thumb switch. A press chooses a position by which half of the art it lands in, and
 * arrow and space keys set or flip the position. Painting starts a timer that glides the lever and
 * lamps to the new position, and the switch describes itself for accessibility. upState is the
 * toggle value shown with the lever up, so cases check results relative to it. press calls
 * mouseDown before clicked, because clicked acts on the recorded press.
 */
#include "ui/ThumbSwitch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class ThumbSwitchTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;

    static void press (kl24::ThumbSwitch& s, float y)
    {
        const auto now = juce::Time::getCurrentTime();
        // The event has no modifiers and sits at x 29, the middle of the 58-wide switch; only y
        // differs between cases.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 29.0f, y }, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &s, &s, now, { 29.0f, y }, now, 1, false);
        s.mouseDown (e);
        // clicked is called by hand after mouseDown because no button click handling runs in this
        // test.
        s.clicked();
    }

    static void paint (kl24::ThumbSwitch& s)
    {
        // Painting into a throwaway image is what makes the switch update its lever and lamps in
        // the animation test.
        juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (image);
        s.paintEntireComponent (g, false);
    }
};

TEST_F (ThumbSwitchTest, UpperHalfSelectsUpAndLowerHalfSelectsDown)
{
    // The art starts 15 pixels down and is 3.5 * (2 * 3.1 + 2 * 0.75) pixels high; its middle is 28.475.
    struct Case
    {
        bool upState;
        float y;
        bool expectedUp;
    };
    // The middle of the art is 28.475, so y 28 is the upper half and y 29 the lower; 16 and 56 lie
    // near either end. Each y is tried with both upState values.
    const Case cases[] { { false, 28.0f, true }, { false, 29.0f, false }, { true, 28.0f, true },
                         { true, 29.0f, false }, { true, 16.0f, true }, { true, 56.0f, false } };

    for (const auto& c : cases)
    {
        kl24::ThumbSwitch s ("Switch", "UP", "DOWN", c.upState);
        s.setSize (58, 57);
        // Starts in the state opposite the expected one, so a press that did nothing fails the
        // check.
        s.setToggleState (! (c.expectedUp ? c.upState : ! c.upState), juce::dontSendNotification);
        press (s, c.y);
        EXPECT_EQ (s.getToggleState(), c.expectedUp ? c.upState : ! c.upState) << "up state " << c.upState << ", y " << c.y;
        EXPECT_EQ (s.currentLabel(), c.expectedUp ? "UP" : "DOWN");
    }
}

TEST_F (ThumbSwitchTest, ClickWithoutARecordedPressChangesNothing)
{
    kl24::ThumbSwitch s ("Switch", "INT", "EXT", false);
    // No mouseDown came first, so clicked has no recorded position and the state stays false.
    s.clicked();
    EXPECT_FALSE (s.getToggleState());
}

TEST_F (ThumbSwitchTest, ArrowKeysSelectAPositionAndSpaceFlipsIt)
{
    struct Case
    {
        bool upState, initial;
        int key;
        bool expected, consumed;
    };
    // Up selects upState and down its opposite, space flips the state, and an unrelated key
    // returns false and leaves the state alone.
    const Case cases[] {
        { false, true, juce::KeyPress::upKey, false, true },   { true, false, juce::KeyPress::upKey, true, true },
        { false, false, juce::KeyPress::downKey, true, true }, { false, true, juce::KeyPress::downKey, true, true },
        { true, true, juce::KeyPress::spaceKey, false, true }, { true, false, juce::KeyPress::spaceKey, true, true },
        { true, true, 'a', true, false },
    };

    for (const auto& c : cases)
    {
        kl24::ThumbSwitch s ("Switch", "ON", "OFF", c.upState);
        s.setToggleState (c.initial, juce::dontSendNotification);
        int notifications = 0;
        s.onClick = [&] { ++notifications; };

        EXPECT_EQ (s.keyPressed (juce::KeyPress (c.key)), c.consumed);
        EXPECT_EQ (s.getToggleState(), c.expected);
        // onClick counts the notifications: one when the key changed the state, none when it left
        // the state as it was.
        EXPECT_EQ (notifications, c.initial != c.expected ? 1 : 0) << "a change is reported once, no change not at all";
    }
}

TEST_F (ThumbSwitchTest, LeverAndLampsGlideToTheNewPositionThenTheTimerStops)
{
    kl24::ThumbSwitch s ("Sidechain source", "INT", "EXT", false);
    s.setSize (58, 57);
    s.setVisible (true);

    // The first paint places the lever and lamps at the current state without starting the timer.
    paint (s);
    EXPECT_FLOAT_EQ (s.leverPosition(), 0.0f) << "toggle state equal to the up state shows the lever up";
    EXPECT_FLOAT_EQ (s.upLampLevel(), 1.0f);
    EXPECT_FLOAT_EQ (s.downLampLevel(), 0.0f);
    EXPECT_FALSE (s.isTimerRunning()) << "the first paint snaps into place";

    s.setToggleState (true, juce::dontSendNotification);
    paint (s);
    ASSERT_TRUE (s.isTimerRunning());

    // The lamp closes 35 % of its distance per tick and settles within 0.001: ceil(log 0.001 / log 0.65) ticks.
    const int expectedTicks = (int) std::ceil (std::log (0.001) / std::log (0.65));
    int ticks = 0;
    float previousLever = s.leverPosition();
    // Ticks are driven by calling timerCallback directly; the cap of 200 stops a timer that never
    // settles from hanging the test.
    while (s.isTimerRunning() && ticks < 200)
    {
        s.timerCallback();
        ++ticks;
        EXPECT_GE (s.leverPosition(), previousLever) << "the lever moves one way only";
        // The two lamp levels must sum to 1 at every tick, so one fades in exactly as the other
        // fades out.
        EXPECT_NEAR (s.upLampLevel() + s.downLampLevel(), 1.0f, 1.0e-6f);
        previousLever = s.leverPosition();
    }

    EXPECT_EQ (ticks, expectedTicks);
    EXPECT_FALSE (s.isTimerRunning());
    EXPECT_FLOAT_EQ (s.leverPosition(), 1.0f);
    EXPECT_FLOAT_EQ (s.downLampLevel(), 1.0f);
    EXPECT_FLOAT_EQ (s.upLampLevel(), 0.0f);

    // Repainting a switch that has settled must not start the timer again.
    paint (s);
    EXPECT_FALSE (s.isTimerRunning()) << "a settled switch does not animate again";
}

TEST_F (ThumbSwitchTest, DescribesItselfForAccessibility)
{
    kl24::ThumbSwitch s ("Adaptive recovery", "ON", "OFF", true);
    EXPECT_EQ (s.getTitle(), "Adaptive recovery");
    EXPECT_EQ (s.getDescription(), "Thumb switch. Up selects ON, down selects OFF.");
    EXPECT_TRUE (s.getWantsKeyboardFocus());
    // A click does not toggle the switch on its own; the press position or the key decides the
    // state.
    EXPECT_FALSE (s.getClickingTogglesState());
}
} // namespace
