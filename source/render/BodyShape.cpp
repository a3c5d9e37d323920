/*
 * Defines the height fields of the two knob bodies as radial profiles over the unit disc, in
 * half-width units. Each profile walks outward from the centre through the cap, the groove or rim,
 * the top, the side and the skirt, and returns from the first band that holds the radius. The
 * angle is computed, through lobeWeight and fluteFactor, only inside the bands where it changes
 * the height. surface adds the inside test, and height returns the height alone for sampling
 * normals and neighbours.
 */
#include "render/BodyShape.h"

#include "render/Smoothstep.h"

#include <algorithm>
#include <cmath>

namespace kl24::knob
{
namespace
{
using detail::smoothstep;

constexpr double halfPi = 1.5707963267948966;

// The scallop weight only matters between the cap's groove and the shoulder; elsewhere every
// branch gives the same height whatever the weight, so the angle is not computed there.
double lobeWeight (double x, double y, double rho)
{
    if (rho < 0.484 || rho >= shape::slim.shoulder)
        return 0.0;
    // cos(lobes·θ) mapped into [0, 1] and then cubed sharpens the peaks: with 24 lobes, θ = 0
    // gives 1, θ = π/48 gives 0.5³ = 0.125 and θ = π/24 gives 0.
    const double w = (std::cos (shape::slim.lobes * std::atan2 (y, x)) + 1.0) * 0.5;
    return w * w * w;
}

// Likewise the flutes only change the height between the top ring and the foot of the side.
double fluteFactor (double x, double y, double rho, double phase)
{
    if (rho < 0.69 || rho >= shape::fluted.outerTop)
        return 0.0;
    // The halved 1 - cos term is 0 along θ = phase + 2πk/flutes and 1 midway between them; with 10
    // flutes, θ = phase + π/10 gives 1, and the 1.3 power narrows each flute.
    return std::pow ((1.0 - std::cos (shape::fluted.flutes * (std::atan2 (y, x) - phase))) * 0.5, 1.3);
}
} // namespace

namespace shape
{
Height slimSurface (double x, double y)
{
    const auto& p = slim;
    const double rho = std::sqrt (x * x + y * y);
    const double t = p.top;
    const double c = p.capRadius;

    // Shallow dome 0.006 above top at the centre, falling to top at capRadius; only this band and
    // the next are flagged as cap.
    if (rho < c)
        return { t + 0.006 * (1.0 - rho * rho / (c * c)), true };
    if (rho < c + 0.03)
        return { t - p.capEdgeDrop * smoothstep ((rho - c) / 0.03), true };
    // Flat groove floor 0.03 wide; the next band climbs back to t - 0.015, the height of the flat
    // top that follows.
    if (rho < c + 0.06)
        return { t - p.grooveDepth };
    if (rho < c + 0.1)
        return { t - p.grooveDepth + smoothstep ((rho - c - 0.06) / 0.04) * (p.grooveDepth - 0.015) };

    // Lobes pull both the top edge and the shoulder inward, the shoulder 1.2 times as far: with w
    // = 1, e = 0.515 and f = 0.6604.
    const double w = lobeWeight (x, y, rho);
    const double e = p.topEdge - p.lobeDepth * w;
    const double f = p.shoulder - 1.2 * p.lobeDepth * w;

    if (rho < e - 0.03)
        return { t - 0.015 };
    if (rho < e)
    {
        // k runs from 0 to 1 over the last 0.03 before e, so the edge drops quadratically by 0.02
        // to t - 0.035, where the straight side starts.
        const double k = (rho - e + 0.03) / 0.03;
        return { t - 0.015 - 0.02 * k * k };
    }
    if (rho < f)
        return { (t - 0.035) - ((t - 0.035) - p.skirtHeight) * (rho - e) / (f - e) };
    // Beyond outer the height is 0, and surface also marks these points as outside.
    if (rho >= p.outer)
        return { 0.0 };
    if (rho < p.skirtInner)
        return { p.skirtHeight };
    // From skirtInner to outer the skirt moves linearly from skirtHeight to skirtEdgeHeight; the
    // max keeps the divisor above zero.
    return { p.skirtHeight
             + (rho - p.skirtInner) * (p.skirtEdgeHeight - p.skirtHeight) / std::max (p.outer - p.skirtInner, 1e-6) };
}

Height flutedSurface (double x, double y, double phase)
{
    const auto& p = fluted;
    const double rho = std::sqrt (x * x + y * y);
    const double t = p.top;
    const double c = p.capRadius;
    const double e = p.capDepth;
    const double o = p.edgeRound;

    // The fluted cap sits capDepth below top with a 0.002 dome; the next bands curl down 0.004,
    // stay flat at 0.008 below the cap, then rise back to t over 0.006.
    if (rho < c)
        return { t - e + 0.002 * (1.0 - rho * rho / (c * c)), true };
    if (rho < c + 0.01)
        return { t - e - 0.004 * smoothstep ((rho - c) / 0.01), true };
    if (rho < c + 0.024)
        return { t - e - 0.008 };
    if (rho < c + 0.03)
        return { t - e - 0.008 + smoothstep ((rho - c - 0.024) / 0.006) * (e + 0.008) };

    // r pulls the rim radii in by up to fluteDepth: at full flute depth the edge 0.75 becomes
    // 0.717 and the foot 0.805 becomes about 0.770.
    const double r = 1.0 - p.fluteDepth * fluteFactor (x, y, rho, phase);
    const double edge = (p.outerTop - p.rimInset) * r;
    const double foot = p.outerTop * r;

    if (rho < edge - o)
        return { t };
    if (rho < edge)
    {
        // Quarter-circle rounding of radius edgeRound: as k goes from 0 to 1 the height falls from
        // t to t - o.
        const double k = (rho - edge + o) / o;
        return { (t - o) + o * std::sqrt (std::max (1.0 - k * k, 0.0)) };
    }
    if (rho < foot)
        return { (t - o) - (rho - edge) * ((t - o) - p.sideBaseHeight) / (foot - edge) };
    if (rho < 0.9825)
    {
        // a is clamped to 1 out to outerTop + 0.01 and reaches 0 at 0.9825, so the sine eases the
        // height from sideBaseHeight down to 0.035.
        const double a = std::min ((0.9825 - rho) / (0.9825 - p.outerTop - 0.01), 1.0);
        return { 0.035 + (p.sideBaseHeight - 0.035) * std::sin (a * halfPi) };
    }
    const double k = (rho - 0.9825) / 0.0175;
    // Final quarter circle of radius 0.0175, from 0.035 at rho 0.9825 down to 0.0175 at the disc's
    // edge.
    return { 0.0175 + 0.0175 * std::sqrt (std::max (1.0 - k * k, 0.0)) };
}
} // namespace shape

namespace detail
{
SurfacePoint surface (Style style, double x, double y, double phase)
{
    const double rhoSquared = x * x + y * y;
    // Comparing squares skips the root for the corners of the square image, which lie outside the
    // disc.
    if (rhoSquared >= 1.0)
        return {};

    if (style == Style::fluted)
    {
        const auto h = shape::flutedSurface (x, y, phase);
        return { h.height, h.cap, true };
    }

    const auto h = shape::slimSurface (x, y);
    // Slim points between outer and the unit circle get height 0 but are reported as outside.
    return { h.height, h.cap, std::sqrt (rhoSquared) < shape::slim.outer };
}

double height (Style style, double x, double y, double phase)
{
    return style == Style::fluted ? shape::flutedSurface (x, y, phase).height
                                  : shape::slimSurface (x, y).height;
}
} // namespace detail
} // namespace kl24::knob
