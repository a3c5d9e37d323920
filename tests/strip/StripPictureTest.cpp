#include "StripSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
std::atomic<long> allocations { 0 };
} // namespace

// Counts every allocation of the test program, to show that the strip's functions make none.
// GCC takes the malloc and free below for a mismatch with new and delete once it inlines them
// (with -O1 under the sanitizers); they are the allocator's own pair.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace kl24::strip::test
{
namespace
{
constexpr int widths[] = { 40, 64, 90, 150, 300 };
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/** The change of a value that moves its bar by `pixels` columns, for a scale `rangeDb` wide. */
float dbPerColumns (float pixels, float rangeDb, int width)
{
    return pixels * rangeDb / static_cast<float> (layoutFor (width, 1000).barWidth);
}
} // namespace

TEST (StripPicture, ChangesOnlyWhenAPixelDoes)
{
    for (const int width : widths)
    {
        const int bar = layoutFor (width, 1000).barWidth;
        // Values that fall on the middle of a column's share of each scale, a quarter bar in.
        const float reduction = dbPerColumns (static_cast<float> (bar / 4), reductionRangeDb, width);
        const float level = -60.0f + dbPerColumns (static_cast<float> (bar / 4), 60.0f, width);
        const float threshold = -60.0f + dbPerColumns (static_cast<float> (bar / 2) + 0.5f, 60.0f, width);
        const StripLevels base { reduction, level, threshold, false };
        const auto picture = pictureFor (base, width, 1000);
        EXPECT_EQ (picture, pictureFor (base, width, 1000)) << width;
        EXPECT_EQ (picture, pictureFor (base, width, picture.height)) << "the drawn height gives the same picture";

        struct Change
        {
            const char* what;
            StripLevels levels;
            bool differs;
        };
        const float rPx = dbPerColumns (1.0f, reductionRangeDb, width), lPx = dbPerColumns (1.0f, 60.0f, width);
        const Change changes[] = {
            { "reduction up a third of a pixel", { reduction + 0.3f * rPx, level, threshold, false }, false },
            { "reduction down a third of a pixel", { reduction - 0.3f * rPx, level, threshold, false }, false },
            { "reduction up a pixel", { reduction + rPx, level, threshold, false }, true },
            { "reduction down two pixels", { reduction - 2.0f * rPx, level, threshold, false }, true },
            { "level up a third of a pixel", { reduction, level + 0.3f * lPx, threshold, false }, false },
            { "level down a pixel", { reduction, level - lPx, threshold, false }, true },
            { "threshold within its column", { reduction, level, threshold + 0.3f * lPx, false }, false },
            { "threshold a column on", { reduction, level, threshold + lPx, false }, true },
            { "bypassed", { reduction, level, threshold, true }, true },
        };
        for (const auto& c : changes)
            EXPECT_EQ (pictureFor (c.levels, width, 1000) != picture, c.differs) << width << ": " << c.what;

        EXPECT_NE (pictureFor (base, width + 30, 1000), picture) << "another width";
    }
}

TEST (StripPicture, EqualPicturesDrawEqualPixels)
{
    for (const int width : widths)
    {
        const float rPx = dbPerColumns (1.0f, reductionRangeDb, width), lPx = dbPerColumns (1.0f, 60.0f, width);
        // Each value on the middle of a column, then moved by a fifth of one.
        const StripLevels a { 10.0f * rPx, -60.0f + 12.0f * lPx, -60.0f + 20.5f * lPx, false };
        const StripLevels b { 10.2f * rPx, -60.0f + 11.8f * lPx, -60.0f + 20.7f * lPx, false };
        ASSERT_EQ (pictureFor (a, width, 1000), pictureFor (b, width, 1000)) << width;
        Surface sa { width, 1000 }, sb { width, 1000 };
        sa.draw (a);
        sb.draw (b);
        EXPECT_EQ (sa.words, sb.words) << width;
    }
}

TEST (StripPicture, AnyInputGivesAPictureWithinTheBars)
{
    const float values[] = { nan, inf, -inf, 1e30f, -1e30f, std::numeric_limits<float>::denorm_min(), -240.0f, 0.0f, 1e-3f };
    for (const int width : { 1, 3, 40, 300 })
    {
        const auto layout = layoutFor (width, 100);
        for (const float r : values)
            for (const float l : values)
                for (const float t : values)
                {
                    const StripLevels levels { r, l, t, false };
                    const auto p = pictureFor (levels, width, 100);
                    EXPECT_GE (p.reductionLit, 0);
                    EXPECT_LE (p.reductionLit, layout.barWidth);
                    EXPECT_GE (p.levelLit, 0);
                    EXPECT_LE (p.levelLit, layout.barWidth);
                    EXPECT_GE (p.thresholdX, -1);
                    EXPECT_LT (p.thresholdX, std::max (layout.barWidth, 0));
                    EXPECT_EQ (p, pictureFor (levels, width, 100)) << "NaN must not make a picture differ from itself";

                    if (width <= 40) // drawing every case at every width adds time, not cases
                    {
                        Surface s { width, 100 };
                        EXPECT_EQ (s.draw (levels), layout.height);
                    }
                }
    }

    // Past the ends of the scales: as full or as empty as the bars go, NaN as nothing.
    const auto full = pictureFor ({ inf, inf, inf, false }, 90, 1000);
    const auto empty = pictureFor ({ -inf, -inf, nan, false }, 90, 1000);
    const int bar = layoutFor (90, 1000).barWidth;
    EXPECT_EQ (full.reductionLit, bar);
    EXPECT_EQ (full.levelLit, bar);
    EXPECT_EQ (empty.reductionLit, 0);
    EXPECT_EQ (empty.levelLit, 0);
    EXPECT_EQ (empty.thresholdX, -1);
    EXPECT_EQ (pictureFor ({ nan, nan, 0.0f, false }, 90, 1000), pictureFor ({ 0.0f, -240.0f, 0.0f, false }, 90, 1000));
}

TEST (StripPicture, NeitherPictureNorDrawingAllocates)
{
    std::vector<std::uint32_t> words (300 * 100);
    const StripLevels levels { 7.0f, -11.0f, -25.0f, false };
    const long before = allocations.load();
    int sum = 0;
    for (const int width : widths)
    {
        sum += pictureFor (levels, width, 100).reductionLit;
        sum += render (words.data(), width, 100, 300 * 4, levels);
    }
    EXPECT_EQ (allocations.load(), before);
    EXPECT_GT (sum, 0);
}
} // namespace kl24::strip::test
