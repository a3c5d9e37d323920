// The dynamics page on a real processor: handle drags through its parameter attachments, the undo
// history and host gestures they make, the live readout and the detector dot.
#include "PartialRepaint.h"
#include "ViewFixture.h"

#include "editor/dynamics/DynamicsView.h"
#include "ui/ScreenPalette.h"

#include "RecordingContext.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// These hard-code a 312 by 131 view, less 44 and 60 pixels of margin, so they match the handles
// only while the fixture's view has that size. px maps -72 dB to x = 24 and +12 dB to 24 + W. py
// maps +12 dB to y = 18 and -72 dB to 18 + H.
constexpr double W = 312.0 - 44.0, H = 131.0 - 60.0;
// Example: px(-18) = 24 + 268 x 54 / 84, about 196.3.
double px (double dB) { return 24.0 + W * (dB + 72.0) / 84.0; }
double py (double dB) { return 18.0 + H - H * (dB + 72.0) / 84.0; }

/** Counts gesture starts and ends the host would see for one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters in the destructor, so a counter must not outlive
    // its parameter. Tests declare it as a local, which ends before the fixture's processor.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // A balanced drag leaves begins == ends, and a drag still open shows ends one short.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

class DynamicsViewTest : public ViewFixture
{
protected:
    // Held by pointer so that a test can destroy the view in the middle of a drag. It is built
    // from the fixture's processor, which the base class has already constructed.
    std::unique_ptr<DynamicsView> view = std::make_unique<DynamicsView> (processor);
    // The knob indices that onAdjust reports, in order. Tests see one entry for the grab and one
    // for each drag step.
    std::vector<std::size_t> adjusted;

    DynamicsViewTest()
    {
        // The bounds must match the size that px and py assume.
        view->setBounds (0, 0, viewWidth, viewHeight);
        view->onAdjust = [this] (std::size_t knob) { adjusted.push_back (knob); };
    }

    // Defaults to the left button; a test passes the right button to check that it grabs nothing.
    // release sends no modifiers.
    void press (juce::Point<float> at, juce::ModifierKeys mods = left()) { view->mouseDown (mouse (*view, at, mods)); }
    void dragTo (juce::Point<float> at) { view->mouseDrag (mouse (*view, at, left())); }
    void release (juce::Point<float> at) { view->mouseUp (mouse (*view, at)); }

    /** Grabs a handle and drags it to a point in one step. */
    void drag (int handle, juce::Point<float> to)
    {
        // Pressing on the handle's own position lets hit-testing pick it. ASSERT in a void helper
        // returns only from the helper, so the test goes on but the failure is recorded.
        const auto from = view->handlePosition (handle);
        press (from);
        ASSERT_EQ (view->draggedHandle(), handle);
        dragTo (to);
        release (to);
    }

    /** What a paint asks to fill, without rasterising anything. */
    RecordingContext record()
    {
        // Nothing is rasterised; the context only counts what the paint asks for.
        RecordingContext context;
        juce::Graphics g (context);
        view->paint (g);
        return context;
    }

    /** Filled 4-pixel discs in the accent colour: the detector dot. */
    static std::vector<juce::Rectangle<float>> dots (const RecordingContext& c)
    {
        // Keeps only filled ellipses in the accent colour that are 4 pixels wide, which sets the
        // dot apart from any other ellipse.
        std::vector<juce::Rectangle<float>> found;
        for (const auto& e : c.ellipses)
            if (e.filled && e.colour == kl24::screen::accent && std::abs (e.area.getWidth() - 4.0f) < 1.0e-4f)
                found.push_back (e.area);
        return found;
    }
};

TEST_F (DynamicsViewTest, DragsSetTheParameterTheHandleFollows)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        int handle;
        juce::Point<double> to;
        const char* id;
        float expected;
    };
    // e is the envelope strip's base line, viewHeight - 28. The attack axis spans 0.05 to 400 ms
    // (a ratio of 8000) over 40 % of W, and the release axis spans 5 ms to 10 s (a ratio of 2000)
    // over the other 60 %.
    const double e = viewHeight - 28.0;
    const double attackAxis = 0.4 * W / std::log (8000.0);
    const double releaseAxis = 0.6 * W / std::log (2000.0);
    // For the time handles, the drag sets the effective time and the contour is undone to give the
    // parameter. Contour +100 doubles the attack, so a 10 ms line gives 5 ms. Contour -100 scales
    // the release by 0.4, so a 400 ms point gives 1000 ms.
    const std::vector<Case> cases {
        { "threshold to -33.3 dB", { { "threshold", -10.0f } }, 0, { px (-33.3), 50.0 }, "threshold", -33.3f },
        { "threshold beyond the plot clamps to -60", { { "threshold", -10.0f } }, 0, { -5000.0, 50.0 }, "threshold", -60.0f },
        { "threshold right of 0 dB clamps to 0", { { "threshold", -10.0f } }, 0, { 5000.0, 50.0 }, "threshold", 0.0f },
        { "ratio far below the unity line stops at 20", { { "threshold", -20.0f } }, 1, { 200.0, 1.0e6 }, "ratio", 20.0f },
        { "ratio above the unity line gives 1", { { "threshold", -20.0f } }, 1, { 200.0, -1.0e6 }, "ratio", 1.0f },
        // Ratio handle at -20 + 20.8 = 0.8 dB input, 20.8 over a 6 dB knee: pulled to 0.8 - 0.5 x 20.8 gives 2:1.
        { "ratio 2:1", { { "threshold", -20.0f } }, 1, { 0.0, py (0.8 - 0.5 * 20.8) }, "ratio", 2.0f },
        { "knee within 5 dB of the threshold gives 0", { { "threshold", -30.0f }, { "knee", 12.0f } }, 2, { px (-26.0), 40.0 }, "knee", 0.0f },
        { "knee 9 dB over: 2 x 4 = 8", { { "threshold", -30.0f }, { "knee", 2.0f } }, 2, { px (-21.0), 40.0 }, "knee", 8.0f },
        { "knee at contour +50: 2 x 4 - 3 = 5", { { "threshold", -30.0f }, { "knee", 2.0f }, { "contour", 50.0f } }, 2, { px (-21.0), 40.0 }, "knee", 5.0f },
        { "knee at contour -100: 2 x 4 / 0.5 = 16", { { "threshold", -30.0f }, { "knee", 2.0f }, { "contour", -100.0f } }, 2, { px (-21.0), 40.0 }, "knee", 16.0f },
        // Makeup: output at +12 dB input is 12 - 0.75 x 30 = -10.5 dB for -18 dB and 4:1 with a 6 dB knee.
        { "makeup +7 dB", { { "threshold", -18.0f } }, 3, { 300.0, py (-10.5 + 7.0) }, "makeup", 7.0f },
        { "attack to the 10 ms line at contour +100 sets 5 ms", { { "contour", 100.0f } }, 4, { 24.0 + attackAxis * std::log (10.0 / 0.05), e + 10.0 }, "attack", 5.0f },
        { "attack left of the strip clamps to 0.1 ms", { { "contour", 0.0f } }, 4, { -3000.0, e }, "attack", 0.1f },
        { "release to the 400 ms point at contour -100 sets 1000 ms", { { "contour", -100.0f } }, 5, { 24.0 + 0.4 * W + releaseAxis * std::log (400.0 / 5.0), e }, "release", 1000.0f },
        { "release right of the strip clamps to 2000 ms", { { "contour", 0.0f } }, 5, { 1.0e7, e }, "release", 2000.0f },
    };

    for (const auto& c : cases)
    {
        // getDefaultValue is normalised, so it is converted back before set. Resetting all seven
        // parameters stops one case's drag from leaking into the next.
        for (const char* id : { "threshold", "ratio", "knee", "makeup", "attack", "release", "contour" })
            set (id, parameter (id).convertFrom0to1 (parameter (id).getDefaultValue()));
        for (const auto& [id, v] : c.settings)
            set (id, v);
        // Targets are computed in double and sent as float mouse positions.
        drag (c.handle, c.to.toFloat());
        const auto& range = parameter (c.id).getNormalisableRange();
        // The stored value is quantised to the range's interval, so the expected value is snapped
        // and compared within half a step.
        EXPECT_NEAR (value (c.id), range.snapToLegalValue (c.expected), 0.5f * range.interval + 1.0e-4f) << c.what;
        // The release must leave no handle grabbed.
        EXPECT_EQ (view->draggedHandle(), -1) << c.what;
    }
}

TEST_F (DynamicsViewTest, OneDragIsOneUndoStepAndOneHostGesture)
{
    set ("threshold", -10.0f);
    // Clearing the history after the set leaves the drag as the only undoable change.
    processor.undoManager.clearUndoHistory();
    GestureCounter gestures (parameter ("threshold"));

    press (view->handlePosition (DynamicsView::threshold));
    for (const double dB : { -15.0, -22.0, -31.0, -40.0 })
        dragTo ({ static_cast<float> (px (dB)), 40.0f });
    release ({ static_cast<float> (px (-40.0)), 40.0f });

    EXPECT_FLOAT_EQ (value ("threshold"), -40.0f);
    // The four intermediate moves must not open gestures of their own.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // The knob index of threshold on the grab and each of the four steps.
    EXPECT_EQ (adjusted, std::vector<std::size_t> (5, 0));

    // A single undo returns to -10 and leaves nothing more to undo, so the grab and all four moves
    // formed one step.
    ASSERT_TRUE (processor.undoManager.canUndo());
    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), -10.0f);
    EXPECT_FALSE (processor.undoManager.canUndo());
    processor.redoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), -40.0f);
}

TEST_F (DynamicsViewTest, TwoDragsAreTwoUndoSteps)
{
    set ("threshold", -10.0f);
    set ("ratio", 4.0f);
    processor.undoManager.clearUndoHistory();
    drag (DynamicsView::threshold, { static_cast<float> (px (-20.0)), 40.0f });
    // A y of 1.0e6 pulls the ratio handle far below the unity line, to the 20:1 limit.
    drag (DynamicsView::ratio, { 200.0f, 1.0e6f });
    EXPECT_FLOAT_EQ (value ("ratio"), 20.0f);

    // Undo takes back the later drag first and leaves the threshold drag in place.
    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("ratio"), 4.0f);
    EXPECT_FLOAT_EQ (value ("threshold"), -20.0f);
    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), -10.0f);
    // Each drag reports its knob twice, once on the grab and once on its single move: threshold is
    // knob 0 and ratio is knob 1.
    EXPECT_EQ (adjusted, (std::vector<std::size_t> { 0, 0, 1, 1 }));
}

TEST_F (DynamicsViewTest, DestroyingTheViewEndsADragInProgress)
{
    set ("knee", 6.0f);
    processor.undoManager.clearUndoHistory();
    GestureCounter gestures (parameter ("knee"));

    press (view->handlePosition (DynamicsView::knee));
    // Forty pixels to the right is far enough to change the knee, so the drag has written a value
    // before the view goes.
    dragTo (view->handlePosition (DynamicsView::knee) + juce::Point<float> (40.0f, 0.0f));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 0);
    const float dragged = value ("knee");
    EXPECT_NE (dragged, 6.0f);

    // The view's destruction must close the open gesture. The undo that follows shows the partial
    // drag was kept as one step that returns to 6 dB.
    view.reset();
    EXPECT_EQ (gestures.ends, 1);
    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("knee"), 6.0f);
}

TEST_F (DynamicsViewTest, FinishGestureAndANewPressCloseTheOpenGesture)
{
    GestureCounter threshold (parameter ("threshold"));
    GestureCounter ratio (parameter ("ratio"));
    press (view->handlePosition (DynamicsView::threshold));
    // Ends the drag without a mouse-up.
    view->finishGesture();
    EXPECT_EQ (view->draggedHandle(), -1);
    EXPECT_EQ (threshold.ends, 1);

    // A press while a drag is open (a lost mouse-up) ends the first gesture before the next begins.
    press (view->handlePosition (DynamicsView::threshold));
    // The second press comes with no release in between.
    press (view->handlePosition (DynamicsView::ratio));
    EXPECT_EQ (threshold.begins, 2);
    EXPECT_EQ (threshold.ends, 2);
    EXPECT_EQ (ratio.begins, 1);
    release (view->handlePosition (DynamicsView::ratio));
    EXPECT_EQ (ratio.ends, 1);
}

TEST_F (DynamicsViewTest, OtherButtonsAndPressesOffTheHandlesDoNothing)
{
    set ("threshold", -10.0f);
    GestureCounter gestures (parameter ("threshold"));

    // A right-button press on a handle grabs nothing, so the drag that follows must change
    // nothing.
    press (view->handlePosition (DynamicsView::threshold), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (view->draggedHandle(), -1);
    dragTo ({ 30.0f, 40.0f });

    // Near the top-left corner, away from every handle.
    press ({ 2.0f, 2.0f });
    EXPECT_EQ (view->draggedHandle(), -1);
    dragTo ({ 30.0f, 40.0f });
    release ({ 30.0f, 40.0f });

    EXPECT_FLOAT_EQ (value ("threshold"), -10.0f);
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_TRUE (adjusted.empty());
}

TEST_F (DynamicsViewTest, HoverFollowsThePointer)
{
    view->mouseMove (mouse (*view, view->handlePosition (DynamicsView::makeup)));
    EXPECT_EQ (view->hoveredHandle(), DynamicsView::makeup);
    EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    view->mouseMove (mouse (*view, { 1.0f, 1.0f }));
    EXPECT_EQ (view->hoveredHandle(), -1);
    EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    view->mouseMove (mouse (*view, view->handlePosition (DynamicsView::attack)));
    // mouseExit clears the hover even though the last move ended over the attack handle.
    view->mouseExit (mouse (*view, { -5.0f, -5.0f }));
    EXPECT_EQ (view->hoveredHandle(), -1);
}

TEST_F (DynamicsViewTest, ParameterChangesFromElsewhereMoveTheHandles)
{
    set ("threshold", -40.0f);
    // Handle positions follow parameter values set from outside the view, with no drag.
    EXPECT_NEAR (view->handlePosition (DynamicsView::threshold).x, px (-40.0), 1.0e-3);
    set ("threshold", -12.5f);
    EXPECT_NEAR (view->handlePosition (DynamicsView::threshold).x, px (-12.5), 1.0e-3);
    EXPECT_EQ (view->getName(), "Dynamics curve");
    EXPECT_TRUE (view->getTooltip().startsWith ("Dynamics:"));
}

TEST_F (DynamicsViewTest, StaleMetersReadAsNoReduction)
{
    struct Case
    {
        // A reading counts as stale once the time since the last block passes max(250 ms, 3 x
        // block length). With 10 ms blocks the limit is 250 ms; with 200 ms blocks it is 600 ms.
        juce::uint32 sinceBlockMs;
        juce::int32 blockMs;
        bool stale;
    };
    // Clear of the limits by more than a test's run time.
    const Case cases[] {
        { 0, 10, false },
        { 200, 10, false },
        { 320, 10, true },    // 250 ms is the floor
        { 500, 200, false },  // three block lengths: 600 ms
        { 700, 200, true },
    };
    for (const auto& c : cases)
    {
        processor.gainReductionDb.store (6.5f);
        processor.detectorLevelDb.store (-12.0f);
        processor.blockMs.store (c.blockMs);
        // Backdates the last block by sinceBlockMs from now.
        processor.lastBlockMs.store (juce::Time::getMillisecondCounter() - c.sinceBlockMs);
        // A stale view shows 0 dB of reduction and a -240 dB detector level, whatever is stored.
        EXPECT_EQ (view->shownGainReduction(), c.stale ? 0.0f : 6.5f) << c.sinceBlockMs << " ms after a " << c.blockMs << " ms block";
        EXPECT_EQ (view->shownDetectorLevel(), c.stale ? -240.0f : -12.0f) << c.sinceBlockMs;
    }

    // Reduction NaN and detector infinite: non-finite readings are shown as the stale values.
    freshMeters (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    EXPECT_EQ (view->shownGainReduction(), 0.0f);
    EXPECT_EQ (view->shownDetectorLevel(), -240.0f);
}

TEST_F (DynamicsViewTest, DetectorDotSitsOnTheCurveOnlyForALiveKeyTheEngineHears)
{
    set ("threshold", -20.0f);
    set ("ratio", 4.0f);
    set ("knee", 0.0f);

    struct Case
    {
        const char* what;
        bool fresh;
        float detector;
        bool external, sidechainRouted;
        bool dot;
    };
    const Case cases[] {
        { "internal key, live", true, -8.0f, false, false, true },
        { "stale meters", false, -8.0f, false, false, false },
        { "detector at -90 dB", true, -90.0f, false, false, false },
        { "external key without a sidechain", true, -8.0f, true, false, false },
        { "external key with a sidechain", true, -8.0f, true, true, true },
        { "above the plot: clamped to +12", true, 30.0f, false, false, true },
    };
    for (const auto& c : cases)
    {
        // An external key only yields a dot while the processor reports a sidechain as active.
        set ("sidechainSource", c.external ? 1.0f : 0.0f);
        processor.sidechainActive.store (c.sidechainRouted);
        freshMeters (3.0f, c.detector);
        // Pushing the last block 1000 ms into the past makes the readings stale.
        if (! c.fresh)
            processor.lastBlockMs.store (juce::Time::getMillisecondCounter() - 1000);

        const auto found = dots (record());
        ASSERT_EQ (found.size(), c.dot ? 1u : 0u) << c.what;
        if (c.dot)
        {
            // Hard knee 4:1 at -20 dB: the dot at the input level, on the curve.
            const double input = std::min (static_cast<double> (c.detector), 12.0);
            const double output = input - 0.75 * std::max (input + 20.0, 0.0);
            EXPECT_NEAR (found[0].getCentreX(), px (input), 1.0e-3) << c.what;
            EXPECT_NEAR (found[0].getCentreY(), py (output), 1.0e-3) << c.what;
        }
    }
}

TEST_F (DynamicsViewTest, MakeupCurveIsDashedFromFiveHundredthsOfADecibel)
{
    struct Case
    {
        float makeup;
        int extraStrokes;
    };
    // The target curve and the envelope are always stroked; the dashed makeup curve adds one.
    const Case cases[] { { 0.0f, 0 }, { 0.04f, 0 }, { 0.05f, 1 }, { -0.05f, 1 }, { 24.0f, 1 } };
    set ("makeup", 0.0f);
    // The baseline stroke count is taken with no makeup, so each case adds only the dashed curve.
    const int base = record().pathStrokes;
    for (const auto& c : cases)
    {
        // Setting it through the host notifies listeners. The raw store that follows then puts in
        // the exact value.
        parameter ("makeup").setValueNotifyingHost (parameter ("makeup").convertTo0to1 (c.makeup));
        // The parameter's 0.1 dB interval would round 0.04 and 0.05 away; the view reads the raw value.
        processor.parameters.getRawParameterValue ("makeup")->store (c.makeup);
        EXPECT_EQ (record().pathStrokes, base + c.extraStrokes) << c.makeup;
    }
}
TEST_F (DynamicsViewTest, TheTimerRepaintsOnlyWhatTheReadingsChangedAndThatMatchesAWholePaint)
{
    set ("threshold", -20.0f);
    set ("ratio", 4.0f);
    // whole paints a fresh picture each time it is called, to compare against.
    const auto paint = [this] (juce::Graphics& g) { view->paint (g); };
    const auto whole = [&] { return kl24::test::paintWhole (viewWidth, viewHeight, paint); };

    freshMeters (3.0f, -30.0f);
    // The first call covers the whole view. kept, painted just after, is the picture that later
    // steps update part by part.
    EXPECT_EQ (view->liveChange().getBounds(), view->getLocalBounds()); // the first look sees everything
    auto kept = whole();

    struct Step
    {
        const char* what;
        float reduction, detector;
        bool changes;
    };
    const Step steps[] {
        { "nothing moved", 3.0f, -30.0f, false },
        { "the detector moved", 3.0f, -12.0f, true },
        { "the reduction moved within its tenth", 3.04f, -12.0f, false },
        { "the reduction text changed", 3.4f, -12.0f, true },
        { "both moved", 5.0f, -6.0f, true },
        { "the key went quiet", 5.0f, -120.0f, true },
    };
    for (const auto& step : steps)
    {
        freshMeters (step.reduction, step.detector);
        const auto changed = view->liveChange();
        EXPECT_EQ (! changed.isEmpty(), step.changes) << step.what;
        // Any live change must stay under an eighth of the view's area.
        EXPECT_LT (kl24::test::totalArea (changed), viewWidth * viewHeight / 8) << step.what;

        // Repainting only the reported parts must give the same pixels as a whole paint. Here, 3.0
        // and 3.04 show the same text at a tenth of a decibel, so they report nothing.
        kl24::test::repaintParts (kept, changed, paint);
        EXPECT_EQ (kl24::test::differingPixels (kept, whole()), 0) << step.what;
    }

    set ("contour", 50.0f);
    freshMeters (5.0f, -120.0f);
    // A settings change reports the whole view once, and the next call is empty, so each call
    // reports only what changed since the previous one.
    EXPECT_EQ (view->liveChange().getBounds(), view->getLocalBounds()) << "a setting redraws the whole curve";
    EXPECT_TRUE (view->liveChange().isEmpty());
}
} // namespace
