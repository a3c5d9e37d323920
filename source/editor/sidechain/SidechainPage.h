#pragma once

#include "editor/screen/ScreenText.h"

#include <array>
#include <functional>

namespace kl24::sidechain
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
void paintSidechainPage (juce::Graphics& g, const screen::ScreenText& text, const SidechainPageState& state);

/** The key line: the key level (or "--" at -90 dB and below) and the gain reduction. */
juce::String keyLine (float keyLevel, float gainReduction);

/** The SIDECHAIN page's inputs as its picture shows them (lines of text, the lamp and the trace
    as drawn), so that the timer repaints the page only when its picture changes. */
class SidechainPicture
{
public:
    /** The parts of the screen (editor coordinates) where the picture of this state differs from
        that of the last call, empty when it does not (the whole screen on the first); remembers it. */
    juce::RectangleList<int> changed (const SidechainPageState& state);

private:
    static constexpr std::size_t traceValues = 128;
    std::array<float, traceValues + 1> seen {}; // the lamp, then the trace
    std::array<char, 128> seenKeyLine {};
    int seenKeyLineLength = -1;
    int seenSource = -1;
};
} // namespace kl24::sidechain
