#pragma once

#include <cstdint>

namespace kl24::strip
{
/** The values the strip shows, as the processor publishes them. */
struct StripLevels
{
    float gainReductionDb = 0.0f; ///< positive: 6 means the signal is 6 dB quieter
    float inputLevelDb = -240.0f; ///< the detector's level in dBFS; -240 is silence
    float thresholdDb = 0.0f;     ///< the threshold parameter; NaN shows no mark
    bool bypassed = false;
};

/** The gain reduction that fills the bar. */
inline constexpr float reductionRangeDb = 20.0f;

/** The level bar's scale, from this level up to 0 dBFS (the threshold's range). */
inline constexpr float levelFloorDb = -60.0f;

/** The strip's natural height for a width (about a fifth of it), at most maxHeight; 0 when nothing
    can be drawn. Widths above 65536 draw nothing. */
int stripHeight (int width, int maxHeight) noexcept;

/** Where the parts of a strip of a given size go, in pixels, in proportion to its height; a part
    with no room has a height of 0. */
struct StripLayout
{
    int width = 0;
    int height = 0;
    int left = 0;             ///< first column of the bars
    int barWidth = 0;         ///< columns of both bars
    int reductionTop = 0;
    int reductionHeight = 0;
    int segmentCount = 0;     ///< LED cells of the reduction bar
    int lineWidth = 1;        ///< columns of a gap between cells, a scale mark and the threshold mark
    int tickTop = 0;
    int tickHeight = 0;       ///< the reduction scale's marks between the bars
    int levelTop = 0;
    int levelHeight = 0;
};

/** The layout of a strip width wide and stripHeight (width, maxHeight) high. */
StripLayout layoutFor (int width, int maxHeight) noexcept;

/** What a strip shows, in whole pixels: two pictures that compare equal draw the same pixels. */
struct StripPicture
{
    int width = 0;
    int height = 0;
    int reductionLit = 0;  ///< lit columns of the reduction bar, counted from its right end
    int levelLit = 0;      ///< lit columns of the level bar, counted from its left end
    int thresholdX = -1;   ///< the threshold mark's first column within the bars, -1 for none
    bool bypassed = false;

    bool operator== (const StripPicture&) const = default;
};

/** The picture of the levels in a strip width wide and at most maxHeight high (the height render
    returned gives the same): no allocation, no lock, so the audio thread can ask whether it changed. */
StripPicture pictureFor (const StripLevels& levels, int width, int maxHeight) noexcept;
} // namespace kl24::strip
