/*
 * Deterministic 2D value noise: a hash gives each integer lattice point a value, and valueNoise
 * blends the four corners of the cell around a point with smoothstep weights. The result is
 * continuous across cell edges and repeats for the same seed.
 */
#include "render/ValueNoise.h"

#include "render/Smoothstep.h"

#include <cmath>

namespace kl24::knob::detail
{
double latticeValue (std::int32_t i, std::int32_t k, std::uint32_t seed)
{
    // Unsigned arithmetic wraps modulo 2³², so negative cells and overflow are well defined; the
    // low 16 bits divided by 65535 span [0, 1] inclusive.
    std::uint32_t q = static_cast<std::uint32_t> (i) * 374761393u + static_cast<std::uint32_t> (k) * 668265263u + seed;
    q ^= q >> 13;
    q *= 1274126177u;
    return static_cast<double> ((q ^ (q >> 16)) & 0xFFFFu) / 65535.0;
}

double valueNoise (double x, double y, std::uint32_t seed)
{
    // floor rather than truncation puts negative coordinates in the cell below: x = -0.25 gives
    // cell -1 and fraction 0.75.
    const double fx = std::floor (x);
    const double fy = std::floor (y);
    const auto i = static_cast<std::int32_t> (fx);
    const auto k = static_cast<std::int32_t> (fy);
    const double sx = smoothstep (x - fx);
    const double sy = smoothstep (y - fy);

    const double top = latticeValue (i, k, seed) + (latticeValue (i + 1, k, seed) - latticeValue (i, k, seed)) * sx;
    const double bottom = latticeValue (i, k + 1, seed) + (latticeValue (i + 1, k + 1, seed) - latticeValue (i, k + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}
} // namespace kl24::knob::detail
