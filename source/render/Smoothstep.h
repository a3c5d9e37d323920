#pragma once

#include <algorithm>

namespace kl24::knob::detail
{
/** t clamped to [0, 1], then eased as t² (3 - 2t). */
inline double smoothstep (double t)
{
    t = std::clamp (t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
} // namespace kl24::knob::detail
