#pragma once

#include "ui/MeterChannel.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tamsel
{
/** Floors of the 18 LED segments in dBFS, bottom to top. */
inline constexpr std::array<float, 18> meterSegmentFloors { -60.0f, -48.0f, -40.0f, -34.0f, -28.0f, -24.0f,
                                                            -20.0f, -17.0f, -14.0f, -12.0f, -10.0f, -8.0f,
                                                            -6.0f, -5.0f, -4.0f, -3.0f, -2.0f, -1.0f };

/** The dBFS values printed on the meter's scale. */
inline constexpr std::array<int, 6> meterScaleLabels { 0, -3, -6, -12, -24, -60 };

/** A segment's floor as a linear gain: the level at which it lights. */
float meterSegmentThreshold (int segment) noexcept;

/** How many segments, counted from the bottom, a level lights. */
int meterLitCount (float level) noexcept;

/** The segment that shows the held peak, or -1 when the hold is below 0.001. */
int meterHoldIndex (float hold) noexcept;

/** Whether a segment is lit for a channel: by its level or as its peak-hold segment. */
bool meterSegmentLit (const MeterChannel& channel, int segment) noexcept;

/** Height of a scale label in the meter's 16.8 x 59 design space. */
float meterLabelY (int decibels) noexcept;

/** The box a scale number is drawn in, in design space; right of the meter when mirrored, else left. */
juce::Rectangle<float> meterLabelBox (int decibels, bool mirrored) noexcept;

/** How the scale numbers sit in their boxes: against the meter. */
juce::Justification meterLabelJustification (bool mirrored) noexcept;

/** Horizontal extent of the scale's tick marks in design space. */
juce::Range<float> meterTickSpan (bool mirrored) noexcept;

/** Draws a two-channel LED peak meter with peak hold, clip lamp and dBFS scale, scaled into the area. */
void drawStereoMeter (juce::Graphics& g, juce::Rectangle<float> area, bool mirrored, const juce::Font& font,
                      const std::array<MeterChannel, 2>& channels, juce::Colour accent);

/** Everything a meter in that area draws, scale numbers and legend included. */
juce::Rectangle<float> stereoMeterBounds (juce::Rectangle<float> area) noexcept;

/** The part of a meter that no level changes: housing, unlit segments, dark clip lamp and scale. */
void drawStereoMeterBase (juce::Graphics& g, juce::Rectangle<float> area, bool mirrored, const juce::Font& font,
                          juce::Colour accent);

/** What the levels light, drawn over drawStereoMeterBase: lit and hold segments and the clip lamp. */
void drawStereoMeterLights (juce::Graphics& g, juce::Rectangle<float> area, const std::array<MeterChannel, 2>& channels,
                            juce::Colour accent);
} // namespace tamsel
