#include "render/BodyShader.h"

#include "render/BodyShape.h"
#include "render/ParallelRows.h"
#include "render/Smoothstep.h"
#include "render/ValueNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kl24::knob::detail
{
namespace
{
// Seeds of the independent value noises.
constexpr std::uint32_t capRingSeed = 0x3C6EF372u;
constexpr std::uint32_t capFineRingSeed = 0xA54FF53Au;
constexpr std::uint32_t flutedGrainSeed = 0x510E527Fu;
constexpr std::uint32_t slimFineSeed = 0x9B05688Cu;
constexpr std::uint32_t slimCoarseSeed = 0x1F83D9ABu;

// Both lights come from the top of the image (y grows downwards).
constexpr double lightAy = -0.439351, lightAz = 0.898464;
constexpr double lightBy = -0.7893522, lightBz = 0.6139406;

struct Rgb
{
    double r = 0.0, g = 0.0, b = 0.0;
};

class Shader
{
public:
    Shader (Style s, double p, double step) : style (s), phase (p), d (step) {}

    /** The colour of an inside subsample at (x, y), before the pixel's grain for side points. */
    Rgb shade (double x, double y, const SurfacePoint& point, double grain) const
    {
        const double hx = (h (x + d, y) - h (x - d, y)) / (2.0 * d);
        const double hy = (h (x, y + d) - h (x, y - d)) / (2.0 * d);
        const double length = std::sqrt (hx * hx + hy * hy + 1.0);
        const double ny = -hy / length, nz = 1.0 / length;

        const double a = std::max (lightAy * ny + lightAz * nz, 0.0);
        const double b = std::max (lightBy * ny + lightBz * nz, 0.0);
        const double rho = std::sqrt (x * x + y * y);

        if (point.cap)
            return shadeCap (x, y, rho, a, b);

        const double steep = std::pow (std::max (1.0 - nz, 0.0), 1.5);
        const double up = std::max (-y / std::max (rho, 0.001), 0.0);
        const double mean = 0.25 * (h (x + 0.018, y) + h (x - 0.018, y) + h (x, y + 0.018) + h (x, y - 0.018));
        const double h0 = point.height;

        if (style == Style::fluted)
        {
            const double concave = smoothstep (14.0 * (mean - h0));
            double occlusion = 0.0;
            for (int k = 1; k <= 10 && occlusion < 1.0; ++k)
                occlusion = std::max (occlusion, smoothstep (40.0 * (h (x, y - 0.03 * k) - h0 - 0.0233333 * k)));

            const double grainTerm = 1.1 * (valueNoise (320.0 * x, 320.0 * y, flutedGrainSeed) - 0.5);
            double level = (1.0 - 0.6 * concave)
                           * (9.0 * steep * up + 44.0 * (1.0 - 0.7 * occlusion) * b + 12.0
                              + 3.0 * (1.0 - occlusion) * std::pow (a, 6.0) + grainTerm);

            const double phi = std::atan2 (y, x);
            const double flute = std::pow ((1.0 - std::cos (10.0 * (phi - phase))) * 0.5, 1.3);
            const double ring = (1.0 - 0.044 * flute) * 0.75 - 0.01;
            const double offRing = (rho - ring) / 0.008;
            level += 13.0 * up * up * up * std::exp (-offRing * offRing);

            if (rho >= 0.595 && rho <= 0.609)
                level *= 0.35;

            return { level + grain, level + grain, level + 0.8 + grain };
        }

        const double concave = smoothstep (18.0 * (mean - h0));
        const double fine = valueNoise (420.0 * x, 420.0 * y, slimFineSeed);
        const double coarse = valueNoise (150.0 * x, 150.0 * y, slimCoarseSeed);
        double level = (1.0 - 0.45 * concave)
                       * (2.4 * (fine - 0.5) + 1.2 * (coarse - 0.5) + 14.0 * steep * up
                          + 8.0 * 0.9047619 * std::pow (a, 22.0) + 40.0 * b + 19.0);

        const double offRing = (rho - 0.498) / 0.01;
        level += 10.0 * up * up * up * std::exp (-offRing * offRing);

        if (rho >= 0.41 && rho <= 0.44)
            level *= 0.5;

        return { level + grain, level + 1.0 + grain, level + 1.6 + grain };
    }

private:
    double h (double x, double y) const { return height (style, x, y, phase); }

    Rgb shadeCap (double x, double y, double rho, double a, double b) const
    {
        const double c = 0.439351 * std::cos (std::atan2 (y, x));
        const double k = 1.0 - c * c;
        const double k2 = k * k;
        const double s6 = k2 * k2 * k2;
        const double s90 = std::pow (k, 90.0);

        const double r240 = valueNoise (240.0 * rho, 0.0, capRingSeed);
        const double r900 = valueNoise (900.0 * rho, 0.0, capFineRingSeed);

        double level = (20.0 * s6 + 13.0) * (r240 - 0.5) + 120.0 * s90 + 58.0 * s6 + 78.0
                       + 5.0 * (r900 - 0.5) - 9.4722264 * y;

        if (rho < 0.012)
            level *= 0.55 + 0.45 * rho / 0.012;

        const bool fluted = style == Style::fluted;
        const double inner = fluted ? 0.585 : 0.38;
        const double outer = fluted ? 0.595 : 0.41;
        if (rho > inner)
        {
            const double z = smoothstep (1.6 * (rho - inner) / (outer - inner));
            level = (1.0 - z) * level + z * (60.0 * std::pow (a, 30.0) + 175.0 * std::pow (b, 2.2) + 52.0);
        }

        level = std::clamp (level, 0.0, 255.0);
        return { 0.982 * level, 0.993 * level, std::min (1.012 * level, 255.0) };
    }

    Style style;
    double phase;
    double d;
};

juce::uint8 toByte (double v)
{
    return static_cast<juce::uint8> (std::clamp (std::lround (v), 0L, 255L));
}

// Whether the flutes' phase can change the height at (x, y): only between the top ring and the
// foot of the side (0.69 to 0.805), here with a margin against rounding.
bool fluteBand (double x, double y)
{
    const double rho = std::sqrt (x * x + y * y);
    return rho >= 0.68 && rho < 0.815;
}

// Whether a fluted subsample's colour is the same at every phase: every height its shading reads
// lies off the flute band, and the ring highlight, whose position follows the flutes, adds
// nothing (more than 0.064 from its ring it is below 1e-29, far under half an ulp of any side
// level, which is at least 4.5; where the surface faces down it is zero).
bool phaseFreeSubsample (double x, double y, double d)
{
    const double rho = std::sqrt (x * x + y * y);
    for (const auto& [dx, dy] : { std::pair { d, 0.0 }, std::pair { -d, 0.0 }, std::pair { 0.0, d }, std::pair { 0.0, -d } })
        if (fluteBand (x + dx, y + dy))
            return false;
    if (rho < 0.59)
        return true; // the cap: only the normal's neighbours are read

    constexpr double m = 0.018;
    for (const auto& [dx, dy] : { std::pair { m, 0.0 }, std::pair { -m, 0.0 }, std::pair { 0.0, m }, std::pair { 0.0, -m } })
        if (fluteBand (x + dx, y + dy))
            return false;
    if (fluteBand (x, y))
        return false;

    // A height above the subsample occludes it only when it rises more than 0.0233 per step:
    // nothing on the flute band (at most the top's 0.7) does so for a subsample this high.
    const double h0 = shape::flutedSurface (x, y, 0.0).height;
    for (int k = 1; k <= 10; ++k)
        if (fluteBand (x, y - 0.03 * k) && h0 + 0.0233333 * k < shape::fluted.top + 1.0e-6)
            return false;
    return y >= 0.0 || rho <= 0.64 || rho >= 0.81;
}

// The subsample's position in the image, in half-widths from the centre.
double subsampleCoordinate (int pixel, int sub, double half)
{
    return (pixel + (sub + 0.5) / 3.0 - half) / half;
}

// Whether every inside subsample of pixel (column j, row i) is phase-free.
bool phaseFreePixel (int i, int j, double half)
{
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 3; ++k)
        {
            const double x = subsampleCoordinate (j, k, half), y = subsampleCoordinate (i, m, half);
            if (x * x + y * y < 1.0 && ! phaseFreeSubsample (x, y, 1.0 / half))
                return false;
        }
    return true;
}

// The pixels of a fluted body of one size that every phase shares: which they are (row by row),
// and the body they were first shaded in.
struct PhaseFreePixels
{
    int size = 0;
    std::vector<std::uint8_t> free;
    juce::Image image;
};

// The phase-free pixels of the last two sizes rendered, for every thread.
class PhaseFreeStore
{
public:
    std::shared_ptr<const PhaseFreePixels> find (int size)
    {
        const std::scoped_lock hold (lock);
        for (const auto& held : recent)
            if (held != nullptr && held->size == size)
                return held;
        return {};
    }

    void keep (std::shared_ptr<const PhaseFreePixels> pixels)
    {
        const std::scoped_lock hold (lock);
        if ((recent[0] != nullptr && recent[0]->size == pixels->size) || (recent[1] != nullptr && recent[1]->size == pixels->size))
            return;
        recent[1] = std::move (recent[0]);
        recent[0] = std::move (pixels);
    }

private:
    std::mutex lock;
    std::array<std::shared_ptr<const PhaseFreePixels>, 2> recent;
};

PhaseFreeStore& phaseFreeStore()
{
    static PhaseFreeStore store;
    return store;
}
} // namespace

namespace
{
// Shades the body; a pixel marked in `reuse` is copied from its image instead. With `markFree`,
// notes which pixels are phase-free (a fluted body's).
juce::Image shadeBody (Style style, int size, float phase, const PhaseFreePixels* reuse, std::vector<std::uint8_t>* markFree)
{
    size = std::max (size, 1);
    juce::Image image = reuse != nullptr ? reuse->image.createCopy() : juce::Image (juce::Image::ARGB, size, size, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    const double half = size / 2.0;
    const Shader shader (style, static_cast<double> (phase), 1.0 / half);

    const auto renderRow = [&] (int i) {
        for (int j = 0; j < size; ++j)
        {
            const auto index = static_cast<std::size_t> (i) * static_cast<std::size_t> (size) + static_cast<std::size_t> (j);
            if (reuse != nullptr && reuse->free[index] != 0)
                continue;
            if (markFree != nullptr)
                (*markFree)[index] = phaseFreePixel (i, j, half) ? 1 : 0;

            const double grain = static_cast<double> ((static_cast<long long> (j) * (17 * i + 1973) + 9277LL * i) % 101 - 50)
                                 / 50.0 * 0.48;
            Rgb sum;
            int inside = 0;

            for (int m = 0; m < 3; ++m)
            {
                const double y = subsampleCoordinate (i, m, half);
                for (int k = 0; k < 3; ++k)
                {
                    const double x = subsampleCoordinate (j, k, half);
                    const auto point = surface (style, x, y, phase);
                    if (! point.inside)
                        continue;

                    const auto c = shader.shade (x, y, point, grain);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    ++inside;
                }
            }

            if (inside > 0)
                pixels.setPixelColour (j, i, juce::Colour (toByte (sum.r / inside), toByte (sum.g / inside), toByte (sum.b / inside),
                                                           toByte (inside * 255.0 / 9.0)));
        }
    };

    // A background job renders alone and stops between rows when asked; a render that someone
    // waits for uses every core.
    if (const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob())
    {
        for (int i = 0; i < size; ++i)
        {
            if (job->shouldExit())
                return {};
            renderRow (i);
        }
        return image;
    }

    forEachRow (size, renderRow);
    return image;
}
} // namespace

juce::Image renderBody (Style style, int size, float phase)
{
    if (style != Style::fluted)
        return shadeBody (style, size, phase, nullptr, nullptr);

    size = std::max (size, 1);
    auto& store = phaseFreeStore();
    if (const auto shared = store.find (size))
        return shadeBody (style, size, phase, shared.get(), nullptr);

    auto shared = std::make_shared<PhaseFreePixels>();
    shared->size = size;
    shared->free.resize (static_cast<std::size_t> (size) * static_cast<std::size_t> (size));
    auto image = shadeBody (style, size, phase, nullptr, &shared->free);
    if (image.isValid())
    {
        shared->image = image.createCopy();
        store.keep (std::move (shared));
    }
    return image;
}

juce::Image renderEveryPixel (Style style, int size, float phase)
{
    return shadeBody (style, size, phase, nullptr, nullptr);
}
} // namespace kl24::knob::detail
