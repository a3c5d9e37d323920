// Both pages painted for real at the ends of every range, at tiny and zero sizes and at 2x: nothing
// lands outside the view, nothing crashes, no NaN reaches a parameter; and the dynamics page's own
// drawing allocates nothing once running.
#include "ViewFixture.h"

#include "editor/character/ColourView.h"
#include "editor/dynamics/DynamicsView.h"

#include "AllocationCounter.h"
#include "RecordingContext.h"

#include <cmath>
#include <vector>

namespace
{
// A named set of parameter values to apply before painting; an empty list leaves the processor's
// values unchanged.
struct Corner
{
    const char* what;
    std::vector<std::pair<const char*, float>> values;
};

// The first three sets cover the same nine parameters and the fourth puts each parameter at one
// end or the other, so the drawing sees extreme combinations, not just all-low or all-high.
const std::vector<Corner> corners {
    { "defaults", {} },
    { "every range at its low end",
      { { "threshold", -60.0f }, { "ratio", 1.0f }, { "knee", 0.0f }, { "makeup", -12.0f }, { "attack", 0.1f },
        { "release", 10.0f }, { "contour", -100.0f }, { "drive", 0.0f }, { "warmth", 0.0f } } },
    { "every range at its high end",
      { { "threshold", 0.0f }, { "ratio", 20.0f }, { "knee", 24.0f }, { "makeup", 24.0f }, { "attack", 100.0f },
        { "release", 2000.0f }, { "contour", 100.0f }, { "drive", 100.0f }, { "warmth", 100.0f } } },
    { "mixed ends",
      { { "threshold", -60.0f }, { "ratio", 20.0f }, { "knee", 24.0f }, { "makeup", -12.0f }, { "attack", 100.0f },
        { "release", 10.0f }, { "contour", 100.0f }, { "drive", 100.0f }, { "warmth", 0.0f } } },
};

// Runs from an empty 0x0 view and a single pixel up to a full-size view, so layout code meets
// degenerate and cramped bounds as well as normal ones.
const juce::Rectangle<int> sizes[] { { 0, 0 }, { 1, 1 }, { 10, 10 }, { 40, 50 }, { 312, 131 }, { 600, 300 } };

// Width in image pixels of the empty border around the painted view; any pixel there that is not
// fully transparent counts as drawing outside.
constexpr int margin = 16;

/** Paints a component's own drawing (no clipping by a parent) at a scale into an image with a margin,
    and returns how many margin pixels were touched. */
int pixelsOutside (juce::Component& view, float scale)
{
    // Image size is the scaled view plus a margin on each side, e.g. a 40x50 view at scale 2 gives
    // 80 + 32 = 112 by 100 + 32 = 132 pixels.
    const int w = juce::roundToInt ((float) view.getWidth() * scale) + 2 * margin;
    const int h = juce::roundToInt ((float) view.getHeight() * scale) + 2 * margin;
    // Cleared to transparent, so any pixel with non-zero alpha was touched by the paint call.
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        // The Graphics lives in its own block so it is gone before the pixels are read back.
        juce::Graphics g (image);
        // Scaling first and then translating puts the view's origin at (margin, margin) in image
        // pixels whatever the scale.
        g.addTransform (juce::AffineTransform::scale (scale).translated ((float) margin, (float) margin));
        // Only the component's own paint runs, with no clip to its bounds and no children, so
        // overdraw past its edges lands in the margin.
        view.paint (g);
    }
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The scaled view area inside the margin; only pixels outside it are counted.
    const auto inside = juce::Rectangle<int> (margin, margin, w - 2 * margin, h - 2 * margin);
    int touched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (! inside.contains (x, y) && pixels.getPixelColour (x, y).getAlpha() != 0)
                ++touched;
    return touched;
}

class ViewPainting : public ViewFixture
{
protected:
    // Values stay set on the shared processor, so each set starts from the previous one's values;
    // "defaults" comes first, while nothing has been changed yet.
    void apply (const Corner& corner)
    {
        for (const auto& [id, v] : corner.values)
            set (id, v);
    }

    /** Live meters with a detector level above the plot. */
    void liveMeters() { freshMeters (40.0f, 30.0f); }
};

// A fresh view for every set, size and scale, so hover or layout state from one case cannot hide a
// fault in the next.
TEST_F (ViewPainting, DynamicsPageStaysInsideItselfAtEveryRangeEndAndSize)
{
    for (const auto& corner : corners)
    {
        apply (corner);
        for (const auto& size : sizes)
            for (const float scale : { 1.0f, 2.0f })
            {
                DynamicsView view (processor);
                view.setSize (size.getWidth(), size.getHeight());
                // Hovering over the makeup handle puts any hover drawing in the painted picture
                // too.
                view.mouseMove (mouse (view, view.handlePosition (DynamicsView::makeup)));
                // Meters are made fresh after the mouse move, so the paint sees a recent block
                // time and the given meter levels.
                liveMeters();
                // The message names the set, the size and the scale, so a failure points at one
                // exact case.
                EXPECT_EQ (pixelsOutside (view, scale), 0) << corner.what << " at " << size.getWidth() << "x"
                                                           << size.getHeight() << " x" << scale;
            }
    }
}

TEST_F (ViewPainting, CharacterPageStaysInsideItselfAtEveryRangeEndAndSize)
{
    // 480-sample blocks at 48 kHz are 10 ms each, the same time step the view is advanced by
    // below.
    processor.prepareToPlay (48000.0, 480);
    juce::MidiBuffer midi;
    for (const auto& corner : corners)
    {
        apply (corner);
        for (const auto& size : sizes)
        {
            ColourView view (processor);
            view.setSize (size.getWidth(), size.getHeight());
            // Twelve blocks feed 120 ms of audio, so the view has live data when it is painted.
            for (int block = 0; block < 12; ++block)
            {
                juce::AudioBuffer<float> audio (2, 480);
                for (int n = 0; n < 480; ++n)
                {
                    // The phase runs on across blocks because the index is block * 480 + n; 0.05
                    // rad per sample at 48 kHz is about 382 Hz at 0.9 amplitude.
                    const float s = 0.9f * std::sin (static_cast<float> (block * 480 + n) * 0.05f);
                    audio.setSample (0, n, s);
                    audio.setSample (1, n, s);
                }
                processor.processBlock (audio, midi);
                view.advance (0.01f);
            }
            // The same view is painted at both scales after one run of audio.
            for (const float scale : { 1.0f, 2.0f })
                EXPECT_EQ (pixelsOutside (view, scale), 0) << corner.what << " at " << size.getWidth() << "x"
                                                           << size.getHeight() << " x" << scale;
        }
    }
}

TEST_F (ViewPainting, DragsFromTinyViewsAndFarOutsideKeepEveryParameterFinite)
{
    // Points very far off in both directions, the origin and points very close to zero, so the
    // drag maths meets huge and tiny offsets.
    const juce::Point<float> far[] { { 1.0e9f, 1.0e9f }, { -1.0e9f, -1.0e9f }, { 0.0f, 0.0f }, { 1.0e-30f, -1.0e-30f } };
    const char* ids[] { "threshold", "ratio", "knee", "makeup", "attack", "release" };
    for (const auto& size : sizes)
    {
        DynamicsView view (processor);
        view.setSize (size.getWidth(), size.getHeight());
        // Each handle is grabbed at its own drawn position in turn on the same view.
        for (int handle = 0; handle < DynamicsView::handleCount; ++handle)
        {
            // Grab the handle where it is drawn (a tiny view may put several on one spot).
            view.mouseDown (mouse (view, view.handlePosition (handle), left()));
            // A negative dragged handle means the press grabbed nothing, so there is nothing to
            // drag.
            if (view.draggedHandle() < 0)
                continue;
            for (const auto& p : far)
                view.mouseDrag (mouse (view, p, left()));
            // Release without a button modifier, at the first far point, ends the drag.
            view.mouseUp (mouse (view, far[0]));
        }
        // Only these six parameters are checked: each must be finite and within its own range
        // after all the drags.
        for (const char* id : ids)
        {
            const auto& range = parameter (id).getNormalisableRange();
            EXPECT_TRUE (std::isfinite (value (id))) << id;
            EXPECT_GE (value (id), range.start) << id;
            EXPECT_LE (value (id), range.end) << id;
        }
    }
}

TEST_F (ViewPainting, DynamicsPageDrawingAllocatesNothingOnceRunning)
{
    set ("threshold", -30.0f);
    set ("makeup", 6.0f);
    // Set up at the full view size with non-default threshold and makeup before any allocation is
    // counted.
    DynamicsView view (processor);
    view.setSize (viewWidth, viewHeight);
    RecordingContext context;
    context.recording = false;
    juce::Graphics g (context);
    freshMeters (8.0f, -10.0f);
    // This first paint runs before counting starts, so any one-time allocation the view makes is
    // left out of the count.
    view.paint (g);

    // Allocations are counted from here to the end of the scope.
    AllocationScope scope;
    for (int i = 0; i < 30; ++i)
    {
        // The detector level rises by 0.1 dB a frame, from -10 to -7.1 dB, so no two paints draw
        // the same meter.
        freshMeters (8.0f, -10.0f + static_cast<float> (i) * 0.1f);
        view.paint (g);
    }
    // Thirty running paints must have allocated nothing at all.
    EXPECT_EQ (scope.count(), 0u);
}
} // namespace
