#include "ui/Aberration.h"

#include "ui/ScreenGeometry.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace kl24::screen
{
namespace
{
constexpr float redScale = 1.0042f;
constexpr float blueScale = 0.9958f;
constexpr float fringeStrength = 0.55f;
constexpr float faintest = 0.004f;

const juce::PixelARGB redInk { 255, 0xff, 0x30, 0x40 };
const juce::PixelARGB blueInk { 255, 0x2a, 0x74, 0xff };

/** A bilinear sampling position in the padded alpha map: the lower neighbour and the weight of the upper one. */
struct Tap
{
    int index;
    float fraction;
};

/** Working memory kept between repaints: the padded alpha map, the fringe image and the sampling tables. */
struct Buffers
{
    int width = 0;
    int height = 0;
    juce::Point<float> centre;
    std::vector<float> alpha;
    // The ARGB content the map was last taken from, so that unchanged runs of a row are passed over at once.
    std::vector<juce::uint8> seen;
    juce::Image fringe;
    std::vector<Tap> redColumns, blueColumns, redRows, blueRows;
    // Fringe pixels that no longer match the alpha map: the ink near them changed since they were worked out.
    juce::RectangleList<int> staleFringes;
};

Buffers& buffers()
{
    static Buffers shared;
    return shared;
}

// The map has a border of one transparent pixel on every side, so taps outside the content read 0.
void makeTaps (std::vector<Tap>& taps, int count, float centre, float scale)
{
    taps.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const float padded = juce::jlimit (-1.0f, (float) count + 2.0f, ((float) i - centre) / scale + centre + 1.0f);
        const float lower = std::floor (padded);
        Tap tap { (int) lower, padded - lower };
        if (tap.index < 0)
            tap = { 0, 0.0f };
        else if (tap.index > count)
            tap = { count, 1.0f };
        taps[(size_t) i] = tap;
    }
}

/** Copies the content's alpha within the region into the map; returns the bounds of the values that changed. */
juce::Rectangle<int> copyAlpha (const juce::Image& content, Buffers& b, juce::Rectangle<int> region)
{
    const juce::Image::BitmapData source (content, juce::Image::BitmapData::readOnly);
    const size_t stride = (size_t) b.width + 2;
    const auto format = content.getFormat();
    const int offset = format == juce::Image::ARGB ? (int) juce::PixelARGB::indexA : 0;
    const bool keepsBytes = format == juce::Image::ARGB && source.pixelStride == 4;
    int left = region.getRight(), right = region.getX(), top = region.getBottom(), bottom = region.getY();

    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        float* out = b.alpha.data() + ((size_t) y + 1) * stride + 1;
        const juce::uint8* line = source.getLinePointer (y);

        juce::uint8* kept = nullptr;
        if (keepsBytes)
        {
            const auto run = (size_t) region.getWidth() * 4;
            kept = b.seen.data() + ((size_t) y * (size_t) b.width + (size_t) region.getX()) * 4;
            if (std::memcmp (kept, line + region.getX() * 4, run) == 0)
                continue;
        }

        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const float a = format == juce::Image::RGB ? 1.0f : (float) line[x * source.pixelStride + offset] * (1.0f / 255.0f);
            if (juce::exactlyEqual (out[x], a))
                continue;
            out[x] = a;
            left = juce::jmin (left, x);
            right = juce::jmax (right, x + 1);
            top = juce::jmin (top, y);
            bottom = juce::jmax (bottom, y + 1);
        }

        if (kept != nullptr)
            std::memcpy (kept, line + region.getX() * 4, (size_t) region.getWidth() * 4);
    }
    return left < right ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

inline float sample (const float* row0, const float* row1, float fy, Tap column) noexcept
{
    const float top = row0[column.index] + (row0[column.index + 1] - row0[column.index]) * column.fraction;
    const float bottom = row1[column.index] + (row1[column.index + 1] - row1[column.index]) * column.fraction;
    return top + (bottom - top) * fy;
}

/** Works out the fringe pixels of one rectangle from the alpha map. */
void computeFringes (Buffers& b, juce::Rectangle<int> part)
{
    const size_t stride = (size_t) b.width + 2;
    const float* map = b.alpha.data();
    const juce::Image::BitmapData target (b.fringe, juce::Image::BitmapData::writeOnly);

    for (int y = part.getY(); y < part.getBottom(); ++y)
    {
        const float* own = map + ((size_t) y + 1) * stride + 1;
        const Tap redRow = b.redRows[(size_t) y];
        const Tap blueRow = b.blueRows[(size_t) y];
        const float* red0 = map + (size_t) redRow.index * stride;
        const float* blue0 = map + (size_t) blueRow.index * stride;
        auto* out = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y));

        for (int x = part.getX(); x < part.getRight(); ++x)
        {
            const float a = own[x];
            const float aRed = sample (red0, red0 + stride, redRow.fraction, b.redColumns[(size_t) x]);
            const float aBlue = sample (blue0, blue0 + stride, blueRow.fraction, b.blueColumns[(size_t) x]);
            const float wRed = fringeStrength * juce::jmax (aRed - a, 0.0f);
            const float wBlue = fringeStrength * juce::jmax (aBlue - a, 0.0f);
            const float sum = wRed + wBlue;
            const float alpha = juce::jmin (sum, 1.0f);

            if (alpha < faintest)
            {
                out[x] = juce::PixelARGB (0, 0, 0, 0);
                continue;
            }

            // Premultiplied: the weighted mean colour times the alpha.
            const float k = alpha / sum;
            const float r = (wRed * redInk.getRed() + wBlue * blueInk.getRed()) * k;
            const float g = (wRed * redInk.getGreen() + wBlue * blueInk.getGreen()) * k;
            const float bl = (wRed * redInk.getBlue() + wBlue * blueInk.getBlue()) * k;
            out[x] = juce::PixelARGB ((juce::uint8) (alpha * 255.0f + 0.5f), (juce::uint8) (r + 0.5f),
                                      (juce::uint8) (g + 0.5f), (juce::uint8) (bl + 0.5f));
        }
    }
}
} // namespace

int fringeReach (int width, int height)
{
    // A tap lies |i - centre| * |1 / scale - 1| from its pixel, and bilinear sampling reads one more pixel.
    const float stretch = juce::jmax (std::abs (1.0f / redScale - 1.0f), std::abs (1.0f / blueScale - 1.0f));
    return (int) std::ceil ((float) juce::jmax (width, height) * stretch) + 2;
}

const juce::Image& aberrationFringes (const juce::Image& content, juce::Point<float> centre)
{
    return aberrationFringes (content, centre, content.getBounds());
}

const juce::Image& aberrationFringes (const juce::Image& content, juce::Point<float> centre, juce::Rectangle<int> region)
{
    auto& b = buffers();
    const int width = content.isValid() ? content.getWidth() : 0;
    const int height = content.isValid() ? content.getHeight() : 0;

    if (width != b.width || height != b.height || centre != b.centre || ! b.fringe.isValid())
    {
        b.width = width;
        b.height = height;
        b.centre = centre;
        b.alpha.assign (((size_t) width + 2) * ((size_t) height + 2), 0.0f);
        b.seen.assign ((size_t) width * (size_t) height * 4, 0); // transparent, as the map
        b.fringe = width > 0 && height > 0
                     ? juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType())
                     : juce::Image();
        b.staleFringes = juce::Rectangle<int> (width, height);
        makeTaps (b.redColumns, width, centre.x, redScale);
        makeTaps (b.blueColumns, width, centre.x, blueScale);
        makeTaps (b.redRows, height, centre.y, redScale);
        makeTaps (b.blueRows, height, centre.y, blueScale);
    }

    if (width == 0 || height == 0)
        return b.fringe;

    region = region.getIntersection (content.getBounds());
    if (region.isEmpty())
        return b.fringe;

    // Every fringe pixel samples the map within the reach of itself, so a change of ink makes the
    // fringes within that reach stale, and the region's fringes need the ink within that reach.
    const int reach = fringeReach (width, height);
    const auto changed = copyAlpha (content, b, region.expanded (reach).getIntersection (content.getBounds()));
    if (! changed.isEmpty())
        b.staleFringes.add (changed.expanded (reach).getIntersection (content.getBounds()));

    juce::RectangleList<int> work (b.staleFringes);
    work.clipTo (region);
    b.staleFringes.subtract (region);

    for (const auto& part : work)
        computeFringes (b, part);

    return b.fringe;
}

void drawAberration (juce::Graphics& g, const juce::Image& content, juce::Rectangle<float> target, juce::Point<float> centre)
{
    if (! content.isValid() || target.isEmpty())
        return;

    const float scaleX = (float) content.getWidth() / target.getWidth();
    const float scaleY = (float) content.getHeight() / target.getHeight();
    const juce::Point<float> pixelCentre ((centre.x - target.getX()) * scaleX - 0.5f,
                                          (centre.y - target.getY()) * scaleY - 0.5f);
    const auto& fringe = aberrationFringes (content, pixelCentre, fringeRegion (content, target, g.getClipBounds()));

    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path window;
    window.addRoundedRectangle (area.toFloat(), 4.0f);
    g.reduceClipRegion (window);
    g.setOpacity (1.0f);
    g.drawImage (fringe, target);
}

juce::Rectangle<int> fringeRegion (const juce::Image& content, juce::Rectangle<float> target, juce::Rectangle<int> clip)
{
    if (! content.isValid() || target.isEmpty())
        return {};

    const float scaleX = (float) content.getWidth() / target.getWidth();
    const float scaleY = (float) content.getHeight() / target.getHeight();
    const auto local = clip.toFloat().getIntersection (target) - target.getPosition();
    if (local.isEmpty())
        return {};

    const auto pixels = juce::Rectangle<float>::leftTopRightBottom (local.getX() * scaleX, local.getY() * scaleY,
                                                                    local.getRight() * scaleX, local.getBottom() * scaleY);
    return pixels.getSmallestIntegerContainer().expanded (2).getIntersection (content.getBounds());
}
} // namespace kl24::screen
