/*
 * Tests the ink-drawn screen widgets: how press, enablement, active and hover states set the alpha
 * of the shared ink colour, and that painted pixels follow it. It also covers titles and tooltips,
 * the A/B button's copy gesture, the reset gestures of a setting, and the click shield's timed
 * hold. mouseEventOn builds synthetic events so mouse handlers can be called directly, and
 * strongestAlpha renders a component into an offscreen image. The components are never shown on a
 * display. Only the click-shield test runs the message loop, because it waits on a timer.
 */
#include "editor/screen/ABButton.h"
#include "editor/screen/ArrowButton.h"
#include "editor/screen/ClickShield.h"
#include "editor/screen/IconButton.h"
#include "editor/screen/Ink.h"
#include "editor/screen/LockButton.h"
#include "editor/screen/NavMark.h"
#include "editor/screen/ScreenChoice.h"
#include "editor/screen/ScreenLink.h"
#include "editor/screen/ScreenSetting.h"
#include "editor/screen/ScreenToggle.h"
#include "editor/screen/StepButton.h"
#include "editor/screen/TextAction.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace kl24::screen;

// The event sits at the component's centre, with the down position and time equal to the current
// ones, so the click count comes only from clicks.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const auto position = component.getLocalBounds().toFloat().getCentre();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false };
}

/** The strongest alpha the component paints: its ink strength where a shape covers whole pixels. */
int strongestAlpha (juce::Component& component)
{
    // The image starts fully transparent, so any alpha found afterwards was painted by the
    // component.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // Passing false keeps the component's own alpha level in the painted result.
        component.paintEntireComponent (g, false);
    }
    // Anti-aliased edge pixels come out weaker, so the maximum over all pixels is the ink strength
    // itself wherever a shape covers a whole pixel.
    int strongest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            strongest = juce::jmax (strongest, (int) image.getPixelAt (x, y).getAlpha());
    return strongest;
}

// Precedence read from the table: disabled gives 0.25 whatever else holds; then pressed gives 1.0;
// then active gives 1.0; then hover gives 0.9; otherwise 0.68.
TEST (InkAlpha, FollowsPressThenEnablementThenActiveThenHover)
{
    struct Case
    {
        bool enabled, active, highlighted, down;
        float alpha;
    };
    const Case cases[] = {
        { true, false, false, false, 0.68f }, { true, false, true, false, 0.9f },
        { true, false, false, true, 1.0f },   { true, false, true, true, 1.0f },
        { true, true, false, false, 1.0f },   { true, true, true, false, 1.0f },
        { false, false, false, false, 0.25f }, { false, true, false, false, 0.25f },
        { false, false, true, false, 0.25f },  { false, true, true, true, 0.25f },
    };

    ArrowButton button ("Next page", true);
    for (const auto& c : cases)
    {
        button.setEnabled (c.enabled);
        button.active = c.active;
        EXPECT_FLOAT_EQ (button.stateAlpha (c.highlighted, c.down), c.alpha)
            << "enabled " << c.enabled << " active " << c.active << " over " << c.highlighted << " down " << c.down;
        // The colour must be exactly the ink colour at that alpha, so drawn colour and alpha
        // cannot drift apart.
        EXPECT_EQ (button.stateColour (c.highlighted, c.down), ink.withAlpha (c.alpha));
    }
}

TEST (InkAlpha, DisabledButtonsDrawFaintAndPressedOnesFull)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);

    std::vector<std::unique_ptr<InkButton>> buttons;
    buttons.push_back (std::make_unique<ArrowButton> ("Previous page", false));
    buttons.push_back (std::make_unique<StepButton> ("Next preset", true));
    buttons.push_back (std::make_unique<IconButton> ("Save", square, true));

    for (auto& button : buttons)
    {
        button->setBounds (0, 0, 20, 24);

        button->setEnabled (false);
        // The tolerance of 1 covers rounding: 0.25 × 255 is 63.75 and 0.68 × 255 is 173.4, neither
        // a whole alpha.
        EXPECT_NEAR (strongestAlpha (*button), 0.25 * 255, 1.0) << button->getName();

        button->setEnabled (true);
        EXPECT_NEAR (strongestAlpha (*button), 0.68 * 255, 1.0) << button->getName();

        // setState forces hover and press without any mouse, so painting can be checked for each
        // state.
        button->setState (juce::Button::buttonOver);
        EXPECT_NEAR (strongestAlpha (*button), 0.9 * 255, 1.0) << button->getName();

        button->setState (juce::Button::buttonDown);
        EXPECT_EQ (strongestAlpha (*button), 255) << button->getName();
    }
}

// Each widget is first put in its most visible state (toggled on, value set, marked active), so
// the disabled check cannot pass merely because little is drawn.
TEST (InkAlpha, EveryDisabledWidgetDrawsNoStrongerThanTheDisabledInk)
{
    std::vector<std::unique_ptr<juce::Component>> widgets;
    auto save = std::make_unique<TextAction> ("SAVE");
    save->setButtonText ("SAVE");
    widgets.push_back (std::move (save));
    auto toggle = std::make_unique<ScreenToggle> ("Safety clip", "SAFETY CLIP");
    toggle->setToggleState (true, juce::dontSendNotification);
    widgets.push_back (std::move (toggle));
    auto choice = std::make_unique<ScreenChoice> ("VU reference", "VU REF");
    choice->valueText = "0 VU = -18 dBFS";
    widgets.push_back (std::move (choice));
    auto folder = std::make_unique<ScreenChoice> ("Preset folder", "FOLDER");
    folder->valueText = "Drums";
    folder->dropDown = true;
    widgets.push_back (std::move (folder));
    auto link = std::make_unique<ScreenSetting> ("Stereo link", "LINK", 100.0);
    link->setRange (0.0, 100.0);
    link->setValue (100.0);
    widgets.push_back (std::move (link));
    widgets.push_back (std::make_unique<ScreenLink> ("Manual", "MANUAL", juce::URL ("https://example.invalid/manual")));
    widgets.push_back (std::make_unique<ABButton>());
    auto lock = std::make_unique<LockButton> ("Screen lock");
    lock->setToggleState (true, juce::dontSendNotification);
    widgets.push_back (std::move (lock));
    auto mark = std::make_unique<NavMark> ("METER");
    mark->active = true;
    widgets.push_back (std::move (mark));

    for (auto& widget : widgets)
    {
        widget->setBounds (0, 0, 120, 20);
        EXPECT_GT (strongestAlpha (*widget), 0.6 * 255) << widget->getName();
        widget->setEnabled (false);
        const int disabled = strongestAlpha (*widget);
        // The extra 1 allows for rounding of disabledInkAlpha × 255 to a whole alpha.
        EXPECT_LE (disabled, disabledInkAlpha * 255 + 1) << widget->getName();
        EXPECT_GT (disabled, 0) << widget->getName() << " still shows";
    }
}

TEST (ScreenWidgets, TitlesAndTooltipsNameWhatTheyDo)
{
    ArrowButton previous ("Previous page", false);
    EXPECT_EQ (previous.getTitle(), "Previous page");
    EXPECT_EQ (previous.getTooltip(), "Previous page.");
    EXPECT_TRUE (previous.getWantsKeyboardFocus());

    NavMark meter ("METER");
    EXPECT_EQ (meter.getTitle(), "METER");
    EXPECT_EQ (meter.getTooltip(), "Show the meter page.");
    // The tooltip turns the underscored upper-case name into lower-case words.
    EXPECT_EQ (NavMark ("GAIN_REDUCTION").getTooltip(), "Show the gain reduction page.");

    ABButton ab;
    EXPECT_EQ (ab.getName(), "A/B compare");
    EXPECT_EQ (ab.getTitle(), "A/B compare");

    ScreenToggle toggle ("Safety clip", "SAFETY CLIP");
    EXPECT_EQ (toggle.getTitle(), "Safety clip");
    EXPECT_TRUE (toggle.getClickingTogglesState());
}

// Right click and control-left click are both the copy gesture; plain left mouseDown copies
// nothing, and none of these fires onClick.
TEST (ABButton, PopupClickCopiesOnlyWhenACopyCallbackIsSet)
{
    ABButton ab;
    ab.setBounds (0, 0, 26, 20);
    int copies = 0;
    int clicks = 0;
    ab.onClick = [&] { ++clicks; };

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto controlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // No onCopy set yet, so this right click must do nothing.
    ab.mouseDown (mouseEventOn (ab, right));
    EXPECT_EQ (copies, 0);

    ab.onCopy = [&] { ++copies; };
    ab.mouseDown (mouseEventOn (ab, right));
    EXPECT_EQ (copies, 1);
    ab.mouseDown (mouseEventOn (ab, controlLeft));
    EXPECT_EQ (copies, 2);
    ab.mouseDown (mouseEventOn (ab, left));
    EXPECT_EQ (copies, 2);
    EXPECT_EQ (clicks, 0);
}

TEST (ScreenSetting, DoubleClickAndAltClickReturnToTheDefault)
{
    ScreenSetting link ("Stereo link", "LINK", 100.0);
    link.setBounds (0, 0, 90, 14);
    link.setRange (0.0, 100.0, 1.0);
    EXPECT_EQ (link.getTitle(), "Stereo link");

    link.setValue (40.0);
    // The value is shown as a whole percent after two spaces; 12.6 below rounds to 13.
    EXPECT_EQ (link.getDisplayText(), "LINK  40 %");
    link.mouseDoubleClick (mouseEventOn (link, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
    // The default is the 100 given to the constructor, restored by the double-click here and by
    // the alt-click below.
    EXPECT_DOUBLE_EQ (link.getValue(), 100.0);

    link.setValue (12.6);
    EXPECT_EQ (link.getDisplayText(), "LINK  13 %");
    link.mouseDown (mouseEventOn (link, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
    EXPECT_DOUBLE_EQ (link.getValue(), 100.0);
}

// The dispatch loop can be stopped only once per process, so every wait on timers lives in this one test.
TEST (ClickShield, CatchesClicksOverThePageForTheDoubleClickIntervalThenLetsThemThrough)
{
    juce::Component screen;
    screen.setBounds (0, 0, 200, 100);
    // getComponentAt returns nothing for an invisible component, so the parent must be visible for
    // the hit checks below.
    screen.setVisible (true);

    // Added hidden with addChildComponent; only raise shows it.
    ClickShield shield;
    shield.setInterceptsMouseClicks (true, false);
    shield.setBounds (screen.getLocalBounds());
    screen.addChildComponent (shield);

    // A page widget added after the shield lies above it until the shield is raised.
    juce::TextButton page ("Page widget");
    page.setBounds (10, 10, 50, 20);
    screen.addAndMakeVisible (page);
    ASSERT_EQ (screen.getComponentAt (20, 20), &page);

    // raise both shows the shield and brings it in front, so it catches hits over the page widget
    // and over empty parts of the page alike.
    shield.raise();
    EXPECT_TRUE (shield.isVisible());
    EXPECT_EQ (screen.getComponentAt (20, 20), &shield);
    EXPECT_EQ (screen.getComponentAt (150, 80), &shield);

    // A shield destroyed while raised must not be touched by its pending hide.
    {
        // doomed is destroyed while its hide is still pending; the run below must then pass
        // without touching it.
        ClickShield doomed;
        screen.addChildComponent (doomed);
        doomed.raise();
    }

    // The loop is stopped 400 ms after the hold ends, which leaves the shield's own hide time to
    // fire first; runDispatchLoop blocks until then.
    juce::Timer::callAfterDelay (ClickShield::holdMilliseconds() + 400,
                                 [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();

    // Once the hold is over the shield hides, and hits reach the page widget again.
    EXPECT_FALSE (shield.isVisible());
    EXPECT_EQ (screen.getComponentAt (20, 20), &page);
}
} // namespace
