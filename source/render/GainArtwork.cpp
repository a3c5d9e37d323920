/*
 * Provides the traced gain knob. A raster is traced once per process, or loaded from a cache file
 * named after a fingerprint of the tracer's output, and wrapped in a shared FrameBank. The bank's
 * frames are painted lazily, the first time draw needs each one. frameFor maps the slider angle to
 * one of the 241 frames, and draw scales that frame into the slider's box and adds the upper-lip
 * highlight.
 */
#include "render/GainArtwork.h"

#include "render/CacheFile.h"
#include "render/CacheRoot.h"
#include "ui/UpperLip.h"

#include <algorithm>
#include <cmath>

namespace kl24
{
using ferrow::knob::FrameBank;
using ferrow::knob::Raster;

GainArtwork GainArtwork::standard()
{
    // Built on the first call only; every returned copy shares the same bank.
    static const GainArtwork instance { std::make_shared<FrameBank> (loadOrBuildRaster()) };
    return instance;
}

GainArtwork::GainArtwork (std::shared_ptr<FrameBank> frameBank) : bank (std::move (frameBank)) {}

ferrow::knob::Options GainArtwork::options()
{
    ferrow::knob::Options o;
    o.viewExtent = 1.29;
    o.gripRidges = true;
    o.angle = 0.0;
    o.paint = { 0.87, 0.89, 0.83 };
    return o;
}

int GainArtwork::frameFor (double angle)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    // A non-finite angle shows the middle frame, 120, the knob at 0 degrees.
    if (! std::isfinite (angle))
        return (FrameBank::frameCount - 1) / 2;

    // remainder wraps into [-π, π]: an angle of 3π/2 becomes -π/2, which is -90 degrees, so the
    // frame is (90 / 360) · 240 = 60.
    const double degrees = std::remainder (angle, 2.0 * pi) * 180.0 / pi;
    const double frame = std::nearbyint ((degrees + 180.0) / 360.0 * 240.0);
    return std::clamp (static_cast<int> (frame), 0, FrameBank::frameCount - 1);
}

Raster GainArtwork::loadOrBuildRaster()
{
    return loadOrBuildRaster (knob::currentCacheRoot());
}

Raster GainArtwork::loadOrBuildRaster (const juce::File& root)
{
    const auto traceOptions = options();

    // The file is named after a small trace, so that a changed tracer never reads an older raster.
    juce::MemoryOutputStream probe;
    // A 24-pixel trace is cheap, and any change to the tracer that alters its samples also changes
    // the file name.
    const Raster reference (fingerprintSize, traceOptions);
    for (const auto& sample : reference.samples())
        put (probe, sample);
    const auto name = "gain-" + juce::String (rasterSize) + "-" + knob::fingerprint (probe.getData(), probe.getDataSize()) + ".raster";
    const auto file = root.getChildFile (name);

    // A stored raster is used only when it has exactly sampleCount samples; read returns none for
    // an absent or unfit file.
    if (auto stored = read (file); stored.size() == static_cast<std::size_t> (sampleCount))
        return Raster (rasterSize, traceOptions, std::move (stored));

    Raster traced (rasterSize, traceOptions);
    // Older gain rasters are deleted and the new one written only when the folder exists; the
    // traced raster is returned either way.
    if (root.createDirectory())
    {
        for (const auto& old : root.findChildFiles (juce::File::findFiles, false, "gain-*.raster"))
            if (old != file)
                old.deleteFile();
        write (file, traced.samples());
    }
    return traced;
}

void GainArtwork::draw (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle, float endAngle) const
{
    // Leaves a 3-pixel margin on each side: a 60 x 50 box gives bw 54, bh 44 and r = 22 - 0.8 =
    // 21.2.
    const double bw = std::max (width - 6, 0);
    const double bh = std::max (height - 6, 0);
    const auto centre = juce::Point<float> (static_cast<float> (x + 3 + bw / 2.0), static_cast<float> (y + 3 + bh / 2.0));
    const double r = std::min (bw, bh) / 2.0 - 0.8;
    if (bank == nullptr || r <= 0.0)
        return;

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        const double angle = static_cast<double> (startAngle) + static_cast<double> (sliderPos) * (static_cast<double> (endAngle) - startAngle);
        const int frame = frameFor (angle);
        // The pointer to the bank is const, but the frames it points to are not, so the first draw
        // of a frame paints it and stores it for later draws.
        auto& image = bank->frames[static_cast<std::size_t> (frame)];
        if (! image.isValid())
            image = bank->render (frame);

        // The image side is 2 · 1.29 · r, the same 1.29 as the viewExtent set in options.
        const auto side = static_cast<float> (2.0 * 1.29 * r);
        g.drawImage (image, juce::Rectangle<float> (side, side).withCentre (centre));
    }

    // Drawn after the saved state is restored, so the highlight does not get the opacity or
    // resampling settings made above.
    lighting::upperLip (g, centre, static_cast<float> (0.612 * r));
}
} // namespace kl24
