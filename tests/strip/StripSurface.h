#pragma once

#include "strip/StripRender.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kl24::strip::test
{
/** A host's surface: rows `pad` words wider than the strip, every word first set to a sentinel. */
struct Surface
{
    static constexpr std::uint32_t sentinel = 0x5a3c7e11;

    int width;
    int maxHeight;
    int pad = 5;
    std::vector<std::uint32_t> words = std::vector<std::uint32_t> (static_cast<std::size_t> ((width + pad) * maxHeight), sentinel);
    int used = 0;

    int stride() const { return width + pad; }

    int draw (const StripLevels& levels)
    {
        used = render (words.data(), width, maxHeight, stride() * 4, levels);
        return used;
    }

    std::uint32_t at (int x, int y) const { return words[static_cast<std::size_t> (y * stride() + x)]; }
};

inline int alphaOf (std::uint32_t p) { return static_cast<int> (p >> 24); }
inline int redOf (std::uint32_t p) { return static_cast<int> ((p >> 16) & 0xff); }
inline int greenOf (std::uint32_t p) { return static_cast<int> ((p >> 8) & 0xff); }
inline int blueOf (std::uint32_t p) { return static_cast<int> (p & 0xff); }

/** A pixel that reads as a lit LED on the dark strip: some channel at half strength or more. */
inline bool isLit (std::uint32_t p) { return redOf (p) >= 0x80 || greenOf (p) >= 0x80 || blueOf (p) >= 0x80; }
} // namespace kl24::strip::test
