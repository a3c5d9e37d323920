/*
 * Checks how RackLookAndFeel sizes and places tooltips. tooltipLayout wraps the text.
 * tooltipBounds puts the box beside a pointer inside a parent rectangle and, given a control
 * rectangle, steps it off that control. tooltipAvoidArea decides which hovered component counts as
 * that control. The fixture's sizeOf derives the expected box size from tooltipLayout, so the
 * placement checks follow the font rather than fixed pixel sizes. tooltipAvoidArea returns an
 * empty area until tooltipHost is set, so the last test sets it partway through.
 */
#include "ui/RackLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// A short label, used where only the position of the box matters.
const juce::String shortTip ("Screen lock");
// Long enough that, unwrapped, it is wider than 480 pixels, as the wrap test asserts before
// relying on it.
const juce::String longTip ("Threshold: the level above which the compressor starts to reduce the gain. "
                            "Lower it to compress more of the signal; the readout shows the value in dBFS.");

class TooltipPlacement : public ::testing::Test
{
protected:
    // Declared before lookAndFeel, so JUCE's GUI state exists while the look-and-feel and its
    // fonts are built, and is torn down after them.
    juce::ScopedJuceInitialiser_GUI juce;
    RackLookAndFeel lookAndFeel;

    // Size of the tip as the placement must size it: the text plus 8 pixels each side and 6 above
    // and below, never wider than the parent or 240 pixels.
    juce::Point<int> sizeOf (const juce::String& text, juce::Rectangle<int> parent) const
    {
        // In the 1160-pixel editor the limit is 240, the text wraps at 224 and the box is at most
        // 240 wide. In the 200-pixel parent of the clamping test the limit is 200 and the text
        // wraps at 184.
        const int limit = std::min (parent.getWidth(), 240);
        const auto layout = lookAndFeel.tooltipLayout (text, (float) (limit - 16));
        // The width is rounded up, padded by 16 and capped again, since a line may come out close
        // to the wrap width. The height only gains 12 and is not capped here.
        return { std::min ((int) std::ceil (layout.getWidth()) + 16, limit), (int) std::ceil (layout.getHeight()) + 12 };
    }
};

TEST_F (TooltipPlacement, OpensTowardsTheMiddleOfTheEditorFromEachQuarter)
{
    // Its middle is at (580, 164.5), so each pointer below lies in a different quarter.
    const juce::Rectangle<int> editor (0, 0, 1160, 329);
    const auto size = sizeOf (shortTip, editor);

    struct Case
    {
        juce::Point<int> pointer;
        bool leftOfPointer, abovePointer;
    };
    // Each pointer expects a box 12 pixels off in both axes, on the side facing the middle. For
    // (1000, 50) that is x = 1000 - 12 - width and y = 62.
    const Case cases[] { { { 100, 50 }, false, false },
                         { { 1000, 50 }, true, false },
                         { { 100, 280 }, false, true },
                         { { 1000, 280 }, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pointer.toString());
        const auto r = lookAndFeel.tooltipBounds (shortTip, c.pointer, editor, {});
        EXPECT_EQ (r.getWidth(), size.x);
        EXPECT_EQ (r.getHeight(), size.y);
        EXPECT_EQ (r.getX(), c.leftOfPointer ? c.pointer.x - 12 - size.x : c.pointer.x + 12);
        EXPECT_EQ (r.getY(), c.abovePointer ? c.pointer.y - 12 - size.y : c.pointer.y + 12);
    }
}

TEST_F (TooltipPlacement, IsClampedIntoTheParentArea)
{
    const juce::Rectangle<int> parent (100, 50, 200, 120);
    const auto size = sizeOf (longTip, parent);
    // The pointer at x 110 would put a right-hand box at 122, so anything wider than 300 - 122 =
    // 178 would pass the parent's right edge at 300.
    ASSERT_GT (size.x, 300 - 122) << "the tip must be too wide to open right of the pointer";

    // Right of the pointer would leave the parent; below the middle it opens upwards but stays inside.
    const auto r = lookAndFeel.tooltipBounds (longTip, { 110, 160 }, parent, {});
    // Pushed back left until its right edge meets the parent's right edge at 300.
    EXPECT_EQ (r.getX(), 300 - size.x);
    // The box opens above the pointer at 160 - 12 - height, then is clamped between the parent's
    // top (50) and the lowest top that still fits. A box taller than 120 therefore gets the top
    // 50.
    EXPECT_EQ (r.getY(), std::clamp (160 - 12 - size.y, 50, 50 + std::max (120 - size.y, 0)));
    // A box taller than the parent is cut to the parent's 120-pixel height.
    EXPECT_EQ (r.getHeight(), std::min (size.y, 120));
    EXPECT_TRUE (parent.contains (r));

    // A pointer near the top-left corner of a parent offset from the origin.
    const auto corner = lookAndFeel.tooltipBounds (shortTip, { 290, 52 }, parent, {});
    EXPECT_GE (corner.getX(), parent.getX());
    EXPECT_LE (corner.getRight(), parent.getRight());
    // 52 + 12, the usual gap below the pointer.
    EXPECT_EQ (corner.getY(), 64);
}

TEST_F (TooltipPlacement, WrapsLongTextWithinTwoHundredAndFortyPixels)
{
    // Measured at a 2000-pixel wrap width, the single line is more than twice the 240 cap.
    ASSERT_GT (lookAndFeel.tooltipLayout (longTip, 2000.0f).getWidth(), 480.0f) << "one line would be very wide";
    // In the 1160-pixel editor the 240 cap is the only limit on width.
    const auto wide = lookAndFeel.tooltipBounds (longTip, { 100, 50 }, { 0, 0, 1160, 329 }, {});
    EXPECT_LE (wide.getWidth(), 240);
    EXPECT_GT (wide.getWidth(), 200) << "lines fill most of the width";
    // A single line in the same font is the yardstick for how tall the wrapped box has become.
    const auto oneLine = lookAndFeel.tooltipLayout ("Threshold", 1000.0f);
    EXPECT_GT (wide.getHeight(), 2 * (int) std::ceil (oneLine.getHeight())) << "the text wraps onto several lines";

    // A parent narrower than 240 becomes the cap itself.
    const auto narrow = lookAndFeel.tooltipBounds (longTip, { 10, 10 }, { 0, 0, 150, 329 }, {});
    EXPECT_LE (narrow.getWidth(), 150);

    // 224 is the 240 cap minus 8 pixels of padding on each side. The first two wrapped lines must
    // each fit within it.
    for (const auto& line : { 0, 1 })
        EXPECT_LE (lookAndFeel.tooltipLayout (longTip, 224.0f).getLine (line).getLineBoundsX().getLength(), 224.0f);
}

TEST_F (TooltipPlacement, StepsAroundASmallHoveredControlInTheOrderRightLeftBelowAbove)
{
    const juce::Rectangle<int> editor (0, 0, 1160, 329);
    const auto tip = sizeOf (shortTip, editor);
    const juce::Rectangle<int> narrowEditor (0, 0, 600, 329);
    const auto wideTip = sizeOf (longTip, narrowEditor);
    // The control spans x 170..430 of the 600-pixel editor. With the 12-pixel gap, 158 pixels
    // remain on its left and 158 on its right, so a box wider than 170 fits on neither side.
    ASSERT_GT (wideTip.x, 170) << "too wide for either side of the 260-pixel control below";

    struct Case
    {
        const char* name;
        juce::Rectangle<int> parent, control;
        juce::Point<int> pointer;
        const juce::String& text;
        juce::Point<int> expected;
    };
    // Side steps sit 12 pixels from the control's edge and keep the pointer's y + 12 (552 = 540 +
    // 12, 127 = 115 + 12). Steps below or above keep the pointer's x + 12 (312 = 300 + 12) and sit
    // 12 pixels from the control's edge (142 = 130 + 12).
    const Case cases[] {
        // Room on the right.
        { "right", editor, { 500, 100, 40, 30 }, { 520, 115 }, shortTip, { 552, 127 } },
        // At the right edge: the right side is clamped back onto the control, the left side is free.
        { "left", editor, { 1100, 100, 50, 30 }, { 1120, 115 }, shortTip, { 1100 - 12 - tip.x, 127 } },
        // A wide tip fits on neither side of a 260-pixel control, so it goes below, keeping its x.
        { "below", narrowEditor, { 170, 100, 260, 30 }, { 300, 115 }, longTip, { 312, 142 } },
        // The same control at the bottom edge: above it.
        { "above", narrowEditor, { 170, 280, 260, 30 }, { 300, 295 }, longTip, { 312, 280 - 12 - wideTip.y } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto preferred = lookAndFeel.tooltipBounds (c.text, c.pointer, c.parent, {});
        // Without an avoid rectangle the box must overlap the control, otherwise the case would
        // not exercise the stepping.
        ASSERT_TRUE (preferred.intersects (c.control)) << "the case must start from a covered control";

        // The same call, now with the control as the rectangle to keep clear of.
        const auto r = lookAndFeel.tooltipBounds (c.text, c.pointer, c.parent, c.control);
        EXPECT_EQ (r.getPosition(), c.expected);
        EXPECT_FALSE (r.intersects (c.control));
        EXPECT_TRUE (c.parent.contains (r));
    }
}

TEST_F (TooltipPlacement, KeepsThePreferredPlaceWhenNoAlternativeFits)
{
    // Only 60 pixels high, with the control covering rows 10..50. The expected result is the
    // preferred box, unchanged.
    const juce::Rectangle<int> parent (0, 0, 300, 60);
    const juce::Rectangle<int> control (100, 10, 120, 40);
    const auto preferred = lookAndFeel.tooltipBounds (longTip, { 150, 20 }, parent, {});
    EXPECT_EQ (lookAndFeel.tooltipBounds (longTip, { 150, 20 }, parent, control), preferred);
}

TEST_F (TooltipPlacement, AvoidsOnlyControlsInsideTheHostThatAreSmallEnough)
{
    juce::Component editor, panel, small, half, tall, stranger;
    editor.setBounds (0, 0, 1160, 329);
    panel.setBounds (200, 40, 800, 280);
    editor.addAndMakeVisible (panel);
    small.setBounds (30, 20, 40, 30);
    panel.addAndMakeVisible (small);
    half.setBounds (0, 0, 580, 30);
    editor.addAndMakeVisible (half);
    tall.setBounds (0, 0, 100, 329);
    editor.addAndMakeVisible (tall);
    // Never added to any component, so it lies outside the host.
    stranger.setBounds (10, 10, 20, 20);

    const juce::Rectangle<int> parent = editor.getLocalBounds();
    // With tooltipHost unset, every component is ignored.
    EXPECT_TRUE (lookAndFeel.tooltipAvoidArea (&small, parent).isEmpty()) << "no host set";

    lookAndFeel.tooltipHost = &editor;
    // Bounds come back in the host's coordinates: the panel's offset (200, 40) plus the control's
    // own (30, 20).
    EXPECT_EQ (lookAndFeel.tooltipAvoidArea (&small, parent), juce::Rectangle<int> (230, 60, 40, 30));
    // 580 is exactly half of the 1160-pixel parent and is rejected. 579, two lines below, is
    // accepted, so the width must be strictly less than half.
    EXPECT_TRUE (lookAndFeel.tooltipAvoidArea (&half, parent).isEmpty()) << "half as wide as the editor";
    half.setSize (579, 30);
    EXPECT_EQ (lookAndFeel.tooltipAvoidArea (&half, parent), juce::Rectangle<int> (0, 0, 579, 30));
    // The full parent height, 329, is rejected.
    EXPECT_TRUE (lookAndFeel.tooltipAvoidArea (&tall, parent).isEmpty()) << "as tall as the editor";
    EXPECT_TRUE (lookAndFeel.tooltipAvoidArea (&stranger, parent).isEmpty()) << "outside the host";
    EXPECT_TRUE (lookAndFeel.tooltipAvoidArea (nullptr, parent).isEmpty());
}
} // namespace
