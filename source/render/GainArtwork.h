#pragma once

#include "render/tracer/FrameBank.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace kl24
{
/** The ray-traced gain knob: a frame bank traced once (or read from the cache root's raster file)
    and shared by every editor in the process; frames are painted on the message thread as the
    knob turns. */
class GainArtwork
{
public:
    /** Output size of the stored raster in pixels. */
    static constexpr int rasterSize = 192;

    /** Samples in the stored raster: (2 · 192)². */
    static constexpr int sampleCount = 4 * rasterSize * rasterSize;

    /** Output size of the small raster whose samples fingerprint the tracer. */
    static constexpr int fingerprintSize = 24;

    /** Bytes of one stored sample: 13 doubles and the cap flag. */
    static constexpr int sampleBytes = 105;

    /** The process-wide artwork, built on the first call. */
    static GainArtwork standard();

    explicit GainArtwork (std::shared_ptr<ferrow::knob::FrameBank> frameBank);

    /** Draws the knob at the slider's angle into the integer box, with the upper-lip highlight. */
    void draw (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle, float endAngle) const;

    /** The frame shown at an angle in radians: -π gives 0, 0 gives 120, +π gives 240. */
    static int frameFor (double angle);

    /** The tracing options of the artwork. */
    static ferrow::knob::Options options();

    /** Reads the stored raster from the cache root, or traces it and stores it. */
    static ferrow::knob::Raster loadOrBuildRaster();

    /** The same with an explicit root folder. */
    static ferrow::knob::Raster loadOrBuildRaster (const juce::File& root);

    /** The samples of a raster file, or none when it is absent or unfit. */
    static std::vector<ferrow::knob::Sample> read (const juce::File& file);

    /** Writes a raster file; failures are silent. */
    static void write (const juce::File& file, const std::vector<ferrow::knob::Sample>& samples);

    /** Writes one 105-byte sample record. */
    static void put (juce::OutputStream& stream, const ferrow::knob::Sample& sample);

    /** The shared frame bank. */
    const std::shared_ptr<ferrow::knob::FrameBank>& frameBank() const noexcept { return bank; }

private:
    std::shared_ptr<ferrow::knob::FrameBank> bank;
};
} // namespace kl24
