#pragma once

#include "editor/FixedText.h"
#include "editor/meter/MeterTaps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace kl24::meter
{
/** The gain reduction shown by the bar, its readout and the history trace: smoothing, history and the
    repaints of the bar and the readout when what they show changes. */
class GainReductionMeter
{
public:
    /** Entries of the history, one per 30 Hz pass (about 4.3 s). */
    static constexpr size_t historySize = 128;

    /** Segments of the bar, one per dB. */
    static constexpr int segments = 30;

    /** Share of the difference kept per pass while the shown value falls. */
    static constexpr float fallFactor = 0.76f;

    GainReductionMeter (KL24Processor& processor, juce::Component& editor);

    /** Timer step 7: follows the processor's gain reduction (rises at once, falls by the factor per pass)
        and writes the raw value into the history. */
    void update();

    /** Timer step 15 on the METER page: repaints the bar when its lit count changed and the readout
        when its text changed. Returns the area it repainted (empty for none). */
    juce::Rectangle<int> repaintChanged();

    /** The smoothed gain reduction in dB. */
    float shown() const noexcept { return shownDb; }

    /** The readout's text: the smoothed value with one decimal. */
    juce::String text() const { return fixedText (shownDb, 1); }

    /** Segments a gain reduction lights: the value rounded, within 0 to 30. */
    static int litSegments (float decibels) noexcept;

    /** History entry i counted from the oldest (0) to the newest (127). */
    float history (size_t i) const noexcept { return entries[(writeIndex + i) % historySize]; }

    /** Where the next raw value goes. */
    size_t historyWriteIndex() const noexcept { return writeIndex; }

private:
    juce::Component& editor;
    MeterTaps taps;

    float shownDb = 0.0f;
    std::array<float, historySize> entries {};
    size_t writeIndex = 0;
    int paintedLit = -1;
    // The readout's text as last painted, as characters: compared on every pass, made into a String only to paint.
    std::array<char, 48> paintedText {};
    int paintedLength = -1;
};
} // namespace kl24::meter
