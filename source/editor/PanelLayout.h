#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>

namespace kl24::layout
{
/** Logical size of the editor; the window is scaled as a whole, never laid out again. */
inline constexpr int editorWidth = 1160;
inline constexpr int editorHeight = 329;

/** Knob centres on the panel, by knob index (the output knob's is the centre of its 60 x 60 bounds). */
inline constexpr std::array<juce::Point<int>, 14> knobCentres { {
    { 75, 115 }, { 192, 115 }, { 68, 266 }, { 156, 266 }, { 310, 115 }, { 245, 266 }, { 967, 115 },
    { 482, 246 }, { 388, 246 }, { 671, 246 }, { 1085, 115 }, { 577, 246 }, { 1066, 264 }, { 766, 246 },
} };

/** The knob that wears the gain artwork. */
inline constexpr std::size_t outputKnob = 12;

/** Bit i is set for the large knobs (threshold, ratio, knee, SC HPF, SC gain). */
inline constexpr unsigned primaryKnobMask = 0x453;

/** Whether knob i is one of the large knobs. */
constexpr bool isPrimary (std::size_t knob) noexcept { return knob < 11 && ((primaryKnobMask >> knob) & 1u) != 0; }

/** The page a gesture on knob i brings up: METER, DYNAMICS, SIDECHAIN or CHARACTER. */
int followedPage (std::size_t knob) noexcept;

/** Bounds of knob i. */
juce::Rectangle<int> knobBounds (std::size_t knob) noexcept;

/** Bounds of the legend label under knob i. */
juce::Rectangle<int> knobLabelBounds (std::size_t knob) noexcept;

/** Bounds of the three help links from the left: each as wide as its label (rounded, + 2), 12 px apart. */
std::array<juce::Rectangle<int>, 3> helpLinkBounds (const std::array<float, 3>& labelWidths) noexcept;
} // namespace kl24::layout
