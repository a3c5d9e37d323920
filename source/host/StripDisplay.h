#pragma once

#include "strip/StripPicture.h"

#include <atomic>
#include <cstdint>

namespace kl24::host
{
/** The gain-reduction display a host draws in its mixer strip: says on the audio thread whether the
    picture at the size last drawn has changed, and draws it on the host's thread. */
class StripDisplay
{
public:
    /** Audio thread: true when the levels would draw differently from the picture last reported. */
    bool changed (const strip::StripLevels& levels) noexcept;

    /** Host thread: draws the levels and remembers the size for changed(). */
    int render (std::uint32_t* pixels, int width, int maxHeight, int strideBytes, const strip::StripLevels& levels) noexcept;

private:
    std::atomic<int> drawnWidth { 0 }, drawnMaxHeight { 0 };
    strip::StripPicture reported;
};
} // namespace kl24::host
