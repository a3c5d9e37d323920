/*
 * Draws the dynamics page — target and makeup curves, detector dot, envelope sketch and six
 * handles — and turns handle drags into parameter changes. Each paint and drag builds a
 * CurveGeometry from the processor's current values and the view size, so drawing and hit-testing
 * share one mapping. Each handle has a ParameterAttachment. Its gesture opens on mouseDown, takes
 * a value on each drag, and closes in finishGesture on mouseUp, a new press or destruction.
 * liveChange() compares the settings, the rounded reduction readout and the dot area with the last
 * call and returns what needs repainting.
 */
#include "editor/dynamics/DynamicsView.h"

#include "editor/meter/MeterTaps.h"
#include "editor/Tips.h"
#include "PluginProcessor.h"
#include "ui/ScreenPalette.h"

#include <algorithm>
#include <cmath>

namespace
{
using kl24::CurveGeometry;

const juce::Colour& curveInk() { return kl24::screen::ink; }
const juce::Colour& grey() { return kl24::screen::inkSoft; }
const juce::Colour& grid() { return kl24::screen::inkFaint; }
const juce::Colour& blue() { return kl24::screen::accent; }

// These are indexed by handle number, 0 threshold to 5 release, the same numbering CurveGeometry
// uses for handles.
constexpr const char* parameterIds[] = { "threshold", "ratio", "knee", "makeup", "attack", "release" };
constexpr float gridLevels[] = { -60.0f, -30.0f, 0.0f };

// Texts are made once: painting at 30 Hz builds no strings.
const juce::String& label (int handle)
{
    // Only the four lettered handles have labels; paintHandles draws attack and release as dots
    // and never asks for theirs.
    static const juce::String labels[] = { "T", "R", "K", "M" };
    return labels[handle];
}

const juce::String& gridText (std::size_t i)
{
    static const juce::String texts[] = { "-60", "-30", "0" };
    return texts[i];
}

const juce::String& title()
{
    static const juce::String text ("DYNAMICS  /  TARGET CURVE");
    return text;
}

// Appends the "on" parts of a 3-on, 8-off dash pattern along a polyline as separate sub-paths.
template <typename Points>
void appendDashes (juce::Path& out, const Points& points)
{
    // The phase carries over from one segment to the next, so the pattern runs on unbroken through
    // the polyline's corners.
    constexpr float on = 3.0f, period = 11.0f;
    float phase = 0.0f; // distance into the current period
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const auto a = points[i - 1], b = points[i];
        const float length = a.getDistanceFrom (b);
        // This skips zero-length segments, and NaN lengths too, since any comparison with NaN is
        // false.
        if (! (length > 0.0f))
            continue;
        float done = 0.0f;
        while (done < length)
        {
            const bool drawing = phase < on;
            // Each step runs to the end of the current on or off stretch or of the segment,
            // whichever comes first. A 5 px segment from phase 0 draws 0–3 px, skips 3–5 px, and
            // leaves phase 5 for the next segment.
            const float stretch = std::min ((drawing ? on : period) - phase, length - done);
            if (drawing)
            {
                out.startNewSubPath (a + (b - a) * (done / length));
                out.lineTo (a + (b - a) * ((done + stretch) / length));
            }
            done += stretch;
            phase += stretch;
            if (phase >= period)
                phase -= period;
        }
    }
}

float f (double v) noexcept { return static_cast<float> (v); }

void line (juce::Graphics& g, double x0, double y0, double x1, double y1, float thickness)
{
    g.drawLine (f (x0), f (y0), f (x1), f (y1), thickness);
}
} // namespace

DynamicsView::DynamicsView (KL24Processor& p) : processor (p)
{
    setName ("Dynamics curve");
    setTooltip (kl24::tips::lookup ("Dynamics page"));

    for (int handle = 0; handle < handleCount; ++handle)
    {
        auto* parameter = processor.parameters.getParameter (parameterIds[handle]);
        jassert (parameter != nullptr);
        handleParameters[static_cast<std::size_t> (handle)] = parameter;
        // The callback only repaints. Value changes made through the attachment are recorded in
        // the processor's undo manager.
        attachments[static_cast<std::size_t> (handle)] = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float) { repaint(); }, &processor.undoManager);
    }
}

// An open drag gesture is closed here, so each beginGesture stays paired with an endGesture.
DynamicsView::~DynamicsView() { finishGesture(); }

void DynamicsView::finishGesture()
{
    if (dragged >= 0)
        attachments[static_cast<std::size_t> (dragged)]->endGesture();
    dragged = -1;
}

tolvane::dynamics::CompressorParameters DynamicsView::settings() const
{
    // The values are read from the processor's atomics on every call and never cached, so each
    // geometry reflects the parameters as they are now.
    const auto& r = processor.reader;
    tolvane::dynamics::CompressorParameters s;
    s.threshold = r.threshold->load();
    s.ratio = r.ratio->load();
    s.knee = r.knee->load();
    s.contour = r.contour->load();
    s.attack = r.attack->load();
    s.release = r.release->load();
    s.makeup = r.makeup->load();
    return s;
}

float DynamicsView::shownGainReduction() const noexcept { return kl24::meter::MeterTaps (processor).gainReduction(); }

float DynamicsView::shownDetectorLevel() const noexcept
{
    // A stale meter or a non-finite level reads as -240 dB, far below the -90 dB the dot needs.
    if (kl24::meter::MeterTaps (processor).stale())
        return -240.0f;
    const float level = processor.detectorLevelDb.load (std::memory_order_relaxed);
    return std::isfinite (level) ? level : -240.0f;
}

kl24::CurveGeometry DynamicsView::geometry() const
{
    return { settings(), static_cast<float> (getWidth()), static_cast<float> (getHeight()) };
}

juce::Rectangle<int> DynamicsView::detectorDotArea (const kl24::CurveGeometry& geo) const
{
    const double detector = shownDetectorLevel();
    const bool internalKey = processor.reader.sidechainSource->load() < 0.5f;
    // The dot is shown only for a level above -90 dB, with the internal key selected or the
    // external sidechain active. paintPlot uses the same test, so this area covers exactly what it
    // draws.
    if (! (detector > -90.0 && (internalKey || processor.sidechainActive.load())))
        return {};

    const double input = std::clamp (detector, -72.0, 12.0);
    const double px = geo.x (input), onDiagonal = geo.y (input), onCurve = geo.y (geo.targetOutput (input));
    // The dot's radius and the line's anti-aliased edge, with a pixel to spare.
    return juce::Rectangle<double>::leftTopRightBottom (px - 2.0, std::min (onDiagonal, onCurve) - 2.0, px + 2.0,
                                                        std::max (onDiagonal, onCurve) + 2.0)
        .toFloat()
        .getSmallestIntegerContainer()
        .expanded (2);
}

juce::RectangleList<int> DynamicsView::liveChange()
{
    const auto geo = geometry();
    const auto& s = geo.settings();
    // The sidechain source and activity are included because they decide whether the dot is drawn.
    // Any change to this array repaints the whole view.
    const std::array<double, 9> now { s.threshold, s.ratio, s.knee, s.contour, s.attack, s.release, s.makeup,
                                      processor.reader.sidechainSource->load(), processor.sidechainActive.load() ? 1.0 : 0.0 };
    // The readout is compared in rounded tenths, as paint() shows it, so only a change in the
    // shown number repaints the 15 px header strip.
    const int tenths = juce::roundToInt (shownGainReduction() * 10.0f);
    const auto dot = detectorDotArea (geo);

    juce::RectangleList<int> changed;
    if (now != seenSettings)
        changed.add (getLocalBounds());
    if (tenths != seenTenths)
        changed.add ({ 0, 0, getWidth(), 15 });
    if (dot != seenDot)
    {
        changed.add (dot);
        // The old area is added too, so a moved or vanished dot is erased where it was.
        changed.add (seenDot);
    }

    seenSettings = now;
    seenTenths = tenths;
    seenDot = dot;
    changed.clipTo (getLocalBounds());
    // The areas are returned in the parent's coordinates, shifted by the view's position.
    changed.offsetAll (getPosition());
    return changed;
}

//==============================================================================
void DynamicsView::mouseMove (const juce::MouseEvent& e)
{
    const int now = hit (e.position);
    setMouseCursor (now >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    // The view repaints only when the handle under the pointer changes, not on every move.
    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void DynamicsView::mouseExit (const juce::MouseEvent&)
{
    if (hovered >= 0)
    {
        hovered = -1;
        repaint();
    }
}

void DynamicsView::mouseDown (const juce::MouseEvent& e)
{
    // Only a left press starts a drag.
    if (! e.mods.isLeftButtonDown())
        return;

    // Any gesture still open is closed before the new press may open another.
    finishGesture();
    dragged = hit (e.position);
    if (dragged >= 0)
    {
        attachments[static_cast<std::size_t> (dragged)]->beginGesture();
        if (onAdjust)
            onAdjust (knobIndex[static_cast<std::size_t> (dragged)]);
    }
    repaint();
}

void DynamicsView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged < 0)
        return;

    const auto index = static_cast<std::size_t> (dragged);
    // The geometry is rebuilt from the current settings, so each step is computed against the
    // curve as the last step left it. The result is snapped to the parameter's legal values before
    // it is set.
    const double wanted = geometry().dragValue (dragged, e.position);
    const float value = handleParameters[index]->getNormalisableRange().snapToLegalValue (static_cast<float> (wanted));
    attachments[index]->setValueAsPartOfGesture (value);
    if (onAdjust)
        onAdjust (knobIndex[index]);
    repaint();
}

void DynamicsView::mouseUp (const juce::MouseEvent&)
{
    finishGesture();
    repaint();
}

//==============================================================================
void DynamicsView::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const float w = geo.width();
    // The two smaller fonts are rebuilt only when the base font has changed since they were last
    // made.
    if (font != fontsMadeFrom)
    {
        fontsMadeFrom = font;
        readoutFont = font.withHeight (10.35f);
        smallFont = font.withHeight (9.2f);
    }

    // Whatever the caller's clip, nothing lands outside the view.
    const juce::Graphics::ScopedSaveState whole (g);
    g.reduceClipRegion (getLocalBounds());

    g.setColour (curveInk());
    g.setFont (font);
    g.drawText (title(), juce::Rectangle<float> (0.0f, 0.0f, w - 24.0f, 14.0f), juce::Justification::centredLeft, true);

    g.setColour (grey());
    g.setFont (readoutFont);
    const int tenths = juce::roundToInt (shownGainReduction() * 10.0f);
    // The text is rebuilt only when the shown tenths change. A reduction of 3.26 dB rounds to 33
    // and reads "GR 3.3 dB".
    if (tenths != readoutTenths)
    {
        readoutTenths = tenths;
        readoutText = "GR " + juce::String (tenths / 10.0, 1) + " dB";
    }
    g.drawText (readoutText, juce::Rectangle<float> (0.0f, 0.0f, w - 26.0f, 14.0f), juce::Justification::centredRight, false);

    paintPlot (g, geo);
    paintAxes (g, geo);
    paintEnvelope (g, geo);
    paintHandles (g, geo);
}

void DynamicsView::paintPlot (juce::Graphics& g, const CurveGeometry& geo)
{
    const auto plot = geo.plot();
    const auto& s = geo.settings();
    const double k = geo.effectiveKnee();
    const double top = plot.getY(), bottom = plot.getBottom(), left = plot.getX(), right = plot.getRight();

    juce::Graphics::ScopedSaveState clip (g);
    // Clipping to the plot cuts off the knee band and the curves where they run past its edges.
    g.reduceClipRegion (plot.getSmallestIntegerContainer().getIntersection (getLocalBounds()));

    // Knee band
    g.setColour (curveInk().withAlpha (0.07f));
    // The shaded band spans the threshold ± half the effective knee, where the parabolic part of
    // the curve lies.
    const double kneeLeft = geo.x (s.threshold - k / 2.0), kneeRight = geo.x (s.threshold + k / 2.0);
    g.fillRect (juce::Rectangle<double> (kneeLeft, top, kneeRight - kneeLeft, bottom - top).toFloat());

    // Grid
    g.setColour (grid());
    for (const float level : gridLevels)
    {
        line (g, geo.x (level), top, geo.x (level), bottom, 1.0f);
        line (g, left, geo.y (level), right, geo.y (level), 1.0f);
    }

    // Unity line
    g.setColour (grey().withAlpha (0.4f));
    line (g, geo.x (-72.0), geo.y (-72.0), geo.x (12.0), geo.y (12.0), 0.8f);

    // Target and makeup curves
    target.clear();
    for (std::size_t n = 0; n < shifted.size(); ++n)
    {
        // Points step 84/160 dB apart from -72 dB. Each point's target output is stored in the
        // path and its makeup-shifted copy in shifted.
        const double input = CurveGeometry::lowestDb + 84.0 * static_cast<double> (n) / 160.0;
        const double output = geo.targetOutput (input);
        const juce::Point<float> onTarget (f (geo.x (input)), f (geo.y (output)));
        shifted[n] = { f (geo.x (input)), f (geo.y (output + s.makeup)) };
        if (n == 0)
            target.startNewSubPath (onTarget);
        else
            target.lineTo (onTarget);
    }

    // The dashed makeup curve is drawn only when makeup differs from zero by at least visibleDb.
    if (std::abs (s.makeup) >= CurveGeometry::visibleDb)
    {
        dashed.clear();
        appendDashes (dashed, shifted);
        g.setColour (curveInk().withAlpha (0.42f));
        g.strokePath (dashed, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    g.setColour (curveInk());
    g.strokePath (target, juce::PathStrokeType (1.3f));

    // Detector dot: only for a key the engine is actually listening to
    const double detector = shownDetectorLevel();
    const bool internalKey = processor.reader.sidechainSource->load() < 0.5f;
    // This is the same condition as detectorDotArea, so the repaint area liveChange reports
    // matches the dot drawn here.
    if (detector > -90.0 && (internalKey || processor.sidechainActive.load()))
    {
        const double input = std::clamp (detector, -72.0, 12.0);
        const double px = geo.x (input), onCurve = geo.y (geo.targetOutput (input));
        g.setColour (blue().withAlpha (0.6f));
        line (g, px, geo.y (input), px, onCurve, 1.0f);
        g.setColour (blue());
        g.fillEllipse (f (px) - 2.0f, f (onCurve) - 2.0f, 4.0f, 4.0f);
    }
}

void DynamicsView::paintAxes (juce::Graphics& g, const CurveGeometry& geo)
{
    const auto plot = geo.plot();
    g.setColour (grid());
    // Rounding puts the 1 px track line on a whole pixel column.
    const float track = std::round (geo.makeupTrackX());
    g.drawLine (track, plot.getY(), track, plot.getBottom(), 1.0f);

    g.setColour (grey());
    g.setFont (smallFont);
    const int labelTop = juce::roundToInt (plot.getBottom()) + 1;
    for (std::size_t i = 0; i < std::size (gridLevels); ++i)
    {
        // Each grid label is centred under its vertical line and right-aligned left of its
        // horizontal line.
        const int left = juce::roundToInt (geo.x (gridLevels[i])) - 11;
        g.drawText (gridText (i), juce::Rectangle<int> (left, labelTop, 22, 10), juce::Justification::centred, false);
        const int top = juce::roundToInt (geo.y (gridLevels[i])) - 5;
        g.drawText (gridText (i), juce::Rectangle<int> (0, top, 21, 10), juce::Justification::centredRight, false);
    }
}

void DynamicsView::paintEnvelope (juce::Graphics& g, const CurveGeometry& geo)
{
    const double e = geo.envelopeTop();
    const double left = 24.0, right = 24.0 + geo.envelope().getWidth();
    const double bottom = e + CurveGeometry::envelopeHeight;
    // When a burst 18 dB over the threshold would reduce by less than visibleDb, the sketch stays
    // flat along the strip's top edge.
    const bool compressing = geo.burstReduction() >= CurveGeometry::visibleDb;

    g.setColour (grid());
    line (g, left, e, right, e, 1.0f);
    if (compressing)
        line (g, left, e + CurveGeometry::envelopeSwing, right, e + CurveGeometry::envelopeSwing, 1.0f);
    for (const double ms : { 0.1, 1.0, 10.0, 100.0 })
        line (g, geo.attackX (ms), e, geo.attackX (ms), bottom, 1.0f);
    for (const double ms : { 10.0, 100.0, 1000.0 })
        line (g, geo.releaseX (ms), e, geo.releaseX (ms), bottom, 1.0f);

    g.setColour (curveInk().withAlpha (0.35f));
    const double divider = std::round (geo.dividerX());
    line (g, divider, e, divider, bottom, 1.0f);

    // A 400 ms burst of reduction and its release, drawn downwards.
    const double a = geo.attackTime(), r = geo.releaseTime();
    const double stripWidth = geo.envelope().getWidth();
    const double depth = geo.burstDepth();
    sketch.clear();
    for (int n = 0; n <= 80; ++n)
    {
        const double px = left + 0.4 * stripWidth * n / 80.0;
        // At the divider attackAt gives 400 ms, so the attack part ends at exactly burstDepth(),
        // where the release part below begins.
        const double py = compressing ? e + CurveGeometry::envelopeSwing * (1.0 - std::exp (-geo.attackAt (px) / a)) : e;
        if (n == 0)
            sketch.startNewSubPath (f (px), f (py));
        else
            sketch.lineTo (f (px), f (py));
    }
    for (int n = 0; n <= 120; ++n)
    {
        const double px = geo.dividerX() + 0.6 * stripWidth * n / 120.0;
        // The release axis starts at 5 ms, so subtracting 5 gives the time since the burst ended;
        // it is 0 at the divider.
        const double t = geo.releaseAt (px) - 5.0;
        const double py = compressing ? e + depth * std::exp (-std::max (t, 0.0) / r) : e;
        sketch.lineTo (f (px), f (py));
    }
    g.setColour (curveInk());
    g.strokePath (sketch, juce::PathStrokeType (1.3f));
}

void DynamicsView::paintHandles (juce::Graphics& g, const CurveGeometry& geo)
{
    for (int handle = 0; handle < handleCount; ++handle)
    {
        const auto centre = geo.handlePosition (handle);
        const bool active = handle == dragged || handle == hovered;
        const float width = active ? 1.4f : 0.8f;

        // Handles up to makeup are drawn as lettered circles; the makeup outline is faded unless
        // the handle is hovered or dragged.
        if (handle <= makeup)
        {
            const auto box = juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre);
            g.setColour (kl24::screen::lcdHi);
            g.fillEllipse (box);
            g.setColour (handle == makeup && ! active ? curveInk().withAlpha (0.7f) : curveInk());
            g.drawEllipse (box, width);
            g.setColour (curveInk());
            g.setFont (smallFont);
            g.drawText (label (handle), box, juce::Justification::centred, false);
        }
        else
        {
            // The handles after makeup are drawn as smaller circles with a filled centre.
            const auto box = juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre);
            g.setColour (kl24::screen::lcdHi);
            g.fillEllipse (box);
            g.setColour (curveInk());
            g.drawEllipse (box, width);
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (centre));
        }
    }
}
