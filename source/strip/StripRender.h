#pragma once

#include "strip/StripPicture.h"

#include <cstdint>

namespace kl24::strip
{
/** Draws the strip into premultiplied ARGB32 pixels (native-endian 0xAARRGGBB words, rows strideBytes
    apart, strideBytes a multiple of 4 and at least 4 * width) and returns the rows it drew, from the
    top; nothing below them is touched. Returns 0 and draws nothing when the arguments leave no room. */
int render (std::uint32_t* pixels, int width, int maxHeight, int strideBytes, const StripLevels& levels) noexcept;
} // namespace kl24::strip
