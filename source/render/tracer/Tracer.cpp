/*
 * Ray traces a knob built as a solid of revolution around the z axis: a 15-point profile gives 14
 * conical bands, closed by a flat disc cap. intersect returns the nearest band or cap hit.
 * lightVisibility casts 25 shadow rays towards the key light through strikesKnob, which only asks
 * whether anything is struck. shade turns a hit and that visibility into a slightly tinted grey,
 * using diffuse key and fill light, a specular term, optional ridges, grain and fixed highlights.
 * marked later redraws what depends on the angle: ridge shading, a dark line on the cap and a
 * painted pointer on the skirt.
 */
#include "render/tracer/Tracer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ferrow::knob
{
namespace
{
struct ProfilePoint
{
    double radius, height;
};

// The knob's outline from the base to the recessed cap: a wide skirt, a tall tapering body,
// a raised lip and the cap.
constexpr std::array<ProfilePoint, 15> profile { {
    { 1.0, 0.022 }, { 1.0, 0.037 }, { 0.992, 0.058 }, { 0.963, 0.082 }, { 0.792, 0.132 },
    { 0.734, 0.155 }, { 0.721, 0.18 }, { 0.642, 0.77 }, { 0.624, 0.878 }, { 0.618, 0.916 },
    { 0.608, 0.944 }, { 0.594, 0.961 }, { 0.574, 0.963 }, { 0.55, 0.946 }, { 0.545, 0.935 },
} };

constexpr double capHeight = 0.935;
constexpr double capRadius = 0.545;

// One conical band between consecutive profile points: radius = slope * z + offset.
struct Band
{
    // low and high are the band's height range widened by 1e-6, so a hit exactly at a profile
    // point is not lost between two bands.
    double slope, offset, low, high;
    // True where the profile height falls from one point to the next, as in the last bands curling
    // down to the cap. There the normal is flipped so that it still points out of the solid.
    bool downwards;
};

constexpr std::array<Band, 14> makeBands()
{
    std::array<Band, 14> bands {};
    for (std::size_t k = 1; k < profile.size(); ++k)
    {
        const auto p0 = profile[k - 1];
        const auto p1 = profile[k];
        // Consecutive profile heights all differ, so the slope is finite. For example, points
        // (0.721, 0.18) and (0.642, 0.77) give slope ≈ -0.134.
        const double slope = (p1.radius - p0.radius) / (p1.height - p0.height);
        bands[k - 1] = { slope, p0.radius - slope * p0.height,
                         std::min (p0.height, p1.height) - 1e-6, std::max (p0.height, p1.height) + 1e-6,
                         p1.height < p0.height };
    }
    return bands;
}

constexpr auto bands = makeBands();

constexpr Vec keyLight { 0.0, 0.7893522173763263, 0.6139406135149204 };
constexpr Vec fillLight { 0.21223817998900446, -0.5518192679714116, 0.806505083958217 };

double dot (Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec normalised (Vec v)
{
    // The 1e-12 floor keeps a zero vector from dividing by zero; it comes back as zero.
    const double length = std::sqrt (std::max (dot (v, v), 1e-12));
    return { v.x / length, v.y / length, v.z / length };
}

double smoothstep (double t)
{
    t = std::clamp (t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The roots of one band's quadratic, with the count of roots to consider.
struct Roots
{
    double t[2];
    int count = 0;
};

// Substitutes the ray into x² + y² = (slope·z + offset)². r0 is the cone radius at the origin's
// height, and a, b and c are the quadratic's coefficients in t. Roots can also fall on the
// mirrored half of the cone or outside the band, so callers check both t and the band's height
// range.
Roots bandRoots (const Band& band, Vec o, Vec d)
{
    const double k = band.slope;
    const double r0 = k * o.z + band.offset;
    const double a = d.x * d.x + d.y * d.y - k * k * d.z * d.z;
    const double b = 2.0 * (o.x * d.x + o.y * d.y) - 2.0 * k * d.z * r0;
    const double c = o.x * o.x + o.y * o.y - r0 * r0;
    const double discriminant = b * b - 4.0 * a * c;

    Roots roots;
    if (discriminant < 0.0)
        return roots;
    // A ray nearly parallel to the cone leaves a linear equation with the single root -c/b. When b
    // is also near zero there is no root.
    if (std::abs (a) < 1e-10)
    {
        if (std::abs (b) >= 1e-10)
            roots.t[roots.count++] = -c / b;
        return roots;
    }
    const double s = std::sqrt (discriminant);
    roots.t[roots.count++] = (-b - s) / (2.0 * a);
    roots.t[roots.count++] = (-b + s) / (2.0 * a);
    return roots;
}

bool capContains (Vec o, Vec d, double t)
{
    const double x = o.x + t * d.x;
    const double y = o.y + t * d.y;
    return x * x + y * y <= capRadius * capRadius;
}

// Whether a ray that climbs (direction z > 0) strikes the knob closer than the miss distance:
// the same acceptance as the nearest hit, without finding the nearest.
bool strikesKnob (Vec o, Vec d)
{
    for (const auto& band : bands)
    {
        // A climbing ray never comes back down to a band wholly below its start.
        if (band.high < o.z)
            continue;

        const auto roots = bandRoots (band, o, d);
        for (int i = 0; i < roots.count; ++i)
        {
            const double t = roots.t[i];
            const double z = o.z + t * d.z;
            if (t > 0.0 && t <= missDistance && z >= band.low && z <= band.high)
                return true;
        }
    }

    // Every shadow direction has positive z, so tc is finite. A start above capHeight gives a
    // negative tc and no cap hit.
    const double tc = (capHeight - o.z) / d.z;
    return tc > 0.0 && tc <= missDistance && capContains (o, d, tc);
}

// The 25 shadow ray directions towards the key light's area.
std::array<Vec, 25> makeShadowDirections()
{
    std::array<Vec, 25> directions {};
    std::size_t n = 0;
    for (int m = -2; m <= 2; ++m)
        for (const double dx : { -0.09, -0.045, 0.0, 0.045, 0.09 })
            directions[n++] = normalised ({ dx, 0.9 + 0.045 * m, 0.7 });
    return directions;
}

// The ridge band's weight at a height on the knob's side.
double ridgeWeight (double z)
{
    // The weight is 0 below z = 0.185, rises to 1 by 0.21, stays 1 up to 0.899 and falls to 0 at
    // 0.917.
    return smoothstep ((z - 0.185) / 0.025) * smoothstep ((0.917 - z) / 0.018);
}

double grainNoise (Vec p)
{
    // Positions are quantised to cells 1/6700 radii wide and hashed, so each cell gets one fixed
    // value in [-0.5, 0.5].
    const auto ix = static_cast<std::uint32_t> (static_cast<std::int32_t> (6700.0 * p.x));
    const auto iy = static_cast<std::uint32_t> (static_cast<std::int32_t> (6700.0 * p.y));
    std::uint32_t k = ix * 1973u + iy * 9277u + 209893173u;
    k ^= k >> 16;
    k *= 0x7FEB352Du;
    k ^= k >> 15;
    k *= 0x846CA68Bu;
    k ^= k >> 16;
    return static_cast<double> (k & 0xFFFFu) / 65535.0 - 0.5;
}

double gaussian (double x)
{
    return std::exp (-x * x);
}
} // namespace

Hit intersect (Vec o, Vec d, const Options&)
{
    Hit hit;
    // Every band's roots are tested and the smallest positive t inside a band's range is kept.
    // hit.t starts at 1e9, which bounds the search.
    for (const auto& band : bands)
    {
        const auto roots = bandRoots (band, o, d);
        for (int i = 0; i < roots.count; ++i)
        {
            const double t = roots.t[i];
            if (! (t > 0.0 && t < hit.t))
                continue;

            const Vec p { o.x + t * d.x, o.y + t * d.y, o.z + t * d.z };
            if (p.z < band.low || p.z > band.high)
                continue;

            const double rho = std::sqrt (p.x * p.x + p.y * p.y);
            // For radius = slope·z + offset, the outward normal is the radial direction with a z
            // component of -slope. A band that narrows as it rises (slope < 0) therefore gets a
            // normal tilted upwards.
            Vec n { p.x / rho, p.y / rho, -band.slope };
            if (band.downwards)
                n = { -n.x, -n.y, -n.z };

            hit = { t, p, normalised (n), false };
        }
    }

    // The cap is tested after the bands and replaces their hit only when it is nearer; its normal
    // is +z.
    const double tc = (capHeight - o.z) / d.z;
    if (tc > 0.0 && tc < hit.t && capContains (o, d, tc))
        hit = { tc, { o.x + tc * d.x, o.y + tc * d.y, o.z + tc * d.z }, { 0.0, 0.0, 1.0 }, true };

    return hit;
}

double lightVisibility (const Hit& hit, const Options&)
{
    // The cap gets full light without casting any shadow rays.
    if (hit.cap)
        return 1.0;

    static const auto directions = makeShadowDirections();
    // Starting 0.002 out along the normal keeps the shadow rays from striking the surface they
    // leave.
    const Vec start { hit.point.x + 0.002 * hit.normal.x, hit.point.y + 0.002 * hit.normal.y,
                      hit.point.z + 0.002 * hit.normal.z };

    int clear = 0;
    for (const auto& d : directions)
        if (! strikesKnob (start, d))
            ++clear;
    // Each clear ray adds 1/25, so 20 clear rays give 0.8.
    return clear * 0.04;
}

Rgba shade (const Hit& hit, Vec towardsViewer, const Options& options, double v)
{
    const Vec p = hit.point;
    Vec n = hit.normal;
    const double rho = std::sqrt (p.x * p.x + p.y * p.y);
    const double m = std::max (rho, 0.001);

    double ridge = 0.0;
    double ridgePhase = 0.0;
    if (options.gripRidges && ! hit.cap)
    {
        ridge = ridgeWeight (p.z);
        if (ridge > 0.0)
        {
            // There are 24 ridges per turn. atan2(x, y) measures the angle from +y, and
            // subtracting options.angle turns the ridges with the knob.
            ridgePhase = 24.0 * (std::atan2 (p.x, p.y) - options.angle);
            // The normal is tilted along the tangent (y, -x)/m by an amount that follows sin of
            // the phase, so the side looks ridged while the geometry stays smooth.
            const double h = std::sin (ridgePhase) * 0.26 * ridge / m;
            n.x += h * p.y / m;
            n.y -= h * p.x / m;
            n = normalised (n);
        }
    }

    const Vec half = normalised ({ keyLight.x + towardsViewer.x, keyLight.y + towardsViewer.y, keyLight.z + towardsViewer.z });
    const double specular = std::pow (std::clamp (dot (half, n), 0.0, 1.0), 40.0);
    const double key = std::clamp (dot (keyLight, n), 0.0, 1.0);
    const double fill = std::clamp (dot (fillLight, n), 0.0, 1.0);

    // v scales the key and specular terms fully but the fill term only between 0.58 and 1, so
    // shadowed parts keep some fill light.
    double base = (0.58 + 0.42 * v) * (0.066 + 0.035 * fill) + v * (0.09 * specular + 0.091 * key);
    if (ridge > 0.0)
        base -= 0.021 * ridge * std::pow ((1.0 - std::cos (ridgePhase)) * 0.5, 8.0);

    base += 0.004 * grainNoise (p);

    double level = 0.0;
    if (hit.cap)
    {
        level = base + 0.015 + 0.025 * gaussian ((p.y - 0.23) / 0.46) + 0.009 * p.y;
    }
    else
    {
        level = base - 0.009 * gaussian ((p.z - 0.18) / 0.025) + 0.0015 * std::sin (1700.0 * p.z);
        // c is the upward share of the radial direction, 0 anywhere on the lower half of the
        // image.
        const double c = std::clamp (p.y / m, 0.0, 1.0);
        if (p.z > 0.94)
            level += std::pow (c, 6.0) * gaussian ((rho - 0.594) / 0.012) * 0.34 * v;
        if (p.z > 0.044 && p.z < 0.09)
            level += c * c * c * gaussian ((rho - 0.985) / 0.0085) * 0.28 * v;
    }

    return { 0.94 * level, level, 0.995 * level, 1.0 };
}

Rgba marked (const Sample& sample, double angle, const Options& options)
{
    Rgba colour { sample.r, sample.g, sample.b, sample.a };
    if (sample.a <= 0.0)
        return colour;

    const Hit& hit = sample.hit;
    const Vec p = hit.point;

    // shade uses the angle only through the ridge phase, so only points in the ridge band need
    // re-shading; all others keep their stored colour.
    if (options.gripRidges && ! hit.cap && ridgeWeight (p.z) > 0.0)
    {
        auto turned = options;
        turned.angle = angle;
        colour = shade (hit, { 0.0, 0.0, 1.0 }, turned, sample.visibility);
    }

    // Rotates the point into the knob's own frame. At angle 0, u = x and w = y, so both marks
    // point up the image.
    const double u = std::cos (angle) * p.x - std::sin (angle) * p.y;
    const double w = std::sin (angle) * p.x + std::cos (angle) * p.y;

    if (p.z > 0.92 && w > 0.371 && w < 0.623)
    {
        // The half width grows from 0.022 at w ≤ 0.39 to 0.030 from w = 0.57 up.
        const double halfWidth = 0.022 + 0.008 * std::clamp ((w - 0.39) / 0.18, 0.0, 1.0);
        // Below w = 0.398 the distance is measured to the point (0, 0.398) in (u, w), which rounds
        // the line's inner end.
        const double distance = w < 0.398 ? std::hypot (w - 0.398, u) : std::abs (u);
        const double glint = 0.045 * gaussian ((std::abs (u) - halfWidth - 0.003) / 0.003);
        // c ramps over 0.003 at the edge: 1 well inside the line, 0 outside. The glint adds a thin
        // bright rim just outside each long edge.
        const double c = std::clamp ((halfWidth - distance) / 0.003, 0.0, 1.0);
        colour.r = c * 0.016 + (1.0 - c) * std::clamp (colour.r + glint, 0.0, 1.0);
        colour.g = c * 0.019 + (1.0 - c) * std::clamp (colour.g + glint, 0.0, 1.0);
        colour.b = c * 0.02 + (1.0 - c) * std::clamp (colour.b + glint, 0.0, 1.0);
    }

    if (p.z > 0.07 && p.z < 0.139 && w > 0.804 && w < 0.966)
    {
        const double c = std::clamp ((w - 0.804) / 0.01, 0.0, 1.0) * std::clamp ((0.031 - std::abs (u)) / 0.004, 0.0, 1.0)
                         * std::clamp ((0.966 - w) / 0.009, 0.0, 1.0);
        const double k = std::clamp (dot (keyLight, hit.normal), 0.0, 1.0);
        // The paint is lit directly by visibility and the key light rather than through shade.
        const double light = (0.4 + 0.6 * sample.visibility) * (0.82 + 0.15 * k);
        colour.r = c * light * options.paint.r + (1.0 - c) * colour.r;
        colour.g = c * light * options.paint.g + (1.0 - c) * colour.g;
        colour.b = c * light * options.paint.b + (1.0 - c) * colour.b;
    }

    return colour;
}
} // namespace ferrow::knob
