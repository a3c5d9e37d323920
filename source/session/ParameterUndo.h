#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tolvane::dynamics
{
/** Turns every completed parameter gesture made on the message thread into one undoable edit. */
class ParameterUndo : public juce::AudioProcessorParameter::Listener
{
public:
    /** One parameter change, as normalised values before and after the gesture. */
    class Edit : public juce::UndoableAction
    {
    public:
        Edit (ParameterUndo& owner, int parameterIndex, float before, float after);
        ~Edit() override = default;

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 16; }

    private:
        bool moveTo (float value);

        ParameterUndo& owner;
        int parameterIndex;
        float before, after;
    };

    /** Listens to every parameter of the processor and records into undoManager. */
    ParameterUndo (juce::AudioProcessor& processor, juce::UndoManager& undoManager);
    ~ParameterUndo() override;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

private:
    juce::UndoManager& undoManager;
    std::vector<juce::AudioProcessorParameter*> parameters;
    std::vector<float> gestureStartValues;
    std::vector<bool> gestureOpen;
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterUndo)
};
} // namespace tolvane::dynamics
