#include "ui/ScreenInk.h"

#include "editor/screen/Geometry.h"
#include "ui/Aberration.h"
#include "ui/Lcd.h"

namespace kl24::panel
{
void paintScreenInk (juce::Graphics& g, juce::Component& component, const std::function<void (juce::Graphics&)>& painter)
{
    const auto area = screen::area;
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    juce::Image ink (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                     juce::roundToInt ((float) area.getHeight() * scale), true);
    {
        juce::Graphics offscreen (ink);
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
