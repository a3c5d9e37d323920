#pragma once

#include "render/tracer/Raster.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ferrow::knob
{
/** Images of a traced knob at 241 rotation steps from -180 to +180 degrees, painted from one
    raster by re-marking its samples instead of tracing again. The frames start empty; the owner
    fills them on demand from render(). */
class FrameBank
{
public:
    static constexpr int frameCount = 241;

    explicit FrameBank (Raster&& raster);

    /** The image of frame k (0 to 240): the knob at (k · 360 / 240 - 180) degrees. */
    juce::Image render (int frame) const;

    /** The angle of frame k in radians. */
    static double frameAngle (int frame);

    /** The image of a raster with the knob turned by the angle, N x N pixels. */
    static juce::Image paint (const Raster& raster, double angle);

    const Options options;
    const Raster raster;
    std::vector<juce::Image> frames;
};
} // namespace ferrow::knob
