/*
 * Checks kl24::standalone::muteInputOn, which decides from the audio device type and the input and
 * output names whether the input should be muted. Under JACK it never mutes. Under ALSA it mutes
 * when both names belong to one card, both are the default devices, or both are the same sound
 * server. The second test checks that AudioDevices::key tells apart sets that differ in type, in
 * the order of input and output, or by an empty side.
 */
#include "standalone/InputMute.h"

#include <gtest/gtest.h>

namespace
{
using kl24::standalone::AudioDevices;

TEST (InputMute, OnlyTheSameSoundCardOutsideJackMutesTheInput)
{
    struct Case
    {
        const char* why;
        AudioDevices devices;
        bool muted;
    };
    // The card part is the text before the comma. The last case shows that a name which merely
    // begins with the other card's name is not the same card.
    const Case cases[] = {
        { "JACK connects nothing by itself", { "JACK", "system", "system" }, false },
        { "JACK, even when both sides carry one card's name", { "JACK", "HDA Intel PCH, ALC892 Analog", "HDA Intel PCH, ALC892 Analog" }, false },
        { "one ALSA device both ways", { "ALSA", "HDA Intel PCH, ALC892 Analog", "HDA Intel PCH, ALC892 Analog" }, true },
        { "two devices of one card", { "ALSA", "HDA Intel PCH, ALC892 Analog", "HDA Intel PCH, HDMI 0" }, true },
        { "a card's hint with a description line", { "ALSA", "HDA Intel PCH, ALC892 Analog; Front microphone", "HDA Intel PCH, ALC892 Analog; Front speakers" }, true },
        { "the system's default both ways", { "ALSA", "Default ALSA Input", "Default ALSA Output" }, true },
        { "a sound server both ways", { "ALSA", "PulseAudio Sound Server", "PulseAudio Sound Server" }, true },
        { "a USB microphone and the card's speakers", { "ALSA", "USB PnP Sound Device, USB Audio", "HDA Intel PCH, ALC892 Analog" }, false },
        { "names without a card part that differ", { "ALSA", "Loopback", "PulseAudio Sound Server" }, false },
        { "no input at all", { "ALSA", "", "HDA Intel PCH, ALC892 Analog" }, false },
        { "no output at all", { "ALSA", "HDA Intel PCH, ALC892 Analog", "" }, false },
        { "a name that only begins like another card's", { "ALSA", "HDA Intel PCH 2, Analog", "HDA Intel PCH, Analog" }, false },
    };
    // Each case reports its description when it fails.
    for (const auto& c : cases)
        EXPECT_EQ (kl24::standalone::muteInputOn (c.devices), c.muted) << c.why;
}

TEST (InputMute, EachSetOfDevicesHasAKeyOfItsOwn)
{
    const AudioDevices a { "ALSA", "A, 1", "B, 1" };
    EXPECT_EQ (a.key(), (AudioDevices { "ALSA", "A, 1", "B, 1" }.key()));
    // The swapped case shows that the key depends on which name is the input and which is the
    // output.
    for (const auto& other : { AudioDevices { "JACK", "A, 1", "B, 1" }, AudioDevices { "ALSA", "B, 1", "A, 1" },
                               AudioDevices { "ALSA", "A, 1", "" } })
        EXPECT_NE (a.key(), other.key()) << other.key();
}
} // namespace
