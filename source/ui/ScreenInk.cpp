#include "ui/ScreenInk.h"

#include "editor/screen/Geometry.h"
#include "ui/Aberration.h"
#include "ui/Lcd.h"

namespace kl24::panel
{
namespace
{
/** The offscreen ink, kept between repaints; only the part under a repaint's fringes is redrawn. */
juce::Image& inkBuffer (int width, int height)
{
    static juce::Image ink;
    if (! ink.isValid() || ink.getWidth() != width || ink.getHeight() != height)
        ink = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    return ink;
}
} // namespace

void paintScreenInk (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter)
{
    const auto area = screen::area;
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    auto& ink = inkBuffer (juce::roundToInt ((float) area.getWidth() * scale), juce::roundToInt ((float) area.getHeight() * scale));
    const auto fringes = screen::fringeRegion (ink, area.toFloat(), g.getClipBounds());
    const auto stale = fringes.expanded (screen::fringeReach (ink.getWidth(), ink.getHeight())).getIntersection (ink.getBounds());

    if (! stale.isEmpty())
    {
        ink.clear (stale);
        juce::Graphics offscreen (ink);
        offscreen.reduceClipRegion (stale);
        offscreen.addTransform (juce::AffineTransform::translation (-area.toFloat().getTopLeft()).scaled (scale));
        offscreen.reduceClipRegion (area);

        for (auto* child : component.getChildren())
        {
            if (! child->isVisible() || ! child->getBoundsInParent().intersects (area))
                continue;
            juce::Graphics::ScopedSaveState saved (offscreen);
            offscreen.addTransform (child->getTransform());
            offscreen.reduceClipRegion (child->getBounds());
            offscreen.setOrigin (child->getPosition());
            child->paintEntireComponent (offscreen, false);
        }

        if (painter)
            painter (offscreen);
    }

    screen::drawAberration (g, ink, area.toFloat(), area.toFloat().getCentre());
    screen::drawGlass (g);
}
} // namespace kl24::panel
