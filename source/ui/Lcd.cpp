/*
 * Paints the screen in two passes: drawLcd lays the drop shadow, bezel, rim and lit window behind
 * the content, and drawGlass lays the glass over it afterwards. Every shape comes from window(),
 * so the bezel path, the window clip and the glass layer line up with each other. The glass is
 * painted once per physical pixel scale into a transparent image kept by glassLayer, then drawn at
 * glassBounds on each repaint. Call drawLcd before painting the screen content and drawGlass after
 * it.
 */
#include "ui/Lcd.h"

#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

#include <vector>

namespace kl24::screen
{
namespace
{
// Shared by the window's clip path and its dark outer rim so the two corners match.
constexpr float windowCorner = 4.0f;

// The screen area as floats; all geometry in this file is measured from it.
juce::Rectangle<float> window()
{
    return area.toFloat();
}

// The bezel sits 2.5 px outside the window with a rounder corner (6 against 4), so it shows as a
// ring around the window.
juce::Path bezelPath()
{
    juce::Path p;
    p.addRoundedRectangle (window().expanded (2.5f), 6.0f);
    return p;
}

juce::Path windowPath()
{
    juce::Path p;
    p.addRoundedRectangle (window(), windowCorner);
    return p;
}

/** Fills a band along one edge with a shade that fades out towards the inside. */
void fillEdgeShade (juce::Graphics& g, juce::Rectangle<float> band, juce::Point<float> from, juce::Point<float> to, float alpha)
{
    // The gradient runs from `alpha` at `from` to clear at `to`, and the whole band is filled, so
    // the shade fades towards the window's inside.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (alpha), from,
                                             juce::Colours::black.withAlpha (0.0f), to, false));
    g.fillRect (band);
}

// Shears the drawing so each band leans: a point at local (x, y) lands at (r.x + 2 + x - 0.12 y,
// r.y + y), so at y = 50 the band's left edge has moved 6 px left; the caller's clip keeps it
// inside the window.
void fillSlantedReflections (juce::Graphics& g, juce::Rectangle<float> r)
{
    // Restores the transform on return, so the shear cannot reach the rest of paintGlass.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform (1.0f, -0.12f, r.getX() + 2.0f, 0.0f, 1.0f, r.getY()));

    const auto clear = juce::Colours::white.withAlpha (0.0f);
    juce::ColourGradient wide (clear, 0.0f, 0.0f, clear, 86.0f, 0.0f, false);
    wide.addColour (0.18, juce::Colours::white.withAlpha (0.04f));
    wide.addColour (0.5, juce::Colours::white.withAlpha (0.15f));
    wide.addColour (0.76, juce::Colours::white.withAlpha (0.055f));
    g.setGradientFill (wide);
    g.fillRect (0.0f, 0.0f, 86.0f, r.getHeight());

    juce::ColourGradient narrow (clear, 100.0f, 0.0f, clear, 116.0f, 0.0f, false);
    narrow.addColour (0.5, juce::Colours::white.withAlpha (0.08f));
    g.setGradientFill (narrow);
    g.fillRect (100.0f, 0.0f, 16.0f, r.getHeight());
}
// Draws the clipped sheen, reflections, scan lines and vignette first, then the two rims
// unclipped, then the catch-light clipped to the lower bezel.
void paintGlass (juce::Graphics& g)
{
    const auto r = window();

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (windowPath());

        // The sheen fades out over the top 45% of the window, e.g. 45 px for a 100 px tall window.
        const float sheenDepth = r.getHeight() * 0.45f;
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.23f), r.getY(),
                                                           juce::Colours::white.withAlpha (0.0f), r.getY() + sheenDepth));
        g.fillRect (r.withHeight (sheenDepth));

        fillSlantedReflections (g, r);

        g.setColour (ink.withAlpha (0.035f));
        // One faint 1 px line every 3 px, starting 2 px below the top edge.
        for (float y = r.getY() + 2.0f; y < r.getBottom(); y += 3.0f)
            g.fillRect (r.getX(), y, r.getWidth(), 1.0f);

        // A radial gradient from the centre to the top-left corner, so its radius reaches every
        // corner; the stop at 0.55 keeps the middle clear and the darkening builds from 0.12 to
        // 0.34 towards the corners.
        juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), r.getCentre(),
                                       juce::Colours::black.withAlpha (0.34f), r.getTopLeft(), true);
        vignette.addColour (0.55, juce::Colours::black.withAlpha (0.0f));
        vignette.addColour (0.82, juce::Colours::black.withAlpha (0.12f));
        g.setGradientFill (vignette);
        g.fillRect (r);
    }

    // A dark outer rim on the window edge and a light inner rim 0.9 px inside it.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (r, windowCorner, 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawRoundedRectangle (r.reduced (0.9f), 3.5f, 0.6f);

    // A thin catch-light on the lower bezel, below three quarters of the window's height.
    const juce::Graphics::ScopedSaveState saved (g);
    // Wide enough to hold the bezel path at 2.5 px plus its stroke.
    const auto bezelBounds = r.expanded (4.0f);
    // For a window at y = 0 that is 100 px tall, the band starts at 71 and runs down to 104, past
    // the bezel's bottom edge.
    const float bandTop = r.getY() + r.getHeight() * 0.75f - 4.0f;
    juce::Path band;
    band.addRectangle (bezelBounds.getX(), bandTop, bezelBounds.getWidth(), r.getBottom() + 4.0f - bandTop);
    g.reduceClipRegion (band);

    // Horizontal gradient across the bezel: dimmer at both ends, brightest (0.34) in the middle.
    juce::ColourGradient catchLight (juce::Colours::white.withAlpha (0.1f), bezelBounds.getX(), 0.0f,
                                     juce::Colours::white.withAlpha (0.2f), bezelBounds.getRight(), 0.0f, false);
    catchLight.addColour (0.5, juce::Colours::white.withAlpha (0.34f));
    g.setGradientFill (catchLight);
    // Only the stroke of the bezel outline is drawn, and the clip keeps just its lower part.
    g.strokePath (bezelPath(), juce::PathStrokeType (0.6f));
}

/** Where the glass paints: the window with its rims and the catch-light on the lower bezel. */
juce::Rectangle<int> glassBounds()
{
    // Five pixels beyond the window covers the bezel path at 2.5 px with its stroke and the
    // catch-light band at 4 px.
    return area.expanded (5);
}

/** The glass painted once per pixel scale onto a transparent layer, so a repaint only lays it over the content.
    Message thread only. */
const juce::Image& glassLayer (float pixelScale)
{
    // One cached rendering: the pixel scale it was made for and the image.
    struct Layer
    {
        float scale;
        juce::Image image;
    };
    // Lives for the whole process and is never released.
    static std::vector<Layer> layers;

    // Scales are compared approximately, so tiny float differences reuse a layer; the returned
    // reference points into the vector and a later call that adds or drops a layer can invalidate
    // it, so callers draw it at once.
    for (const auto& layer : layers)
        if (juce::approximatelyEqual (layer.scale, pixelScale))
            return layer.image;

    // Windows at a few different scales at once are usual; more than that means the scale is being changed.
    if (layers.size() >= 4)
        layers.erase (layers.begin());

    // The layer has glassBounds' size times the scale, e.g. a 400 x 120 box at scale 1.5 gives a
    // 600 x 180 image, created cleared to transparent.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) glassBounds().getWidth() * pixelScale),
                       juce::roundToInt ((float) glassBounds().getHeight() * pixelScale), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // Translates first and then scales, so the top-left of glassBounds maps to pixel (0, 0)
        // and paintGlass can draw in editor coordinates.
        g.addTransform (juce::AffineTransform::translation (-glassBounds().toFloat().getTopLeft()).scaled (pixelScale));
        paintGlass (g);
    }
    // Stores the new layer and hands back the stored copy, not the local one.
    layers.push_back ({ pixelScale, image });
    return layers.back().image;
}
} // namespace

// Order matters: shadow and bezel first, then the rim, then everything clipped to the window: base
// glow, faint columns and inner edge shades.
void drawLcd (juce::Graphics& g)
{
    const auto r = window();
    const auto frame = bezelPath();

    // A soft shadow, 3 px radius, one pixel below the bezel.
    juce::DropShadow (juce::Colours::black.withAlpha (0.17f), 3, { 0, 1 }).drawForPath (g, frame);

    // The gradient is measured over the window's height, not the bezel's, so the bezel's top and
    // bottom margins take the end colours.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff171b1e), r.getY(), bezel, r.getBottom()));
    g.fillPath (frame);

    // A light rim 2.8 px out, just past the bezel edge, brighter at the bottom (0.4) than at the
    // top (0.2).
    const auto rim = r.expanded (2.8f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.2f), rim.getY(),
                                                       juce::Colours::white.withAlpha (0.4f), rim.getBottom()));
    g.drawRoundedRectangle (rim, 6.0f, 0.55f);

    // The window clip stays in force to the end of the function and is undone on return.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (windowPath());

    // Radial glow centred 10 px above the window's middle, running from lcdHi there out to lcdLo
    // at the top-left corner.
    g.setGradientFill (juce::ColourGradient (lcdHi, r.getCentreX(), r.getY() + r.getHeight() * 0.5f - 10.0f,
                                             lcdLo, r.getX(), r.getY(), true));
    g.fillRect (r);

    // Faint 0.5 px columns every 2 px across the window.
    g.setColour (ink.withAlpha (0.025f));
    for (float x = r.getX() + 1.0f; x < r.getRight(); x += 2.0f)
        g.fillRect (x - 0.25f, r.getY(), 0.5f, r.getHeight());

    // Inner shadows of the recessed window: deepest and widest at the top (12 px, 0.32), then
    // left, right and bottom, each fading inwards.
    fillEdgeShade (g, r.withHeight (12.0f), r.getTopLeft(), r.getTopLeft().translated (0.0f, 12.0f), 0.32f);
    fillEdgeShade (g, r.withWidth (6.0f), r.getTopLeft(), r.getTopLeft().translated (6.0f, 0.0f), 0.13f);
    fillEdgeShade (g, r.withLeft (r.getRight() - 5.0f), r.getTopRight(), r.getTopRight().translated (-5.0f, 0.0f), 0.1f);
    fillEdgeShade (g, r.withTop (r.getBottom() - 4.0f), r.getBottomLeft(), r.getBottomLeft().translated (0.0f, -4.0f), 0.08f);
}

} // namespace kl24::screen

namespace kl24::screen
{
// Clamping the scale to 1..8 bounds the cached image size; at scale 2 the layer is rendered at
// twice the size and drawn back into glassBounds, one image pixel per physical pixel.
void drawGlass (juce::Graphics& g)
{
    const float pixelScale = juce::jlimit (1.0f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    g.drawImage (glassLayer (pixelScale), glassBounds().toFloat());
}
} // namespace kl24::screen
