#pragma once

namespace kl24::knob
{
/** The two shaded body styles; the value also indexes per-style tables. */
enum class Style : int
{
    slim = 1,
    fluted = 2
};
} // namespace kl24::knob
