/*
 * Copies parameter values between the processor and snapshot trees. take writes each included
 * ranged parameter as an attribute holding its value in its own units. apply reads those
 * attributes back through readNumber, clamps each to its parameter's range and sets it inside a
 * change gesture. includes decides membership for both, so a tree taken and applied with the same
 * scope covers the same parameters.
 */
#include "session/SoundSnapshot.h"

#include "session/SessionState.h"

namespace kl24::sound
{
bool includes (Scope scope, const juce::String& parameterId)
{
    // Bypass is left out of every scope, so recalling a slot or a preset never changes whether the
    // plug-in is bypassed.
    if (parameterId == "bypass")
        return false;
    // safetyClip is kept only for slots: a preset neither stores it nor overwrites it.
    return scope == Scope::slot || parameterId != "safetyClip";
}

juce::ValueTree take (juce::AudioProcessor& processor, const juce::Identifier& type, Scope scope)
{
    juce::ValueTree snapshot (type);
    // Parameters that are not ranged have no units to convert to, so they are skipped; the
    // normalised 0 to 1 value is converted to its own units and stored as a double.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && includes (scope, ranged->paramID))
            snapshot.setProperty (ranged->paramID,
                                  static_cast<double> (ranged->convertFrom0to1 (ranged->getValue())),
                                  nullptr);
    return snapshot;
}

void apply (juce::AudioProcessor& processor, const juce::ValueTree& snapshot, Scope scope)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! includes (scope, ranged->paramID))
            continue;

        double value = 0.0;
        // A missing or non-numeric attribute leaves that parameter at its current value rather
        // than resetting it.
        if (! session::readNumber (snapshot.getProperty (ranged->paramID), value))
            continue;

        // Clamped before narrowing: a huge stored number must not overflow the float.
        const auto& range = ranged->getNormalisableRange();
        setWithGesture (*ranged, static_cast<float> (juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value)));
    }
}

void setWithGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    // convertTo0to1 turns the value back into the normalised form the host expects; the begin and
    // end calls around it make the change one gesture.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}
} // namespace kl24::sound
