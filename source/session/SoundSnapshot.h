#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kl24::sound
{
/** Which parameters a snapshot holds: A/B slots keep the safety clip, presets do not; neither keeps bypass. */
enum class Scope
{
    slot,
    preset
};

/** True when the parameter belongs to snapshots of this scope. */
bool includes (Scope scope, const juce::String& parameterId);

/** A tree of the given type with one attribute per included parameter: its value in its own units. */
juce::ValueTree take (juce::AudioProcessor& processor, const juce::Identifier& type, Scope scope);

/** Sets every included parameter whose attribute reads as a number, clamped, each inside its own gesture. */
void apply (juce::AudioProcessor& processor, const juce::ValueTree& snapshot, Scope scope);

/** Sets one parameter to a value in its own units inside a change gesture, so that the host and the undo history see it. */
void setWithGesture (juce::RangedAudioParameter& parameter, float value);
} // namespace kl24::sound
