#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::artwork
{
/** The brushed-steel photograph: horizontal brushing, fine grain and a gentle fall-off of the light. */
juce::Image brushedSteelPhotograph (int width, int height, juce::int64 seed);

/** Outline lettering from the Geist fonts in `fontDir`. */
class Lettering
{
public:
    explicit Lettering (const juce::File& fontDir);

    /** `text` in the Geist style `style` (e.g. "Bold"), capitals `capHeight` high with their top at
        y = 0 and the first letter at x = 0; `tracking` is extra spacing in fractions of the font height. */
    juce::Path text (const juce::String& style, const juce::String& text, float capHeight, float tracking = 0.0f) const;

private:
    juce::File folder;
};

/** SVG path data of `path`. */
juce::String svgPathData (const juce::Path& path);

/** The product logo SVG. */
juce::String productLogoSvg (const Lettering& lettering);

/** The maker's mark SVG, drawn in panel coordinates. */
juce::String makerMarkSvg (const Lettering& lettering);

/** The application icon SVG: the model number and the logo's three stripes on a dark enamel plate. */
juce::String appIconSvg (const Lettering& lettering);

/** `svg` drawn into a square PNG image `size` pixels wide. */
juce::Image renderSvg (const juce::String& svg, int size);
} // namespace kl24::artwork
