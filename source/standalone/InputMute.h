#pragma once

#include <juce_core/juce_core.h>

namespace kl24::standalone
{
/** The audio devices the application plays through, as its audio settings name them. */
struct AudioDevices
{
    juce::String type, input, output;

    /** One line that tells two setups apart, as kept in the settings file. */
    juce::String key() const { return type + "|" + input + "|" + output; }
};

/** Whether an input and an output name the same hardware: equal names, the system's default
    device on both sides, or one sound card ("CARD, PCM" names with the same card). */
bool sameHardware (const juce::String& input, const juce::String& output);

/** Whether the application mutes its input on these devices: never on JACK, where every
    connection is made by the user; elsewhere only when the output may feed back into an input of
    the same hardware. */
bool muteInputOn (const AudioDevices& devices);

/** The readout's message while the input is muted: where to unmute it. */
const char* inputMutedMessage();
} // namespace kl24::standalone
