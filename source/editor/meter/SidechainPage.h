#pragma once

#include "editor/meter/ScreenText.h"

#include <functional>

namespace kl24::meter
{
/** What the SIDECHAIN page shows at one moment. */
struct SidechainPageState
{
    bool external = false;
    bool sidechainActive = false;
    float keyLevel = -240.0f;
    float keyLamp = 0.0f;
    float gainReduction = 0.0f;

    /** History entry i (0 oldest .. 127 newest) in dB. */
    std::function<float (size_t)> history;
};

/** Draws the SIDECHAIN page: key lamp, source and key lines, the gain-reduction history and the status line. */
void paintSidechainPage (juce::Graphics& g, const ScreenText& text, const SidechainPageState& state);

/** The key line: the key level (or "--" at -90 dB and below) and the gain reduction. */
juce::String keyLine (float keyLevel, float gainReduction);
} // namespace kl24::meter
