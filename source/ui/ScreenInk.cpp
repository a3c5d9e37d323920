#include "ui/ScreenInk.h"

#include "ui/Aberration.h"
#include "ui/Lcd.h"
#include "ui/ScreenGeometry.h"

#include <cmath>
#include <cstring>

namespace kl24::panel
{
namespace
{
constexpr float largestPixelScale = 8.0f;
const juce::Identifier leftToScreen { "kl24LeftToScreen" };
const juce::Identifier coversScreen { "kl24CoversScreen" };

/** The screen's ink at one pixel scale, on the pixel grid of the context it is drawn into, kept between
    repaints: a repaint renders again only the part its fringes need. Message thread only. */
struct InkLayer
{
    juce::Image image;
    float scale = 0.0f;
    juce::Rectangle<int> pixels; // where the image lies, in device pixels
    juce::Image still;           // the still ink of stillKey, on the same pixels
    int stillKey = 0;

    static InkLayer& at (float scale)
    {
        static InkLayer layer;
        if (! layer.image.isValid() || ! juce::exactlyEqual (layer.scale, scale))
        {
            layer.scale = scale;
            layer.pixels = (screen::area.toFloat() * scale).getSmallestIntegerContainer();
            layer.image = juce::Image (juce::Image::ARGB, layer.pixels.getWidth(), layer.pixels.getHeight(), true,
                                       juce::SoftwareImageType());
            layer.still = {};
        }
        return layer;
    }

    /** Maps the editor's coordinates to the image's pixels. */
    juce::AffineTransform fromEditor() const
    {
        return juce::AffineTransform::scale (scale).translated (-(float) pixels.getX(), -(float) pixels.getY());
    }

    /** Copies the still ink over the image within `stale`, rendering it first if it is not kept. Drawn
        onto cleared pixels, ink comes out the same bits whether it is drawn there or copied. */
    void copyStill (juce::Rectangle<int> stale, const StillInk& ink)
    {
        if (! still.isValid() || stillKey != ink.key)
        {
            still = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
            stillKey = ink.key;
            juce::Graphics g (still);
            g.addTransform (fromEditor());
            g.reduceClipRegion (screen::area);
            if (ink.painter)
                ink.painter (g);
        }
        const juce::Image::BitmapData from (still, stale.getX(), stale.getY(), stale.getWidth(), stale.getHeight(),
                                            juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (image, stale.getX(), stale.getY(), stale.getWidth(), stale.getHeight(),
                                    juce::Image::BitmapData::readWrite);
        for (int y = 0; y < stale.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), static_cast<size_t> (stale.getWidth() * from.pixelStride));
    }

    /** Maps the image's pixels to the editor's coordinates. */
    juce::AffineTransform toEditor() const
    {
        return juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY()).scaled (1.0f / scale);
    }

    /** The image's pixels under an area given in the editor's coordinates. */
    juce::Rectangle<int> under (juce::Rectangle<int> area) const
    {
        const auto device = (area.toFloat() * scale).getSmallestIntegerContainer().expanded (1);
        return (device - pixels.getPosition()).getIntersection (image.getBounds());
    }
};

bool isLeftToScreen (const juce::Component& child) { return child.getProperties().contains (leftToScreen); }

/** Renders the painter and the children on the screen into the layer, within `stale` (image pixels). */
void renderInk (InkLayer& layer, juce::Rectangle<int> stale, juce::Component& component,
                const std::function<void (juce::Graphics&)>& painter, const StillInk* still)
{
    // The still ink replaces every pixel of the stale area; without it the area starts cleared.
    if (still != nullptr)
        layer.copyStill (stale, *still);
    else
        layer.image.clear (stale);
    juce::Graphics offscreen (layer.image);
    offscreen.reduceClipRegion (stale);
    offscreen.addTransform (layer.fromEditor());
    offscreen.reduceClipRegion (screen::area);

    if (painter)
        painter (offscreen);

    for (auto* child : component.getChildren())
    {
        // A child wholly outside the stale pixels would draw nothing, but painting it still costs its paint().
        if (! child->isVisible() || ! child->getBoundsInParent().intersects (screen::area)
            || ! layer.under (child->getBoundsInParent()).intersects (stale))
            continue;
        if (child->getProperties().contains (coversScreen))
            layer.image.clear (layer.under (child->getBoundsInParent()).getIntersection (stale));
        juce::Graphics::ScopedSaveState saved (offscreen);
        offscreen.addTransform (child->getTransform());
        offscreen.reduceClipRegion (child->getBounds());
        offscreen.setOrigin (child->getPosition());
        child->paintEntireComponent (offscreen, isLeftToScreen (*child));
    }
}

void paintScreen (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter,
                  bool drawInk, const StillInk* still)
{
    float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    scale = std::isfinite (scale) ? juce::jlimit (0.25f, largestPixelScale, scale) : 1.0f;
    auto& layer = InkLayer::at (scale);

    const auto region = layer.under (g.getClipBounds());
    if (! region.isEmpty())
    {
        // Fringes read the ink within their reach, so the ink is rendered that much beyond the region.
        const int reach = screen::fringeReach (layer.image.getWidth(), layer.image.getHeight());
        renderInk (layer, region.expanded (reach).getIntersection (layer.image.getBounds()), component, painter, still);

        const auto centre = screen::area.toFloat().getCentre() * scale - layer.pixels.getPosition().toFloat()
                            - juce::Point<float> (0.5f, 0.5f);
        const auto& fringes = screen::aberrationFringes (layer.image, centre, region);

        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        if (drawInk)
            g.drawImageTransformed (layer.image, layer.toEditor());

        // The window's rounded corners cut only into the squares at its corners: a clip clear of them
        // lies wholly where the rounded path covers every pixel, and a path clip would only slow the blit.
        constexpr float corner = 4.0f;
        const auto clip = g.getClipBounds();
        const int inset = (int) std::ceil (corner);
        if (! screen::area.reduced (inset, 0).contains (clip) && ! screen::area.reduced (0, inset).contains (clip))
        {
            juce::Path window;
            window.addRoundedRectangle (screen::area.toFloat(), corner);
            g.reduceClipRegion (window);
        }
        g.drawImageTransformed (fringes, layer.toEditor());
    }

    screen::drawGlass (g);
}
} // namespace

void paintScreenInk (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter)
{
    paintScreen (g, component, painter, false, nullptr);
}

void paintScreenLayers (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter,
                        const StillInk* still)
{
    paintScreen (g, component, painter, true, still);
}

void coverOnScreen (juce::Component& child) { child.getProperties().set (coversScreen, true); }

void leaveToScreen (juce::Component& child)
{
    child.getProperties().set (leftToScreen, true);
    // A component at alpha 0 is skipped when its parent paints its children; the ink layer paints it instead.
    child.setAlpha (0.0f);
}
} // namespace kl24::panel
