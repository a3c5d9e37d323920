/*
 * Smooths the processor's gain reduction for display, keeps a ring of raw readings, and repaints
 * the bar and readout only when what they draw changes. update runs each pass before
 * repaintChanged, which compares the lit count and the formatted text with what was last painted.
 */
#include "editor/meter/GainReductionMeter.h"

#include "editor/meter/VuFace.h"

#include <cmath>

namespace kl24::meter
{
GainReductionMeter::GainReductionMeter (KL24Processor& processor, juce::Component& e) : editor (e), taps (processor) {}

void GainReductionMeter::update()
{
    const float gr = taps.gainReduction();
    // Rises at once, but falls by keeping 0.76 of the gap: with 10 dB shown and 0 raw, the next
    // pass shows 7.6.
    shownDb = std::max (gr, (shownDb - gr) * fallFactor + gr);
    entries[writeIndex] = gr;
    writeIndex = (writeIndex + 1) % historySize;
}

int GainReductionMeter::litSegments (float decibels) noexcept
{
    if (! std::isfinite (decibels))
        return decibels > 0.0f ? segments : 0;
    // Clamping before the cast keeps huge values from overflowing int; 2.6 dB rounds to 3 segments
    // and negatives give 0.
    return juce::jlimit (0, segments, static_cast<int> (std::floor (juce::jlimit (-1.0f, 1000.0f, decibels) + 0.5f)));
}

juce::Rectangle<int> GainReductionMeter::repaintChanged()
{
    juce::Rectangle<int> repainted;
    const int lit = litSegments (shownDb);
    if (lit != paintedLit)
    {
        paintedLit = lit;
        editor.repaint (reductionBarArea());
        repainted = reductionBarArea();
    }

    std::array<char, 48> current {};
    const auto length = static_cast<int> (writeFixed (current.data(), current.data() + current.size(), shownDb, 1) - current.data());
    if (length != paintedLength || current != paintedText)
    {
        paintedText = current;
        paintedLength = length;
        editor.repaint (reductionReadoutArea());
        repainted = repainted.getUnion (reductionReadoutArea());
    }
    return repainted;
}
} // namespace kl24::meter
