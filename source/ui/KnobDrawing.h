#pragma once

#include <juce_graphics/juce_graphics.h>

// The knob bodies that RackLookAndFeel delegates to. Until the knob renderer and the gain-knob
// artwork are part of the build, plain stand-ins with the same calls draw a simple knob; wiring
// them up means pointing the three aliases at knob::Style, knob::Renderer and GainArtwork.
namespace kl24::ui
{
/** Body style of an ordinary knob. */
enum class PlainKnobStyle
{
    slim = 1,
    fluted = 2
};

/** Stand-in knob renderer: a shaded disc with a pointer. */
class PlainKnobRenderer
{
public:
    /** Draws one knob of body radius `radius` around `centre` at the slider's angle. */
    void draw (juce::Graphics& g, juce::Point<float> centre, float radius, PlainKnobStyle style,
               float sliderPos, float startAngle, float endAngle) const;
};

/** Stand-in gain-knob artwork. */
class PlainGainKnob
{
public:
    /** The shared artwork. */
    static PlainGainKnob standard() { return {}; }

    /** Draws the gain knob in the given box at the slider's angle. */
    void draw (juce::Graphics& g, int x, int y, int width, int height,
               float sliderPos, float startAngle, float endAngle) const;
};

using KnobStyle = PlainKnobStyle;
using KnobRenderer = PlainKnobRenderer;
using GainKnob = PlainGainKnob;
} // namespace kl24::ui
