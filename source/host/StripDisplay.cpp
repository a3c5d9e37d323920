/*
 * Lets the audio thread ask whether new gain-reduction levels would change the strip picture, at
 * the width and height that render() last stored from the host's thread.
 */
#include "host/StripDisplay.h"

#include "strip/StripRender.h"

namespace kl24::host
{
bool StripDisplay::changed (const strip::StripLevels& levels) noexcept
{
    const auto width = drawnWidth.load (std::memory_order_relaxed);
    // Nothing drawn yet: the host draws the first picture when it shows the strip.
    if (width <= 0)
        return false;
    const auto picture = strip::pictureFor (levels, width, drawnMaxHeight.load (std::memory_order_relaxed));
    // Only a differing picture is recorded and reported, so repeated calls with levels that draw
    // alike return false.
    if (picture == reported)
        return false;
    reported = picture;
    return true;
}

int StripDisplay::render (std::uint32_t* pixels, int width, int maxHeight, int strideBytes, const strip::StripLevels& levels) noexcept
{
    drawnMaxHeight.store (maxHeight, std::memory_order_relaxed);
    drawnWidth.store (width, std::memory_order_relaxed);
    return strip::render (pixels, width, maxHeight, strideBytes, levels);
}
} // namespace kl24::host
