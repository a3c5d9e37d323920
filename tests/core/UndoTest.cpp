/*
 * Checks the processor's undo history through the fixture's helpers: parameter edits made with
 * drag or with explicit change gestures, the A/B slot switch and copy, undo and redo, state
 * restore and applySound. Each test drives the processor through public calls, then reads back
 * parameter values, the active slot, the slot trees and the UndoManager's undo, redo and
 * description state. The assertions rely on the fixture's starting values (threshold 0, ratio 4,
 * attack 10) and on an empty history at the start of each test.
 */
#include "SessionFixture.h"

#include <thread>

namespace
{
class Undo : public SessionFixture
{
protected:
    // Gives the tests direct access to the processor's UndoManager, so they can check canUndo,
    // canRedo and the last step's description.
    juce::UndoManager& history() { return processor.undoManager; }
};

// The first switch changes no parameter. It fills both slot trees, storing safetyClip but never
// bypass, and records all of it as one "A/B" step, so a single undo removes both slots and the
// abSlot property and returns to slot 0.
TEST_F (Undo, FirstSwitchCopiesTheSoundIntoBothSlotsInOneStep)
{
    set ("threshold", -20.0f);
    const auto before = allValues();

    processor.switchAB();

    EXPECT_EQ (processor.abSlot(), 1);
    EXPECT_EQ (allValues(), before);
    ASSERT_TRUE (processor.slotTree (0).isValid());
    ASSERT_TRUE (processor.slotTree (1).isValid());
    EXPECT_DOUBLE_EQ (static_cast<double> (processor.slotTree (1)["threshold"]), -20.0);
    EXPECT_FALSE (processor.slotTree (0).hasProperty ("bypass"));
    EXPECT_TRUE (processor.slotTree (0).hasProperty ("safetyClip"));
    EXPECT_EQ (history().getUndoDescription(), "A/B");

    processor.undoEdit();
    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (processor.slotTree (0).isValid());
    EXPECT_FALSE (processor.slotTree (1).isValid());
    EXPECT_FALSE (processor.parameters.state.hasProperty ("abSlot"));
    EXPECT_EQ (processor.abSlot(), 0);
}

TEST_F (Undo, SwitchingFlipsBetweenTheTwoSounds)
{
    drag ("threshold", -20.0f);
    processor.switchAB();
    drag ("threshold", -30.0f);
    processor.switchAB();
    EXPECT_FLOAT_EQ (value ("threshold"), -20.0f);
    EXPECT_EQ (processor.abSlot(), 0);
    processor.switchAB();
    EXPECT_FLOAT_EQ (value ("threshold"), -30.0f);

    // Undoing a switch restores the parameters, both slots and the active slot together.
    const auto slotA = processor.slotTree (0).createCopy();
    // Traced: A holds -20 and B holds -30, so undoing the last switch returns to A at -20, and
    // redo returns to B at -30.
    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), -20.0f);
    EXPECT_EQ (processor.abSlot(), 0);
    processor.redoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), -30.0f);
    EXPECT_EQ (processor.abSlot(), 1);
    // Redo must restore slot A's stored tree exactly as it was captured before the undo.
    EXPECT_TRUE (processor.slotTree (0).isEquivalentTo (slotA));
}

TEST_F (Undo, CopyFillsTheInactiveSlotOnly)
{
    drag ("threshold", -20.0f);
    // Only slot 1 receives the sound. Slot 0 stays unmade, the active slot stays 0, and the later
    // switch loads the copied -20 rather than the -5 dragged afterwards.
    processor.copyToOtherSlot();
    EXPECT_EQ (processor.abSlot(), 0);
    EXPECT_FALSE (processor.slotTree (0).isValid());
    EXPECT_EQ (history().getUndoDescription(), "Copy A/B");

    drag ("threshold", -5.0f);
    processor.switchAB();
    EXPECT_EQ (processor.abSlot(), 1);
    EXPECT_FLOAT_EQ (value ("threshold"), -20.0f);
}

TEST_F (Undo, SlotsCarryTheSafetyClipButNeverBypass)
{
    drag ("safetyClip", 1.0f);
    processor.switchAB(); // B starts as a copy: clip on
    drag ("safetyClip", 0.0f);
    drag ("bypass", 1.0f);
    // Switching back restores the clip from slot A (1), while bypass stays at 1 because slots
    // never carry it.
    processor.switchAB();
    EXPECT_FLOAT_EQ (value ("safetyClip"), 1.0f);
    EXPECT_FLOAT_EQ (value ("bypass"), 1.0f);

    // A bypass toggle made with the power button is its own undoable change.
    processor.undoEdit(); // the switch
    processor.undoEdit(); // clip off and bypass on, one step
    EXPECT_FLOAT_EQ (value ("bypass"), 0.0f);
    EXPECT_FLOAT_EQ (value ("safetyClip"), 1.0f);
}

TEST_F (Undo, ConsecutiveKnobDragsFormOneStep)
{
    // The three drags that follow merge into one step. One undo restores all three starting values
    // while the switch stays in place, so slot 1 remains active.
    processor.switchAB(); // a boundary before the drags
    drag ("threshold", -24.0f);
    drag ("ratio", 8.0f);
    drag ("attack", 3.0f);

    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), 0.0f);
    EXPECT_FLOAT_EQ (value ("ratio"), 4.0f);
    EXPECT_FLOAT_EQ (value ("attack"), 10.0f);
    EXPECT_EQ (processor.abSlot(), 1);

    processor.redoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), -24.0f);
    EXPECT_FLOAT_EQ (value ("ratio"), 8.0f);
    EXPECT_FLOAT_EQ (value ("attack"), 3.0f);
}

TEST_F (Undo, AGestureEndingWhereItBeganLeavesNoStep)
{
    auto& threshold = parameter ("threshold");
    threshold.beginChangeGesture();
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (-30.0f));
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (0.0f));
    threshold.endChangeGesture();
    // The value moved and came back within one gesture, so nothing is recorded.
    EXPECT_FALSE (history().canUndo());

    // Changes outside a gesture are not history either.
    set ("ratio", 10.0f);
    EXPECT_FALSE (history().canUndo());
}

TEST_F (Undo, GesturesFromOtherThreadsAreNeverRecorded)
{
    std::thread host ([this]
                      {
                          drag ("threshold", -40.0f);
                          auto& ratio = parameter ("ratio");
                          ratio.beginChangeGesture();
                          ratio.setValueNotifyingHost (ratio.convertTo0to1 (6.0f));
                      });
    // The threshold still changes to -40 on the other thread, but no undo step is recorded for it.
    host.join();
    EXPECT_FLOAT_EQ (value ("threshold"), -40.0f);
    EXPECT_FALSE (history().canUndo());

    // A gesture that began elsewhere and ends on the message thread is not recorded either.
    parameter ("ratio").endChangeGesture();
    EXPECT_FALSE (history().canUndo());
}

TEST_F (Undo, UndoAndRedoAreNotRecordedAsNewEdits)
{
    drag ("threshold", -10.0f);
    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), 0.0f);
    ASSERT_TRUE (history().canRedo());
    processor.redoEdit();
    EXPECT_FLOAT_EQ (value ("threshold"), -10.0f);
    processor.undoEdit();
    // Undo and redo add no steps of their own, so after undo, redo and undo the history is empty
    // again.
    EXPECT_FALSE (history().canUndo());
}

TEST_F (Undo, UndoWithNothingToUndoStillEndsTheStep)
{
    drag ("threshold", -10.0f);
    // A redo with nothing to redo still closes the open drag step. The ratio drag therefore
    // becomes its own step, and the undo reverts ratio to 4 while threshold stays at -10.
    processor.redoEdit(); // nothing to redo
    drag ("ratio", 6.0f);
    processor.undoEdit();
    EXPECT_FLOAT_EQ (value ("ratio"), 4.0f);
    EXPECT_FLOAT_EQ (value ("threshold"), -10.0f);
}

TEST_F (Undo, ARestoreClearsTheHistory)
{
    drag ("threshold", -10.0f);
    processor.switchAB();
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    ASSERT_TRUE (history().canUndo());

    // Restoring clears both the undo and the redo history, while the saved active slot (1) comes
    // back with the state.
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (history().canRedo());
    EXPECT_EQ (processor.abSlot(), 1);
}

TEST_F (Undo, SlotAttributesThatDoNotReadAreSkipped)
{
    set ("threshold", -12.0f);
    set ("ratio", 3.0f);
    juce::ValueTree sound ("ABSound");
    sound.setProperty ("threshold", "abc", nullptr);
    sound.setProperty ("ratio", "50", nullptr);
    sound.setProperty ("bypass", 1, nullptr);
    // A property that does not parse is skipped: "abc" leaves threshold at -12. "50" reads but
    // ends at 20 for ratio, and bypass in a sound is ignored, so it stays 0.
    processor.applySound (sound);
    EXPECT_FLOAT_EQ (value ("threshold"), -12.0f);
    EXPECT_FLOAT_EQ (value ("ratio"), 20.0f);
    EXPECT_FLOAT_EQ (value ("bypass"), 0.0f);
}
} // namespace
