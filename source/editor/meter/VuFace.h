#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kl24::meter
{
/** Where the VU meter sits on the screen: face, scale ends, arc radius and pivot, in editor coordinates. */
struct VuFace
{
    juce::Rectangle<float> face;
    float scaleLeft = 0.0f;
    float scaleRight = 0.0f;
    float radius = 0.0f;
    juce::Point<float> pivot;

    /** Width of the scale from its left to its right end. */
    float span() const noexcept { return scaleRight - scaleLeft; }

    /** The point at a radius from the pivot along an angle counted clockwise from straight up. */
    juce::Point<float> pointAt (float angle, float atRadius) const noexcept;
};

/** Half the scale's sweep: 24 degrees. */
inline constexpr float halfSpan = 0.41887903f;

/** The needle angle of 0 VU. */
inline constexpr float zeroVuAngle = 0.15556717f;

/** The needle's rest, the angle of -22 VU, where every lower level is shown. */
inline constexpr float restAngle = -0.4320065f;

/** The end stops, just past both ends of the scale. */
inline constexpr float endStop = 0.44887903f;

/** The face geometry within the screen's page content area. */
VuFace vuFace();

/** The face geometry within a given page content area. */
VuFace vuFace (juce::Rectangle<int> data);

/** The needle angle for a level relative to the VU reference, in dB. */
float needleAngleFor (float relativeDb) noexcept;

/** The needle angle for a scale value in VU (the scale's own mapping, without rest or end stops). */
float scaleAngle (float vu) noexcept;

/** The level relative to the reference for a linear VU level: -100 dB and below count as -100. */
float relativeLevel (float vuLevel, float reference) noexcept;

/** The integer rectangle to repaint for a needle at an angle: its part on the face and its shadow. */
juce::Rectangle<int> needleArea (float angle);

/** The integer rectangle of the gain-reduction bar. */
juce::Rectangle<int> reductionBarArea();

/** The integer rectangle of the gain-reduction readout. */
juce::Rectangle<int> reductionReadoutArea();
} // namespace kl24::meter
