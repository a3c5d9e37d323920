#pragma once

#include "editor/meter/MeterTaps.h"

namespace kl24::sidechain
{
/** The SIDECHAIN page's key level and its lamp, which lights while the key is above the threshold. */
class KeyLamp
{
public:
    /** Seconds of the lamp's exponential decay. */
    static constexpr double decaySeconds = 0.06;

    /** The key level shown when there is none, in dB. */
    static constexpr float silent = -240.0f;

    explicit KeyLamp (KL24Processor& processor) : taps (processor) {}

    /** Timer step 11: takes the key level and moves the lamp; frameSeconds is the frame time before it is
        limited (a negative or non-finite time leaves the lamp where it is). */
    void update (double frameSeconds);

    /** The key level in dB (-240 when there is no key). */
    float level() const noexcept { return keyLevel; }

    /** The lamp's brightness, 0 to 1. */
    float lamp() const noexcept { return brightness; }

private:
    meter::MeterTaps taps;
    float keyLevel = silent;
    float brightness = 0.0f;
};
} // namespace kl24::sidechain
