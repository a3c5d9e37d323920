#pragma once

#include "editor/screen/ScreenText.h"

namespace kl24::meter
{
/** What the METER page shows at one moment. */
struct MeterPageState
{
    float needleAngle = 0.0f;
    float gainReduction = 0.0f;
    /** Where a setting is printed on the face (editor coordinates); the needle passes behind it so
        that it stays readable, above all with the needle at rest across it. Empty for none. */
    juce::Rectangle<float> printedSetting;
};

/** Draws the METER page: VU scale, needle, gain-reduction bar with its readout, scale and caption. */
void paintMeterPage (juce::Graphics& g, const screen::ScreenText& text, const MeterPageState& state);

/** The part of the METER page that never moves and is drawn first: the title and the VU scale. */
void paintMeterFace (juce::Graphics& g, const screen::ScreenText& text);

/** The rest of the METER page, drawn over its face: the needle and the gain-reduction bar. */
void paintMeterLive (juce::Graphics& g, const screen::ScreenText& text, const MeterPageState& state);
} // namespace kl24::meter
