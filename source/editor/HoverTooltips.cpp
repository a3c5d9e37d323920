#include "editor/HoverTooltips.h"

namespace kl24
{
HoverTooltips::HoverTooltips (juce::Component& h, int delayMilliseconds) : host (h), delay (delayMilliseconds)
{
    host.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    host.removeMouseListener (this);
}

void HoverTooltips::mouseMove (const juce::MouseEvent& e)
{
    // Only a move to a new place opens the window: closing it makes the framework send a move where
    // the pointer was last seen, and in some hosts' embedding that place still lies over the editor.
    const auto at = e.getScreenPosition().toFloat();
    const bool moved = at != lastMove;
    lastMove = at;
    if (window == nullptr && moved)
        window = std::make_unique<juce::TooltipWindow> (&host, delay);
}

void HoverTooltips::follow()
{
    // Follows the window system's crossing events only: the pointer's own position is not compared
    // with the editor's, which some hosts' embedding reports in the wrong place.
    if (window != nullptr && ! host.isMouseOverOrDragging (true))
        window.reset();
}
} // namespace kl24
