/*
 * Turns one traced raster into rotated knob images. Each frame's angle comes from its index, and
 * paint asks the raster for the colour of every pixel at that angle and writes it as 8-bit ARGB.
 */
#include "render/tracer/FrameBank.h"

#include <algorithm>

namespace ferrow::knob
{
namespace
{
juce::uint8 toByte (double v)
{
    // Values are capped at 1, and anything not above 0, NaN included, gives 0; 0.5 gives 128.
    v = std::min (v, 1.0);
    return v > 0.0 ? static_cast<juce::uint8> (static_cast<int> (v * 255.0 + 0.5)) : juce::uint8 { 0 };
}
} // namespace

FrameBank::FrameBank (Raster&& r)
    : options (r.options()), raster (std::move (r)), frames (static_cast<std::size_t> (frameCount))
{
}

double FrameBank::frameAngle (int frame)
{
    // Each step is 1.5 degrees: frame 0 gives -π, 120 gives 0 and 240 gives π.
    return (frame * 360.0 / 240.0 - 180.0) * juce::MathConstants<double>::pi / 180.0;
}

juce::Image FrameBank::render (int frame) const
{
    // Out-of-range frames are clamped to 0 or 240.
    return paint (raster, frameAngle (std::clamp (frame, 0, frameCount - 1)));
}

juce::Image FrameBank::paint (const Raster& raster, double angle)
{
    const int n = raster.size();
    // The true argument clears the image, so its pixels start transparent.
    juce::Image image (juce::Image::ARGB, n, n, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            const auto c = raster.pixel (x, y, angle);
            pixels.setPixelColour (x, y, juce::Colour (toByte (c.r), toByte (c.g), toByte (c.b), toByte (c.a)));
        }
    }
    return image;
}
} // namespace ferrow::knob
