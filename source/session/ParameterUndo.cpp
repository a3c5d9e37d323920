/*
 * Turns parameter gestures into undo steps. A gesture start stores the parameter's value; the
 * matching end, if the value moved, hands an Edit with the before and after values to the
 * UndoManager. Edit moves the parameter between those values on undo and redo. While it does, the
 * owner's applying flag is set, so the gestures it sends itself are not recorded again. Edits hold
 * a reference to their owner, so the undo history must not outlive this object.
 */
#include "session/ParameterUndo.h"

namespace tolvane::dynamics
{
ParameterUndo::Edit::Edit (ParameterUndo& undoOwner, int index, float valueBefore, float valueAfter)
    : owner (undoOwner), parameterIndex (index), before (valueBefore), after (valueAfter)
{
}

bool ParameterUndo::Edit::perform() { return moveTo (after); }

bool ParameterUndo::Edit::undo() { return moveTo (before); }

bool ParameterUndo::Edit::moveTo (float value)
{
    // parameterIndex was range-checked before the edit was recorded.
    auto* parameter = owner.parameters[static_cast<size_t> (parameterIndex)];

    // A freshly recorded edit already holds its value: nothing to send to the host.
    if (juce::exactlyEqual (parameter->getValue(), value))
        return true;

    const juce::ScopedValueSetter<bool> replaying (owner.applying, true);
    // The change is wrapped in a gesture so the host sees one complete edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
    return true;
}

ParameterUndo::ParameterUndo (juce::AudioProcessor& processor, juce::UndoManager& manager)
    : undoManager (manager)
{
    for (auto* parameter : processor.getParameters())
        parameters.push_back (parameter);

    // One slot per parameter, in the order getParameters returned them.
    gestureStartValues.assign (parameters.size(), 0.0f);
    gestureOpen.assign (parameters.size(), false);

    for (auto* parameter : parameters)
        parameter->addListener (this);
}

ParameterUndo::~ParameterUndo()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void ParameterUndo::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (parameterIndex < 0 || static_cast<size_t> (parameterIndex) >= parameters.size() || applying)
        return;

    // Hosts may send gestures from their own threads; only the user's edits on the message thread
    // are history, and the vectors below are touched only there.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto index = static_cast<size_t> (parameterIndex);
    auto* parameter = parameters[index];

    if (gestureIsStarting)
    {
        gestureStartValues[index] = parameter->getValue();
        gestureOpen[index] = true;
        return;
    }

    // An end without a recorded start, or a second end, is ignored.
    if (! gestureOpen[index])
        return;
    gestureOpen[index] = false;

    const auto start = gestureStartValues[index];
    const auto current = parameter->getValue();
    // A gesture that ends where it started leaves no undo step.
    if (juce::exactlyEqual (start, current))
        return;

    // perform runs the edit at once; moveTo then finds the value already set.
    undoManager.perform (new Edit (*this, parameterIndex, start, current));
}
} // namespace tolvane::dynamics
