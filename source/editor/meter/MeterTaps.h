#pragma once

#include <juce_core/juce_core.h>

class KL24Processor;

namespace kl24::meter
{
/** The display side of the processor's meter fields: takes the accumulated values (exchange with a
    neutral value, so every block is counted once) and reads the stored ones with the staleness rule. */
class MeterTaps
{
public:
    explicit MeterTaps (KL24Processor& owner) noexcept : processor (owner) {}

    /** The mean square of the output since the last take, or nothing when no samples arrived. */
    struct VuTake
    {
        double meanSquare = 0.0;
        bool measured = false;
    };

    /** Takes the VU sums (count first, then the sum). */
    VuTake takeVu() noexcept;

    /** Takes one channel's input peak (0 left, 1 right); negative or non-finite values count as 0. */
    float takeInputPeak (size_t channel) noexcept;

    /** Takes one channel's output peak (0 left, 1 right); negative or non-finite values count as 0. */
    float takeOutputPeak (size_t channel) noexcept;

    /** Takes the key level in dB (-240 when nothing arrived). */
    float takeKeyLevel() noexcept;

    /** The gain reduction in dB, 0 when stale or not a usable number. */
    float gainReduction() const noexcept;

    /** Whether no block has run for max(250 ms, three block lengths). */
    bool stale() const noexcept;

    /** Whether a sidechain was available in the last block. */
    bool sidechainActive() const noexcept;

    /** Whether the sidechain switch is on the external source. */
    bool externalSource() const noexcept;

    /** The threshold knob's current value in dB. */
    float threshold() const noexcept;

    /** The VU reference the processor holds. */
    float vuReference() const noexcept;

private:
    KL24Processor& processor;
};
} // namespace kl24::meter
