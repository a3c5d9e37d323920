#pragma once

#include "dynamics/CompressorParameters.h"

#include <juce_graphics/juce_graphics.h>

namespace kl24
{
/** The dynamics page's quantities and coordinates for one settings snapshot and one view size.

    The curve is the engine's static gain computer with the contour mapping applied, so the drawing
    shows what the engine converges to. Coordinates are in the view's pixels: the plot spans -72 to
    +12 dB on both axes, the envelope strip below it carries a logarithmic attack axis (0.05 ms to
    400 ms, left 40 %) and release axis (5 ms to 10 s, right 60 %). */
class CurveGeometry
{
public:
    /** Swing of the envelope sketch in pixels. */
    static constexpr double envelopeSwing = 18.72;
    /** Height of the envelope strip in pixels. */
    static constexpr float envelopeHeight = 26.0f;
    /** Reductions below this (dB) count as none: no envelope swing, no dashed makeup curve. */
    static constexpr double visibleDb = 0.05;
    static constexpr double lowestDb = -72.0;
    static constexpr double highestDb = 12.0;

    CurveGeometry (const tolvane::dynamics::CompressorParameters& settings, float width, float height) noexcept;

    const tolvane::dynamics::CompressorParameters& settings() const noexcept { return snapshot; }

    // Derived quantities ---------------------------------------------------------------------------

    /** Contour as -1 (tight) to +1 (smooth). */
    double contourAmount() const noexcept { return snapshot.contour / 100.0; }
    /** Knee width in dB after the contour mapping. */
    double effectiveKnee() const noexcept;
    /** Attack time in ms after the contour mapping. */
    double attackTime() const noexcept;
    /** Release time in ms after the contour mapping. */
    double releaseTime() const noexcept;
    /** Static gain reduction in dB for an input level in dB. */
    double reduction (double inputDb) const noexcept;
    /** Output level of the static curve (before makeup) for an input level in dB. */
    double targetOutput (double inputDb) const noexcept { return inputDb - reduction (inputDb); }
    /** Reduction of a signal 18 dB over the threshold. */
    double burstReduction() const noexcept { return reduction (snapshot.threshold + 18.0); }
    /** Input level at which the ratio handle sits. */
    double ratioInput() const noexcept;
    /** Input level whose output the makeup handle shows. */
    static constexpr double makeupInput() noexcept { return 12.0; }

    // Geometry -------------------------------------------------------------------------------------

    float width() const noexcept { return w; }
    float height() const noexcept { return h; }
    /** The curve area. */
    juce::Rectangle<float> plot() const noexcept { return { 24.0f, 18.0f, plotWidth, plotHeight }; }
    /** The envelope strip. */
    juce::Rectangle<float> envelope() const noexcept { return { 24.0f, envelopeTop(), plotWidth, envelopeHeight }; }
    /** Top edge of the envelope strip. */
    float envelopeTop() const noexcept { return h - 28.0f; }
    /** x of the makeup handle's track, right of the plot. */
    float makeupTrackX() const noexcept { return 24.0f + plotWidth + 9.0f; }

    double x (double dB) const noexcept;
    double y (double dB) const noexcept;
    double inputAt (double px) const noexcept;
    double outputAt (double py) const noexcept;
    double attackX (double ms) const noexcept;
    double attackAt (double px) const noexcept;
    double releaseX (double ms) const noexcept;
    double releaseAt (double px) const noexcept;
    /** x of the divider between the attack and release axes. */
    double dividerX() const noexcept { return 24.0 + 0.4 * plotWidth; }

    /** Height of the envelope sketch below its top edge at the end of the 400 ms burst, before release. */
    double burstDepth() const noexcept;

    /** Where a handle (0 threshold .. 5 release) is drawn; (0, 0) for any other value. */
    juce::Point<float> handlePosition (int handle) const noexcept;

    /** The handle nearest to a point within the grab radius, an earlier one winning a tie; -1 for none. */
    int hit (juce::Point<float> point) const noexcept;

    /** Radius within which a press grabs a handle, in pixels. */
    static constexpr float grabRadius = 11.0f;

    // Handle drags ---------------------------------------------------------------------------------

    /** The value (in the parameter's units, before snapping) a handle drag to the pointer asks for;
        clamped to the parameter's range. */
    double dragValue (int handle, juce::Point<float> pointer) const noexcept;

private:
    tolvane::dynamics::CompressorParameters snapshot;
    float w, h, plotWidth, plotHeight;
};
} // namespace kl24
