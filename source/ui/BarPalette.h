#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamsel::bar
{
/** Colours of the dark control bar and the controls drawn on it. */
struct palette
{
    static inline const juce::Colour groove { 0xff070808 };
    static inline const juce::Colour well { 0xff0a0b0c };
    static inline const juce::Colour raiseLo { 0xff141517 };
    static inline const juce::Colour raiseMid { 0xff191b1d };
    static inline const juce::Colour raiseHi { 0xff202225 };
    static inline const juce::Colour outline { 0xff2a2d30 };
    static inline const juce::Colour label { 0xff979d9f };
    static inline const juce::Colour amber { 0xffe9a13b };
    static inline const juce::Colour ledGreen { 0xff4cbb6c };
    static inline const juce::Colour pressTop { 0xff0c0d0e };
    static inline const juce::Colour pressBot { 0xff101112 };
    static inline const juce::Colour field { 0xff1c2022 };
};
} // namespace tamsel::bar
