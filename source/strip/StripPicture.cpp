#include "strip/StripPicture.h"

#include <algorithm>
#include <cmath>

namespace kl24::strip
{
namespace
{
constexpr int widestStrip = 1 << 16;

/** Share of a scale a value reaches, 0 to 1; NaN counts as nothing, infinities as the ends. */
float share (float value, float low, float high) noexcept
{
    if (std::isnan (value))
        return 0.0f;
    return std::clamp ((value - low) / (high - low), 0.0f, 1.0f);
}

int rounded (float v) noexcept { return static_cast<int> (std::lround (v)); }

/** LED cells of the reduction bar: 1, 2, 4, 5 or 10 dB each, the finest whose cells are at least
    three line widths and five pixels wide, so that the gaps between them stay apart. */
int segmentsFor (int barWidth, int lineWidth) noexcept
{
    for (const int stepDb : { 1, 2, 4, 5, 10 })
        if (static_cast<float> (barWidth * stepDb) >= std::max (5.0f, 3.0f * static_cast<float> (lineWidth)) * reductionRangeDb)
            return static_cast<int> (reductionRangeDb) / stepDb;
    return 1;
}
} // namespace

int stripHeight (int width, int maxHeight) noexcept
{
    if (width <= 0 || width > widestStrip || maxHeight <= 0)
        return 0;
    return std::min (std::clamp (rounded (static_cast<float> (width) * 0.22f) + 3, 12, 80), maxHeight);
}

StripLayout layoutFor (int width, int maxHeight) noexcept
{
    StripLayout l;
    l.height = stripHeight (width, maxHeight);
    if (l.height == 0)
        return l;

    // Proportions of a 20-pixel strip, so that a strip twice as large is the same picture.
    const float unit = static_cast<float> (l.height) / 20.0f;
    l.width = width;
    l.lineWidth = std::max (1, rounded (unit));
    const int inset = l.height >= 3 ? std::max (1, rounded (static_cast<float> (l.height) * 0.15f)) : 0;
    l.left = std::min (inset, width / 6);
    l.barWidth = width - 2 * l.left;
    l.segmentCount = segmentsFor (l.barWidth, l.lineWidth);
    const int content = l.height - 2 * inset;
    l.reductionTop = inset;

    if (content < 8)
    {
        l.reductionHeight = content;
        return l;
    }

    const int gap = l.lineWidth;
    l.levelHeight = std::max (2, rounded (static_cast<float> (content) * 0.2f));
    if (content >= 14)
        l.tickHeight = std::max (2, rounded (2.2f * unit));
    const int between = l.tickHeight + 2 * gap;
    l.reductionHeight = content - l.levelHeight - between;
    l.tickTop = l.reductionTop + l.reductionHeight + gap;
    l.levelTop = l.reductionTop + l.reductionHeight + between;
    return l;
}

StripPicture pictureFor (const StripLevels& levels, int width, int maxHeight) noexcept
{
    const auto l = layoutFor (width, maxHeight);
    StripPicture p;
    p.width = l.width;
    p.height = l.height;
    p.bypassed = levels.bypassed;
    if (l.barWidth <= 0)
        return p;

    const auto bar = static_cast<float> (l.barWidth);
    p.reductionLit = rounded (share (levels.gainReductionDb, 0.0f, reductionRangeDb) * bar);
    if (l.levelHeight > 0)
    {
        p.levelLit = rounded (share (levels.inputLevelDb, levelFloorDb, 0.0f) * bar);
        // The mark starts in the column that holds the threshold's value: a level at the threshold
        // lights nothing past the mark.
        if (! std::isnan (levels.thresholdDb))
            p.thresholdX = std::max (0, std::min (l.barWidth - l.lineWidth,
                                                  static_cast<int> (share (levels.thresholdDb, levelFloorDb, 0.0f) * bar)));
    }
    return p;
}
} // namespace kl24::strip
