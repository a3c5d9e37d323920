/*
 * Opaque colours (alpha ff) shared by the control bar's drawing; drawBarSegment takes its well,
 * face gradients and groove colours from here.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** Colours of the dark control bar and its buttons. */
namespace tamsel::bar::palette
{
inline const juce::Colour groove { 0xff070808 };
inline const juce::Colour well { 0xff0a0b0c };
// raiseHi, raiseMid and raiseLo run top, middle and bottom of an unpressed face's gradient;
// pressTop and pressBot replace them when pressed.
inline const juce::Colour raiseLo { 0xff141517 };
inline const juce::Colour raiseMid { 0xff191b1d };
inline const juce::Colour raiseHi { 0xff202225 };
inline const juce::Colour outline { 0xff2a2d30 };
inline const juce::Colour label { 0xff979d9f };
inline const juce::Colour amber { 0xffe9a13b };
inline const juce::Colour ledGreen { 0xff4cbb6c };
inline const juce::Colour pressTop { 0xff0c0d0e };
inline const juce::Colour pressBot { 0xff101112 };
inline const juce::Colour field { 0xff1c2022 };
} // namespace tamsel::bar::palette
