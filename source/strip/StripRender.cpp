#include "strip/StripRender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kl24::strip
{
namespace
{
struct Rgb
{
    float r, g, b;
};

constexpr Rgb rgb (std::uint32_t argb) noexcept
{
    return { static_cast<float> ((argb >> 16) & 0xffu) / 255.0f, static_cast<float> ((argb >> 8) & 0xffu) / 255.0f,
             static_cast<float> (argb & 0xffu) / 255.0f };
}

constexpr Rgb mix (Rgb a, Rgb b, float t) noexcept
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

constexpr Rgb white { 1.0f, 1.0f, 1.0f };

// The peak meters' housing, well and segment colours; unlit cells are the lit colour sunk towards
// the well's tint, as the meters' amber and red cells are.
constexpr Rgb rimTop = rgb (0xff1a1d1e);
constexpr Rgb rimBottom = rgb (0xff464a49);
constexpr Rgb well = rgb (0xff090c0d);
constexpr Rgb amber = rgb (0xffffb347);
constexpr Rgb blue = rgb (0xff42b9ff);
constexpr Rgb unlitTint = rgb (0xff121618);
constexpr Rgb unlitAmber = mix (amber, unlitTint, 0.86f);
constexpr Rgb unlitBlue = rgb (0xff1b2a30);
constexpr Rgb scaleInk = rgb (0xff535b5d);
constexpr Rgb scaleInkSoft = rgb (0xff30383c);
constexpr Rgb mark = rgb (0xffdfe8eb);
constexpr Rgb greyLit = rgb (0xff6c7376);
constexpr Rgb greyUnlit = rgb (0xff1b1f21);
constexpr Rgb greyMark = rgb (0xff586063);

/** A lit LED cell's row: darker at the top, brighter and whiter towards the bottom, a highlight
    along the top when the cell is tall enough to hold one. */
Rgb litShade (Rgb colour, int row, int rows) noexcept
{
    if (rows >= 5 && row == 1)
        return mix (colour, white, 0.32f);
    const float v = (static_cast<float> (row) + 0.5f) / static_cast<float> (rows);
    const float gain = 0.82f + 0.3f * v;
    const Rgb shaded { std::min (1.0f, colour.r * gain), std::min (1.0f, colour.g * gain), std::min (1.0f, colour.b * gain) };
    return mix (shaded, white, 0.12f * std::max (0.0f, 1.0f - std::abs (v - 0.45f) / 0.55f));
}

Rgb unlitShade (Rgb colour, int row) noexcept
{
    return row == 0 ? mix (colour, white, 0.035f) : colour;
}

/** Distance from a point to the edge of a rounded rectangle at the origin, negative inside. */
float roundedDistance (float x, float y, float width, float height, float radius) noexcept
{
    const float qx = std::abs (x - width * 0.5f) - (width * 0.5f - radius);
    const float qy = std::abs (y - height * 0.5f) - (height * 0.5f - radius);
    // Only the corners are round: elsewhere the distance is the nearer straight edge's.
    const float outside = qx > 0.0f && qy > 0.0f ? std::hypot (qx, qy) : std::max ({ qx, qy, 0.0f });
    return outside + std::min (std::max (qx, qy), 0.0f) - radius;
}

std::uint32_t premultiplied (Rgb c, float alpha) noexcept
{
    const auto byte = [] (float v) { return static_cast<std::uint32_t> (v * 255.0f + 0.5f); };
    const auto channel = [&] (float v) { return byte (std::clamp (v, 0.0f, 1.0f) * alpha); };
    const auto a = byte (alpha);
    return (a << 24) | (std::min (channel (c.r), a) << 16) | (std::min (channel (c.g), a) << 8) | std::min (channel (c.b), a);
}

/** Where, counted from the right end of the bars, a value of the reduction scale begins. */
int reductionColumn (int decibels, int barWidth) noexcept
{
    const int range = static_cast<int> (reductionRangeDb);
    return (decibels * barWidth + range / 2) / range;
}

/** Whether a column of the reduction bar, counted from its right end, is in a gap between two cells:
    the first lineWidth columns of every cell but the first. */
bool inSegmentGap (int fromRight, const StripLayout& l) noexcept
{
    const int n = l.segmentCount;
    const auto cellStart = [&] (int k) { return (k * l.barWidth + n / 2) / n; };
    // The cell the column is in: this one, or the next when its rounded start is already here.
    int k = fromRight * n / l.barWidth;
    if (k + 1 < n && cellStart (k + 1) <= fromRight)
        ++k;
    return k >= 1 && fromRight < cellStart (k) + l.lineWidth;
}

/** The reduction scale's mark at a column counted from the right: 2 for a major mark (0, 10 and
    20 dB), 1 for a minor one (5 and 15 dB), 0 for none. */
int tickAt (int fromRight, const StripLayout& l) noexcept
{
    for (int d = 0; d <= static_cast<int> (reductionRangeDb); d += 5)
    {
        const int at = std::min (reductionColumn (d, l.barWidth), l.barWidth - l.lineWidth);
        if (fromRight >= at && fromRight < at + l.lineWidth)
            return d % 10 == 0 ? 2 : 1;
    }
    return 0;
}

/** What a pixel inside the rim shows; each row has its own colour for each. */
enum class Ink
{
    empty,
    reductionLit,
    reductionUnlit,
    tickMajor,
    tickMinor,
    levelLit,
    levelOver,
    levelUnlit,
    thresholdMark,
    count
};

Ink inkAt (int x, int y, const StripLayout& l, const StripPicture& p) noexcept
{
    const int column = x - l.left;
    if (column < 0 || column >= l.barWidth)
        return Ink::empty;
    const bool onMark = p.thresholdX >= 0 && column >= p.thresholdX && column < p.thresholdX + l.lineWidth;

    if (l.levelHeight > 0 && onMark && y >= l.levelTop - l.lineWidth && y < l.levelTop + l.levelHeight + l.lineWidth)
        return Ink::thresholdMark;

    if (y >= l.reductionTop && y < l.reductionTop + l.reductionHeight)
    {
        const int fromRight = l.barWidth - 1 - column;
        if (inSegmentGap (fromRight, l))
            return Ink::empty;
        return fromRight < p.reductionLit ? Ink::reductionLit : Ink::reductionUnlit;
    }

    if (l.tickHeight > 0 && y >= l.tickTop && y < l.tickTop + l.tickHeight)
    {
        const int tick = tickAt (l.barWidth - 1 - column, l);
        if (tick == 2)
            return Ink::tickMajor;
        return tick == 1 && y < l.tickTop + (l.tickHeight + 1) / 2 ? Ink::tickMinor : Ink::empty;
    }

    if (l.levelHeight > 0 && y >= l.levelTop && y < l.levelTop + l.levelHeight)
    {
        if (column >= p.levelLit)
            return Ink::levelUnlit;
        return p.thresholdX >= 0 && column >= p.thresholdX + l.lineWidth ? Ink::levelOver : Ink::levelLit;
    }
    return Ink::empty;
}

/** The opaque pixel of each ink in a row. */
struct RowPalette
{
    std::uint32_t pixel[static_cast<int> (Ink::count)];

    std::uint32_t operator[] (Ink ink) const noexcept { return pixel[static_cast<int> (ink)]; }
};

RowPalette paletteFor (int y, const StripLayout& l, bool bypassed) noexcept
{
    const auto set = [] (RowPalette& palette, Ink ink, Rgb colour) { palette.pixel[static_cast<int> (ink)] = premultiplied (colour, 1.0f); };
    const int reductionRow = std::clamp (y - l.reductionTop, 0, std::max (0, l.reductionHeight - 1));
    const int levelRow = std::clamp (y - l.levelTop, 0, std::max (0, l.levelHeight - 1));
    RowPalette palette {};
    set (palette, Ink::empty, well);
    set (palette, Ink::reductionLit, litShade (bypassed ? greyLit : amber, reductionRow, l.reductionHeight));
    set (palette, Ink::reductionUnlit, unlitShade (bypassed ? greyUnlit : unlitAmber, reductionRow));
    set (palette, Ink::tickMajor, scaleInk);
    set (palette, Ink::tickMinor, scaleInkSoft);
    set (palette, Ink::levelLit, litShade (bypassed ? greyLit : blue, levelRow, l.levelHeight));
    set (palette, Ink::levelOver, litShade (bypassed ? greyLit : amber, levelRow, l.levelHeight));
    set (palette, Ink::levelUnlit, unlitShade (bypassed ? greyUnlit : unlitBlue, levelRow));
    set (palette, Ink::thresholdMark, bypassed ? greyMark : mark);
    return palette;
}
} // namespace

int render (std::uint32_t* pixels, int width, int maxHeight, int strideBytes, const StripLevels& levels) noexcept
{
    if (pixels == nullptr || width <= 0 || strideBytes % 4 != 0 || strideBytes / 4 < width)
        return 0;
    const auto l = layoutFor (width, maxHeight);
    if (l.height == 0)
        return 0;
    const auto p = pictureFor (levels, width, l.height);

    const float w = static_cast<float> (l.width);
    const float h = static_cast<float> (l.height);
    const float radius = std::min ({ h * 0.15f, w * 0.5f, h * 0.5f });
    const auto rimWidth = static_cast<float> (l.lineWidth);
    const auto stride = static_cast<std::size_t> (strideBytes / 4);

    for (int y = 0; y < l.height; ++y)
    {
        std::uint32_t* row = pixels + static_cast<std::size_t> (y) * stride;
        const Rgb rim = mix (rimTop, rimBottom, l.height > 1 ? static_cast<float> (y) / (h - 1.0f) : 0.5f);
        const RowPalette palette = paletteFor (y, l, p.bypassed);
        for (int x = 0; x < l.width; ++x)
        {
            // Coverage of the housing's rounded outline, and the rim inside it.
            const float d = roundedDistance (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f, w, h, radius);
            const float inner = std::clamp (-d - rimWidth + 0.5f, 0.0f, 1.0f);
            if (inner >= 1.0f)
                row[x] = palette[inkAt (x, y, l, p)];
            else
                row[x] = premultiplied (mix (rim, well, inner), std::clamp (0.5f - d, 0.0f, 1.0f));
        }
    }
    return l.height;
}
} // namespace kl24::strip
