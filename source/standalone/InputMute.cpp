/*
 * Decides from the audio device names whether the standalone input should start muted. card cuts a
 * name down to the part before its first comma, and sameHardware compares the two names.
 * muteInputOn adds the JACK rule on top.
 */
#include "standalone/InputMute.h"

namespace kl24::standalone
{
namespace
{
    bool isDefaultDevice (const juce::String& name) { return name.startsWithIgnoreCase ("Default ALSA") || name == "default"; }

    juce::String card (const juce::String& name) { return name.upToFirstOccurrenceOf (",", false, false).trim(); }
} // namespace

bool sameHardware (const juce::String& input, const juce::String& output)
{
    // An empty name means there is no device on that side, so nothing can feed back.
    if (input.isEmpty() || output.isEmpty())
        return false;
    if (input == output || (isDefaultDevice (input) && isDefaultDevice (output)))
        return true;
    // Both names need a comma: for example, "X, A" and "X, B" both reduce to the card "X" and
    // count as the same hardware.
    return input.contains (",") && output.contains (",") && card (input) == card (output);
}

bool muteInputOn (const AudioDevices& devices)
{
    // The type is compared exactly, so any other device type falls through to the name comparison.
    if (devices.type == "JACK")
        return false;
    return sameHardware (devices.input, devices.output);
}

const char* inputMutedMessage() { return "INPUT MUTED: SEE OPTIONS"; }
} // namespace kl24::standalone
