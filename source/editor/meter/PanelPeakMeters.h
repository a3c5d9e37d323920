#pragma once

#include "editor/meter/MeterTaps.h"
#include "ui/MeterChannel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace kl24::meter
{
/** The panel's two LED peak meters (input after the trim, output): falling bars, peak hold, clip lamps,
    the repaints when their lit segments change, and their drawing. */
class PanelPeakMeters
{
public:
    using Channels = std::array<tamsel::MeterChannel, 2>;

    /** Bar fall in dB per second. */
    static constexpr float levelFall = 24.0f;

    /** Hold marker fall in dB per second once the hold time is over. */
    static constexpr float holdFall = 12.0f;

    /** Seconds a new peak is held. */
    static constexpr float holdSeconds = 1.0f;

    /** Seconds a clip lamp stays on after a sample at or above 0 dBFS. */
    static constexpr float clipSeconds = 1.5f;

    /** Where the input meter is repainted, in editor coordinates. */
    static inline const juce::Rectangle<int> inputRepaintArea { 987, 222, 21, 77 };

    /** Where the output meter is repainted, in editor coordinates. */
    static inline const juce::Rectangle<int> outputRepaintArea { 1120, 222, 21, 77 };

    PanelPeakMeters (KL24Processor& processor, juce::Component& editor);

    /** Timer step 9: takes the four peaks and moves bars, holds and clip lamps by dt seconds (0 to 60). */
    void update (float dt);

    /** Timer step 16: repaints a meter whose lit segments, hold segments or clip lamp changed.
        Returns the area it repainted (empty for none). */
    juce::Rectangle<int> repaintChanged();

    /** Paint step 4: draws the meters whose rectangles meet the clip region, in the given scale font.
        What no level changes comes from an image kept at the context's pixel scale; the lights are drawn live. */
    void paint (juce::Graphics& g, const juce::Font& scaleFont) const;

    /** Advances one channel by dt seconds with a new peak p (linear). */
    static void advance (tamsel::MeterChannel& channel, float p, float dt) noexcept;

    /** A meter's lit counts, hold segments and clip flags packed into one number. */
    static int segmentState (const Channels& channels) noexcept;

    const Channels& input() const noexcept { return inputChannels; }
    const Channels& output() const noexcept { return outputChannels; }

private:
    juce::Component& editor;
    MeterTaps taps;

    /** A meter's unchanging part, drawn at one pixel scale in one font. */
    struct Base
    {
        juce::Image image;
        juce::Point<int> origin; // physical pixel of the image's top left
        float scale = 0.0f;
        juce::Font font { juce::FontOptions() };
    };

    void paintMeter (juce::Graphics& g, const juce::Font& scaleFont, bool input) const;

    Channels inputChannels {};
    Channels outputChannels {};
    int paintedInput = -1;
    int paintedOutput = -1;
    mutable std::array<Base, 2> bases;
};
} // namespace kl24::meter
