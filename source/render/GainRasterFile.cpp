// The gain raster file: a zlib stream of little-endian fields, "KLGR", version, count, the
// 105-byte sample records and "END!".
#include "render/GainArtwork.h"

#include "render/CacheFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kl24
{
namespace
{
constexpr int rasterMagic = 0x52474C4B; // "KLGR"
// read rejects any file whose version is not this one.
constexpr int rasterVersion = 1;
constexpr int rasterEnd = 0x21444E45; // "END!"
constexpr int rasterCompression = 1;

using ferrow::knob::Sample;

// Stores the double's bit pattern low byte first, whatever the host's byte order; out moves on by
// 8.
void packDouble (juce::uint8*& out, double value)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        *out++ = static_cast<juce::uint8> (bits >> (8 * i));
}

// The inverse of packDouble; in moves on by 8.
double unpackDouble (const juce::uint8*& in)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t> (*in++) << (8 * i);
    double value = 0.0;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// The record holds 13 doubles (104 bytes) in this order, then the cap byte, 105 bytes in all;
// unpack must list the same fields in the same order.
void pack (juce::uint8* out, const Sample& s)
{
    for (const double v : { s.hit.t, s.hit.point.x, s.hit.point.y, s.hit.point.z, s.hit.normal.x, s.hit.normal.y,
                            s.hit.normal.z, s.r, s.g, s.b, s.a, s.contact, s.visibility })
        packDouble (out, v);
    *out = s.hit.cap ? 1 : 0;
}

// False for a record no tracer writes: a non-finite field or a cap flag other than 0 or 1.
bool unpack (const juce::uint8* in, Sample& s)
{
    double* const fields[] = { &s.hit.t, &s.hit.point.x, &s.hit.point.y, &s.hit.point.z, &s.hit.normal.x, &s.hit.normal.y,
                               &s.hit.normal.z, &s.r, &s.g, &s.b, &s.a, &s.contact, &s.visibility };
    for (auto* field : fields)
    {
        *field = unpackDouble (in);
        if (! std::isfinite (*field))
            return false;
    }
    if (*in > 1)
        return false;
    s.hit.cap = *in == 1;
    return true;
}
} // namespace

void GainArtwork::put (juce::OutputStream& stream, const Sample& sample)
{
    // One record is built on the stack and written in a single call.
    juce::uint8 record[sampleBytes];
    pack (record, sample);
    stream.write (record, sampleBytes);
}

std::vector<Sample> GainArtwork::read (const juce::File& file)
{
    const auto stream = knob::openCacheFile (file);
    if (stream == nullptr)
        return {};

    auto& zlib = *stream;
    // The || conditions read magic, version and count in that order and stop at the first
    // mismatch; a count other than sampleCount is rejected.
    if (zlib.readInt() != rasterMagic || zlib.readInt() != rasterVersion || zlib.readInt() != sampleCount)
        return {};

    // 147,456 records of 105 bytes are 15,482,880 bytes, which fits in an int.
    constexpr int totalBytes = sampleCount * sampleBytes;
    juce::HeapBlock<juce::uint8> bytes (static_cast<size_t> (totalBytes));
    // A short read from a truncated stream, or a missing end marker, rejects the whole file.
    if (zlib.read (bytes.get(), totalBytes) != totalBytes || zlib.readInt() != rasterEnd)
        return {};

    std::vector<Sample> samples (static_cast<std::size_t> (sampleCount));
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (! unpack (bytes.get() + i * sampleBytes, samples[i]))
            return {};
    return samples;
}

void GainArtwork::write (const juce::File& file, const std::vector<Sample>& samples)
{
    juce::HeapBlock<juce::uint8> bytes (samples.size() * sampleBytes);
    for (std::size_t i = 0; i < samples.size(); ++i)
        pack (bytes.get() + i * sampleBytes, samples[i]);

    knob::writeCacheFile (file, rasterCompression, [&] (juce::OutputStream& out) {
        out.writeInt (rasterMagic);
        out.writeInt (rasterVersion);
        // The count comes from samples.size(), so a file written from a vector of any other length
        // is rejected by read.
        out.writeInt (static_cast<int> (samples.size()));
        out.write (bytes.get(), samples.size() * sampleBytes);
        out.writeInt (rasterEnd);
    });
}
} // namespace kl24
