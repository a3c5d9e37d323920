#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kl24
{
/** The two sound slots A and B, kept as ABSound children of the parameter state so that they travel with the session. */
class ABCompare
{
public:
    ABCompare (juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager);

    /** A new ABSound tree of the current values (every parameter but bypass). */
    juce::ValueTree soundSnapshot() const;

    /** Sets every parameter the tree names, each within its own gesture. */
    void applySound (const juce::ValueTree& sound);

    /** The stored slot (0 = A, 1 = B), or an invalid tree. */
    juce::ValueTree slotTree (int slot) const;

    /** Stores a copy of the tree as the slot, replacing the old one; recorded in the undo history. */
    void setSlotTree (int slot, const juce::ValueTree& sound);

    /** 1 while B is active, else 0. */
    int abSlot() const;

    /** Keeps the current sound in the active slot and changes to the other one; one undo step "A/B". */
    void switchAB();

    /** Copies the current sound into the inactive slot; one undo step "Copy A/B". */
    void copyToOtherSlot();

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;
};
} // namespace kl24
