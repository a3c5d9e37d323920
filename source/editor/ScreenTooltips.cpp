/*
 * Maps a point in editor coordinates to a tooltip, checking fixed rectangles in order and
 * returning the first match. The meter rectangles apply on every page, then page 2's data area,
 * then page 0's reduction bar and VU face.
 */
#include "editor/ScreenTooltips.h"

#include "editor/meter/VuFace.h"
#include "editor/Tips.h"
#include "ui/ScreenGeometry.h"

namespace kl24
{
namespace
{
bool within (juce::Point<int> p, int left, int right, int top, int bottom) noexcept
{
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}
} // namespace

juce::String screenTooltipAt (juce::Point<int> p, int page)
{
    // Bounds are inclusive on all four edges.
    if (within (p, 986, 1034, 218, 301))
        return kl24::tips::lookup ("IN meter");
    if (within (p, 1093, 1142, 218, 301))
        return kl24::tips::lookup ("OUT meter");

    if (page == 2 && kl24::screen::data.contains (p))
        return kl24::tips::lookup ("Sidechain page");

    if (page == 0)
    {
        auto bar = meter::reductionBarArea().getUnion (meter::reductionReadoutArea());
        // The bar's hit area is stretched down to the bottom of the screen's data area.
        bar.setBottom (kl24::screen::data.getBottom());
        if (bar.contains (p))
            return kl24::tips::lookup ("Gain-reduction bar");
        if (meter::vuFace().face.contains (p.toFloat()))
            return kl24::tips::lookup ("VU face");
    }
    return {};
}
} // namespace kl24
