#pragma once

#include <cstdint>

namespace kl24::knob::detail
{
/** The lattice value of integer cell (i, k) for a seed, in [0, 1]. */
double latticeValue (std::int32_t i, std::int32_t k, std::uint32_t seed);

/** Value noise at (x, y) in cell units: the four surrounding lattice values blended with smoothstep weights. */
double valueNoise (double x, double y, std::uint32_t seed);
} // namespace kl24::knob::detail
