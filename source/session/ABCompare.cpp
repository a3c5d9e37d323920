/*
 * Keeps two sound slots as ABSound children of the parameter state tree, each tagged with a slot
 * number, while the root's abSlot property marks the live slot. switchAB stores the current sound
 * in the live slot, loads the other one or creates it as a copy, and flips abSlot. copyToOtherSlot
 * only overwrites the idle slot. Each public change sits between two beginNewTransaction calls, so
 * it forms one named undo step.
 */
#include "session/ABCompare.h"

#include "session/SessionState.h"
#include "session/SoundSnapshot.h"

namespace kl24
{
namespace
{
    const juce::Identifier abSoundType { "ABSound" };
    const juce::Identifier slotProperty { "slot" };
    const juce::Identifier abSlotProperty { "abSlot" };

    // Restored slots hold their numbers as text; both forms count, "1.5" or "x" match nothing.
    bool holdsInteger (const juce::var& stored, int expected)
    {
        double value = 0.0;
        // readNumber parses the text form, so both 1 and "1" match slot 1.
        return session::readNumber (stored, value) && juce::exactlyEqual (value, static_cast<double> (expected));
    }

    juce::ValueTree findSlot (const juce::ValueTree& state, int slot)
    {
        // The first matching child wins; an invalid tree means the slot was never stored.
        for (const auto& child : state)
            if (child.hasType (abSoundType) && holdsInteger (child.getProperty (slotProperty), slot))
                return child;
        return {};
    }
} // namespace

ABCompare::ABCompare (juce::AudioProcessorValueTreeState& state, juce::UndoManager& undo)
    : parameters (state), undoManager (undo)
{
}

juce::ValueTree ABCompare::soundSnapshot() const
{
    return sound::take (parameters.processor, abSoundType, sound::Scope::slot);
}

void ABCompare::applySound (const juce::ValueTree& snapshot)
{
    sound::apply (parameters.processor, snapshot, sound::Scope::slot);
}

juce::ValueTree ABCompare::slotTree (int slot) const { return findSlot (parameters.state, slot); }

void ABCompare::setSlotTree (int slot, const juce::ValueTree& snapshot)
{
    // Only the first matching child is removed before the new copy is appended.
    if (auto old = findSlot (parameters.state, slot); old.isValid())
        parameters.state.removeChild (old, &undoManager);

    auto copy = snapshot.createCopy();
    // The copy is not yet in the state, so its slot is set without undo; appendChild records the
    // whole child.
    copy.setProperty (slotProperty, slot, nullptr);
    parameters.state.appendChild (copy, &undoManager);
}

int ABCompare::abSlot() const
{
    // Any value other than 1, including none at all, means slot A.
    return holdsInteger (parameters.state.getProperty (abSlotProperty), 1) ? 1 : 0;
}

void ABCompare::switchAB()
{
    undoManager.beginNewTransaction ("A/B");

    const int active = abSlot();
    const int other = 1 - active;
    // The live sound must be stored before the other slot is applied, or it would be overwritten
    // and lost.
    setSlotTree (active, soundSnapshot());

    // The first switch of an instance starts the other slot as a copy, so nothing audible changes.
    if (auto target = slotTree (other); target.isValid())
        applySound (target);
    else
        setSlotTree (other, soundSnapshot());

    parameters.state.setProperty (abSlotProperty, other, &undoManager);
    // Closes the step so that later edits do not merge into it.
    undoManager.beginNewTransaction();
}

void ABCompare::copyToOtherSlot()
{
    undoManager.beginNewTransaction ("Copy A/B");
    setSlotTree (1 - abSlot(), soundSnapshot());
    undoManager.beginNewTransaction();
}
} // namespace kl24
