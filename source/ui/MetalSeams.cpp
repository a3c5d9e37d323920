#include "ui/MetalSeams.h"

namespace kl24::ui
{
namespace
{
    constexpr float panelWidth = 1160.0f;
    constexpr float panelHeight = 329.0f;
    constexpr float jointY = 206.5f;    // the horizontal joint above the lower row of controls
    constexpr float stepY = 211.5f;     // where the joint steps down under the screen
    constexpr float stepLeft = 378.0f;
    constexpr float stepRight = 778.0f;
    constexpr float bend = 14.0f;

    // Boundary of the lower plate: the joint, then round the panel's lower edge.
    juce::Path lowerPlate()
    {
        juce::Path plate;
        plate.startNewSubPath (-1.0f, jointY);
        plate.lineTo (stepLeft, jointY);
        plate.cubicTo (stepLeft + bend * 0.5f, jointY, stepLeft + bend * 0.5f, stepY, stepLeft + bend, stepY);
        plate.lineTo (stepRight - bend, stepY);
        plate.cubicTo (stepRight - bend * 0.5f, stepY, stepRight - bend * 0.5f, jointY, stepRight, jointY);
        plate.lineTo (panelWidth + 1.0f, jointY);
        return plate;
    }
} // namespace

void drawMetalSeams (juce::Graphics& g, const juce::Image& steel)
{
    const auto joint = lowerPlate();

    if (steel.isValid())
    {
        juce::Path plate (joint);
        plate.lineTo (panelWidth + 1.0f, panelHeight + 1.0f);
        plate.lineTo (-1.0f, panelHeight + 1.0f);
        plate.closeSubPath();

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plate);
        g.drawImageTransformed (steel, juce::AffineTransform::scale (-1.0f, 1.0f).translated (panelWidth, 0.0f));
        // The lower plate sits a hair further from the light.
        g.setColour (juce::Colours::black.withAlpha (0.035f));
        g.fillPath (plate);
    }

    // A soft shadow, the dark gap, and the lit lip of the lower plate.
    g.setColour (juce::Colours::black.withAlpha (0.06f));
    g.strokePath (joint, juce::PathStrokeType (3.2f), juce::AffineTransform::translation (0.0f, -0.6f));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (joint, juce::PathStrokeType (0.9f));
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.strokePath (joint, juce::PathStrokeType (0.6f), juce::AffineTransform::translation (0.0f, 0.85f));
}
} // namespace kl24::ui
