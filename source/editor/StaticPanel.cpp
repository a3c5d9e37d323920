/*
 * Draws the panel through an offscreen image cache that is rebuilt only when the device pixel
 * scale changes. The caller's painter draws into the cache in logical coordinates, and each paint
 * scales the cache back to width × height.
 */
#include "editor/StaticPanel.h"

#include "BinaryData.h"
#include "ui/PanelArt.h"
#include "ui/ScreenGeometry.h"

#include <cmath>

namespace kl24
{
const juce::Colour StaticPanel::panelInk { 0xff262b2e };

StaticPanel::StaticPanel()
    : steel (panel::brushedSteel (BinaryData::panel_steel_jpg, (size_t) BinaryData::panel_steel_jpgSize))
{
    brand.load (BinaryData::maker_mark_svg, (size_t) BinaryData::maker_mark_svgSize);
    logo.load (BinaryData::product_logo_svg, (size_t) BinaryData::product_logo_svgSize);
    const auto origin = logo.origin();
    const float top = (float) screen::area.getY() - 2.5f;
    // The logo's origin is placed at x 34.5, 2.5 above the top of the screen area.
    logoTransform = juce::AffineTransform::translation (34.5f - origin.x, top - origin.y);
}

void StaticPanel::draw (juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& painter)
{
    float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A non-finite scale falls back to 1, and any other is clamped between 1 and
    // largestPixelScale.
    s = std::isfinite (s) ? juce::jlimit (1.0f, largestPixelScale, s) : 1.0f;

    if (cache.isNull() || ! juce::exactlyEqual (cacheScale, s))
    {
        cacheScale = s;
        // For example, a 400 × 300 panel at scale 2 caches 800 × 600 pixels. The sizes never drop
        // below 1.
        cache = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) width * s)),
                             juce::jmax (1, juce::roundToInt ((float) height * s)), true);
        juce::Graphics offscreen (cache);
        // The scale transform lets the painter keep using logical coordinates.
        offscreen.addTransform (juce::AffineTransform::scale (s));
        if (painter)
            painter (offscreen);
    }
    g.drawImage (cache, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));
}
} // namespace kl24
