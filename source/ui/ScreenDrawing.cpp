/*
 * Fixed-geometry drawing for the panel's screen: the screen's rectangle in panel coordinates, a
 * glass sheen over it, and the rounded segments of a bar whose colours come from the bar palette.
 */
#include "ui/ScreenDrawing.h"

#include "ui/BarPalette.h"

namespace kl24::ui::screenDrawing
{
juce::Rectangle<int> area() { return { 399, 19, 357, 178 }; }

void glass (juce::Graphics& g)
{
    const auto r = area().toFloat();
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path window;
    window.addRoundedRectangle (r, 4.0f);
    g.reduceClipRegion (window);
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.23f), 0.0f, r.getY(),
                         juce::Colours::transparentWhite, 0.0f, r.getY() + 0.45f * r.getHeight(), false });
    // The sheen covers only the top 45% of the screen, fading from 23% white to transparent, and
    // the rounded clip keeps it inside the window's corners.
    g.fillRect (r.withHeight (0.45f * r.getHeight()));
}

void aberration (juce::Graphics&, const juce::Image&, juce::Rectangle<float>, juce::Point<float>) {}

void barSegment (juce::Graphics& g, juce::Rectangle<float> r, bool roundLeft, bool roundRight, bool pressed)
{
    namespace palette = tamsel::bar::palette;
    juce::Path shape;
    // Corners are rounded only on the ends asked for, so segments placed side by side join flush.
    shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 4.8f, 4.8f,
                               roundLeft, roundRight, roundLeft, roundRight);
    g.setColour (palette::well);
    g.fillPath (shape);

    // The face is inset 0.6 pixels so a thin rim of the well colour shows around it; its smaller
    // 4.2 radius follows the inset.
    const auto face = r.reduced (0.6f);
    juce::Path facePath;
    facePath.addRoundedRectangle (face.getX(), face.getY(), face.getWidth(), face.getHeight(), 4.2f, 4.2f,
                                  roundLeft, roundRight, roundLeft, roundRight);
    g.setGradientFill ({ pressed ? palette::pressTop : palette::raiseHi, 0.0f, face.getY(),
                         pressed ? palette::pressBot : palette::raiseLo, 0.0f, face.getBottom(), false });
    g.fillPath (facePath);
}
} // namespace kl24::ui::screenDrawing
