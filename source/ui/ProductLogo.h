#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace kl24
{
/** The product logo, read from its SVG: lettering inlaid into the steel, coloured stripes, and wear
    that is the same every time for the same seed. */
class ProductLogo
{
public:
    /** Stripe colours, in the order of the stripe lists. */
    static const juce::Colour blue;
    static const juce::Colour magenta;
    static const juce::Colour yellow;
    enum Stripe
    {
        blueStripes,
        magentaStripes,
        yellowStripes
    };

    /** How an inlay is cut into the steel. */
    struct Cut
    {
        float shadowAlpha;
        int shadowSteps;
        juce::Point<float> shadowStep;
        bool outline;
        float highlightAlpha;
        juce::Point<float> highlightOffset;
        float innerHighlightAlpha;
        float steelOpacity;
    };
    /** The model lettering: white enamel. */
    static const Cut lightCut;
    /** The word lettering: dark enamel. */
    static const Cut darkCut;

    juce::Path model;
    juce::Path word;
    juce::Path series;
    std::array<std::vector<juce::Path>, 3> stripes;

    /** Replaces the logo with the one in the SVG text. Paths are sorted by their "class" and, for
        stripes, by their fill colour; anything else is ignored. */
    void load (const void* data, size_t size);

    /** Left edge of the first path and top of the first two, the logo's anchor on the panel. */
    juce::Point<float> origin() const { return anchor; }

    /** Draws the logo through `transform`: stripes, series line, then the inlaid lettering, worn by `seed`. */
    void paint (juce::Graphics& g, const juce::AffineTransform& transform, juce::Colour colour,
                const juce::Image& steel, int seed) const;

    /** Inlays `path` into the steel: enamel graded from `top` to `bottom`, cut as `cut` says. */
    static void inlay (juce::Graphics& g, const juce::Path& path, juce::Colour top, juce::Colour bottom,
                       juce::Colour colour, const juce::Image& steel, const Cut& cut);

    /** Chips the enamel along the lettering's edges, showing the steel, and scratches it. */
    static void weather (juce::Graphics& g, const juce::AffineTransform& transform, const juce::Path& model,
                         const juce::Path& word, const juce::Image& steel, int seed);

private:
    juce::Point<float> anchor;
};
} // namespace kl24
