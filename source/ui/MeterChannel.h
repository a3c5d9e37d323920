#pragma once

namespace tamsel
{
/** What a peak meter shows of one channel; linear gains, 1 = 0 dBFS. */
struct MeterChannel
{
    /** Current peak level. */
    float level = 0.0f;

    /** Held peak level. */
    float hold = 0.0f;

    /** Seconds of hold left; kept by the owner's meter state, not read by the drawing. */
    float holdTime = 0.0f;

    /** Positive while the channel has clipped recently. */
    float clip = 0.0f;
};
} // namespace tamsel
