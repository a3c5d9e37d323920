#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::panel
{
/** Width and height of the panel in logical pixels. */
inline constexpr int panelWidth = 1160;
inline constexpr int panelHeight = 329;

/** The outline of an SVG document as one path; empty when the text is not a readable SVG. */
juce::Path svgPath (const void* data, size_t size);

/** The presets icon: three rows of a square mark and a rounded bar, 14 x 11 units. */
juce::Path presetsGlyph();

/** The brushed-steel face of the panel, 1160 x 329, cut from the embedded photograph. A photograph
    that cannot be decoded gives a plain steel-grey face. */
juce::Image brushedSteel (const void* data, size_t size);
} // namespace kl24::panel
