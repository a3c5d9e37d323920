/*
 * Checks the pixels that Surface draws for StripLevels: a gain-reduction bar lit from the right, a
 * level bar lit from the left, blue below the threshold mark and amber above it, a white mark, and
 * grey for bypass. Further tests cover premultiplied alpha, leaving pixels outside the strip
 * untouched, a height that follows the width, and refusing unusable surfaces. The helpers find
 * each bar by drawing it at full scale and taking the busiest row, so the tests depend on no
 * layout constants. Bar records that row and which of its columns light, which lets gaps between
 * cells be skipped later.
 */
#include "StripSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kl24::strip::test
{
namespace
{
constexpr int widths[] = { 40, 64, 90, 150, 300 };
// A NaN threshold draws no mark, so the bar rows hold only bar pixels.
constexpr float noMark = std::numeric_limits<float>::quiet_NaN();

/** The row of a drawing with the most lit pixels, the first of them if several tie. */
int busiestRow (const Surface& s)
{
    // The result stays -1 when no row has a lit pixel. The strict > keeps the first of tied rows.
    int best = -1, bestCount = 0;
    // Only the s.used rows that draw actually filled are searched.
    for (int y = 0; y < s.used; ++y)
    {
        int count = 0;
        for (int x = 0; x < s.width; ++x)
            count += isLit (s.at (x, y)) ? 1 : 0;
        if (count > bestCount)
            best = y, bestCount = count;
    }
    return best;
}

/** A bar found by lighting it fully: the row through it and which of its columns light. */
struct Bar
{
    int row = -1;
    // These defaults give a span of 0 when nothing is lit.
    int first = 0, last = -1;
    std::vector<bool> lights;

    int span() const { return last - first + 1; }
};

Bar barLitBy (int width, const StripLevels& full)
{
    Surface s { width, 400 };
    s.draw (full);
    Bar bar;
    bar.row = busiestRow (s);
    if (bar.row < 0)
        return bar;
    // Starting first at width lets min find the leftmost lit column, and last ends at the
    // rightmost.
    bar.first = width;
    for (int x = 0; x < width; ++x)
    {
        bar.lights.push_back (isLit (s.at (x, bar.row)));
        if (bar.lights.back())
            bar.first = std::min (bar.first, x), bar.last = x;
    }
    return bar;
}

// A full reduction with the level at -240 dB lights only the reduction bar. levelBar does the
// reverse, with the level at 0 dB and no reduction.
Bar reductionBar (int width) { return barLitBy (width, { reductionRangeDb, -240.0f, noMark, false }); }
Bar levelBar (int width) { return barLitBy (width, { 0.0f, 0.0f, noMark, false }); }
} // namespace

TEST (StripRender, ReductionLightsItsShareOfTheBarFromTheRight)
{
    for (const int width : widths)
    {
        const Bar bar = reductionBar (width);
        ASSERT_GE (bar.row, 0) << width;
        ASSERT_GT (bar.span(), width / 2) << width;
        for (const float db : { 0.0f, 2.0f, 5.0f, 10.0f, 15.0f, 19.0f, 20.0f, -6.0f })
        {
            Surface s { width, 400 };
            s.draw ({ db, -240.0f, noMark, false });
            // Columns right of this x light, columns left of it stay dark; one column of rounding either way.
            const float edge = static_cast<float> (bar.last + 1) - std::max (0.0f, db) / reductionRangeDb * static_cast<float> (bar.span());
            for (int x = bar.first; x <= bar.last; ++x)
            {
                // Columns that stay dark even at full scale are gaps, not cells.
                if (! bar.lights[static_cast<std::size_t> (x)])
                    continue; // a gap between cells
                const bool lit = isLit (s.at (x, bar.row));
                // The columns within one of the edge are not checked, to allow for rounding.
                if (static_cast<float> (x) >= edge + 1.0f)
                {
                    EXPECT_TRUE (lit) << "width " << width << ", " << db << " dB, x " << x;
                }
                if (static_cast<float> (x) < edge - 1.0f)
                {
                    EXPECT_FALSE (lit) << "width " << width << ", " << db << " dB, x " << x;
                }
            }
        }
    }
}

TEST (StripRender, HalfTheRangeLightsHalfTheCells)
{
    for (const int width : widths)
    {
        const Bar bar = reductionBar (width);
        Surface s { width, 400 };
        s.draw ({ reductionRangeDb / 2.0f, -240.0f, noMark, false });
        // Each run of columns lit by the full range is a cell; add up the share of each that lights.
        int cells = 0;
        float litShare = 0.0f;
        for (int x = bar.first; x <= bar.last;)
        {
            int columns = 0, lit = 0;
            for (; x <= bar.last && bar.lights[static_cast<std::size_t> (x)]; ++x)
                ++columns, lit += isLit (s.at (x, bar.row)) ? 1 : 0;
            // Skips the gap before the next cell.
            for (; x <= bar.last && ! bar.lights[static_cast<std::size_t> (x)]; ++x) {}
            ++cells;
            litShare += static_cast<float> (lit) / static_cast<float> (columns);
        }
        EXPECT_GE (cells, 5) << width;
        EXPECT_NEAR (litShare, static_cast<float> (cells) / 2.0f, 0.5f) << width << ": " << cells << " cells";
    }
}

TEST (StripRender, LevelLightsFromTheLeftAndTurnsAmberPastTheThreshold)
{
    for (const int width : widths)
    {
        const Bar bar = levelBar (width);
        ASSERT_GE (bar.row, 0) << width;
        // The level bar must be found on a different row from the reduction bar.
        ASSERT_NE (bar.row, reductionBar (width).row) << width;
        const auto span = static_cast<float> (bar.span());

        for (const float db : { -240.0f, -45.0f, -30.0f, -12.0f, 0.0f })
        {
            Surface s { width, 400 };
            s.draw ({ 0.0f, db, noMark, false });
            // The level scale runs from -60 to 0 dB across the span. For example, -45 dB gives a
            // quarter of the span, and -240 dB is clamped to none.
            const float edge = static_cast<float> (bar.first) + std::max (0.0f, db + 60.0f) / 60.0f * span;
            for (int x = bar.first; x <= bar.last; ++x)
            {
                if (static_cast<float> (x) < edge - 1.0f)
                {
                    EXPECT_TRUE (isLit (s.at (x, bar.row))) << width << " " << db << " " << x;
                }
                if (static_cast<float> (x) >= edge + 1.0f)
                {
                    EXPECT_FALSE (isLit (s.at (x, bar.row))) << width << " " << db << " " << x;
                }
            }
        }

        // Threshold -30 dB, half way; level -6 dB, 0.9 of the way.
        Surface s { width, 400 };
        s.draw ({ 0.0f, -6.0f, -30.0f, false });
        // On the -60 to 0 dB scale, -30 lies at 30/60 = 0.5 and -6 lies at 54/60 = 0.9 of the
        // span.
        const float mark = static_cast<float> (bar.first) + 0.5f * span;
        const float level = static_cast<float> (bar.first) + 0.9f * span;
        int markColumns = 0;
        for (int x = bar.first; x <= bar.last; ++x)
        {
            const auto p = s.at (x, bar.row);
            // A mark pixel has all three channels at or above 0xc0.
            const bool white = redOf (p) >= 0xc0 && greenOf (p) >= 0xc0 && blueOf (p) >= 0xc0;
            if (white)
            {
                ++markColumns;
                EXPECT_NEAR (static_cast<float> (x), mark, 2.0f) << width;
            }
            else if (static_cast<float> (x) < mark - 2.0f)
            {
                EXPECT_GT (blueOf (p), redOf (p)) << "below the threshold, blue: width " << width << " x " << x;
            }
            else if (static_cast<float> (x) > mark + 3.0f && static_cast<float> (x) < level - 1.0f)
            {
                EXPECT_GT (redOf (p), blueOf (p) + 0x40) << "over the threshold, amber: width " << width << " x " << x;
            }
        }
        // The mark is 1 to 3 columns wide.
        EXPECT_GE (markColumns, 1) << width;
        EXPECT_LE (markColumns, 3) << width;
    }
}

TEST (StripRender, BypassGreysEverything)
{
    // The spread is the largest channel minus the smallest, which is 0 for any grey.
    const auto spread = [] (std::uint32_t p)
    { return std::max ({ redOf (p), greenOf (p), blueOf (p) }) - std::min ({ redOf (p), greenOf (p), blueOf (p) }); };
    for (const int width : widths)
    {
        Surface on { width, 400 }, off { width, 400 };
        on.draw ({ 10.0f, -10.0f, -30.0f, false });
        off.draw ({ 10.0f, -10.0f, -30.0f, true });
        // Bypass must not change the strip's height.
        ASSERT_EQ (on.used, off.used);
        int coloured = 0;
        for (int y = 0; y < off.used; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Every bypassed pixel must be nearly grey. The same levels drawn active must give
                // more than width strongly coloured pixels, so a blank drawing cannot pass.
                EXPECT_LE (spread (off.at (x, y)), 12) << width << " at " << x << "," << y;
                coloured += spread (on.at (x, y)) > 100 ? 1 : 0;
            }
        EXPECT_GT (coloured, width) << width;
    }
}

TEST (StripRender, DrawsPremultipliedRowsAndNothingElse)
{
    const StripLevels levels { 8.0f, -9.0f, -24.0f, false };
    // Widths and heights run down to 1 and up past the usual sizes.
    for (const int width : { 1, 2, 3, 7, 12, 40, 64, 90, 150, 300, 1000 })
        for (const int maxHeight : { 1, 5, 7, 12, 20, 400 })
        {
            Surface s { width, maxHeight };
            s.draw (levels);
            ASSERT_GE (s.used, 1) << width << "x" << maxHeight;
            ASSERT_LE (s.used, maxHeight) << width << "x" << maxHeight;
            for (int y = 0; y < maxHeight; ++y)
            {
                for (int x = 0; x < s.width; ++x)
                {
                    const auto p = s.at (x, y);
                    // Rows below the drawn height must still hold the sentinel.
                    if (y >= s.used)
                    {
                        EXPECT_EQ (p, Surface::sentinel) << "below the strip: " << width << "x" << maxHeight << " at " << x << "," << y;
                        continue;
                    }
                    // Premultiplied alpha: no colour channel may exceed alpha.
                    EXPECT_LE (redOf (p), alphaOf (p));
                    EXPECT_LE (greenOf (p), alphaOf (p));
                    EXPECT_LE (blueOf (p), alphaOf (p));
                }
                // Words past the width, up to the stride, must stay untouched as well.
                for (int x = s.width; x < s.stride(); ++x)
                    EXPECT_EQ (s.at (x, y), Surface::sentinel) << "past the row: " << width << "x" << maxHeight << " at " << x << "," << y;
            }
            if (width >= 40 && s.used >= 12)
            {
                // At 40 or more wide and 12 or more tall, the top-left corner is partly
                // transparent and the centre is opaque.
                EXPECT_LT (alphaOf (s.at (0, 0)), 255) << "rounded corner " << width;
                EXPECT_EQ (alphaOf (s.at (width / 2, s.used / 2)), 255) << width;
            }
        }
}

TEST (StripRender, HeightFollowsTheWidthWithinItsLimits)
{
    int previous = 0;
    for (int width = 40; width <= 400; width += 10)
    {
        // With a maximum height of 1000, the height never shrinks as the width grows, is at least
        // 12, and is at most half the width.
        const int h = stripHeight (width, 1000);
        EXPECT_GE (h, previous) << width;
        EXPECT_GE (h, 12) << width;
        EXPECT_LE (2 * h, width) << "a strip, not a box: " << width;
        previous = h;

        Surface s { width, 1000 };
        // draw returns the height it used, which must match stripHeight.
        EXPECT_EQ (s.draw ({}), h) << width;
    }
    // Twice as wide is twice as tall while the height is not at a limit: a 2x display shows the same picture.
    for (const int width : { 40, 64, 90, 150 })
        EXPECT_NEAR (stripHeight (2 * width, 1000), 2 * stripHeight (width, 1000), 4) << width;
}

TEST (StripRender, ShortStripsStillShowTheReduction)
{
    for (const int width : widths)
        for (const int maxHeight : { 4, 7, 10 })
        {
            Surface none { width, maxHeight }, some { width, maxHeight };
            none.draw ({ 0.0f, -240.0f, -20.0f, false });
            some.draw ({ 10.0f, -240.0f, -20.0f, false });
            // These heights are below the usual minimum of 12, so the strip is cut to the height
            // allowed and still fills it.
            EXPECT_EQ (some.used, maxHeight);
            int lit = 0;
            for (int y = 0; y < some.used; ++y)
                for (int x = 0; x < width; ++x)
                {
                    EXPECT_FALSE (isLit (none.at (x, y))) << width << "x" << maxHeight;
                    lit += isLit (some.at (x, y)) ? 1 : 0;
                }
            // With nothing to show, no pixel lights. A 10 dB reduction must light at least a
            // quarter of a row's worth of pixels.
            EXPECT_GE (lit, width / 4) << width << "x" << maxHeight;
        }
}

TEST (StripRender, RefusesSurfacesItCannotDrawInto)
{
    struct Refused
    {
        const char* what;
        int width, maxHeight, strideBytes;
        bool nullPixels;
    };
    // The cases are: zero or negative sizes, a stride under 4 * width bytes (60 < 64), a stride
    // that is not a multiple of 4 (66), null pixels, and a width of 70000.
    const Refused cases[] = {
        { "no width", 0, 20, 64, false },      { "negative width", -5, 20, 64, false },
        { "no height", 16, 0, 64, false },     { "negative height", 16, -3, 64, false },
        { "stride short of the width", 16, 20, 60, false }, { "stride not whole pixels", 16, 20, 66, false },
        { "no pixels", 16, 20, 64, true },     { "wider than the limit", 70000, 2, 280000, false },
    };
    for (const auto& c : cases)
    {
        // The buffer always has room for at least 64 * 20 words, so any write at all would change
        // a sentinel.
        std::vector<std::uint32_t> words (static_cast<std::size_t> (std::max (64 * 20, c.strideBytes / 4 * c.maxHeight)), Surface::sentinel);
        // A refused surface returns a height of 0 and leaves every word as it was.
        EXPECT_EQ (render (c.nullPixels ? nullptr : words.data(), c.width, c.maxHeight, c.strideBytes, { 6.0f, -10.0f, -20.0f, false }), 0)
            << c.what;
        EXPECT_TRUE (std::all_of (words.begin(), words.end(), [] (auto w) { return w == Surface::sentinel; })) << c.what;
    }
}
} // namespace kl24::strip::test
