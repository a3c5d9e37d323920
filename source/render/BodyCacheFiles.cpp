// The disk side of the body cache: the fluted folder and the body file format.
#include "render/BodyCache.h"

#include "render/CacheFile.h"

#include <vector>

namespace kl24::knob
{
namespace
{
constexpr int bodyMagic = 0x424B4C4B; // "KLKB"
constexpr int bodyCompression = 6;

// One image row as stored: blue, green, red, alpha per pixel, colour premultiplied by alpha.
void storedRow (const juce::Image::BitmapData& pixels, int y, juce::uint8* out)
{
    for (int x = 0; x < pixels.width; ++x)
    {
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
        *out++ = p->getBlue();
        *out++ = p->getGreen();
        *out++ = p->getRed();
        *out++ = p->getAlpha();
    }
}

// All rows of an image in the stored order, top row first.
std::vector<juce::uint8> storedPixels (const juce::Image& source)
{
    const auto image = source.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> bytes (static_cast<std::size_t> (pixels.width) * static_cast<std::size_t> (pixels.height) * 4);
    for (int y = 0; y < pixels.height; ++y)
        storedRow (pixels, y, bytes.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (pixels.width) * 4);
    return bytes;
}
} // namespace

juce::File BodyCache::diskFile (int size, int phase)
{
    const std::scoped_lock hold (diskLock);
    if (diskFolder == juce::File())
    {
        // The folder is named after a small reference body, so that a changed renderer never
        // reads the bodies of an older one.
        const auto reference = render (Style::fluted, 32, 0.3f);
        if (! reference.isValid())
            return {};

        const auto bytes = storedPixels (reference);
        diskFolder = root.getChildFile ("fluted-" + juce::String (phaseCount) + "-" + fingerprint (bytes.data(), bytes.size()));

        for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false, "fluted-*"))
            if (folder != diskFolder)
                folder.deleteRecursively();
    }
    return diskFolder.getChildFile (juce::String (size) + "-" + juce::String (phase) + ".body");
}

juce::Image BodyCache::readBody (const juce::File& file, int size)
{
    const auto stream = size > 0 ? openCacheFile (file) : nullptr;
    if (stream == nullptr)
        return {};

    auto& zlib = *stream;
    if (zlib.readInt() != bodyMagic || zlib.readInt() != size || zlib.readInt() != size)
        return {};

    juce::Image image (juce::Image::ARGB, size, size, false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const int rowBytes = size * 4;
        std::vector<juce::uint8> row (static_cast<std::size_t> (rowBytes));

        for (int y = 0; y < size; ++y)
        {
            if (zlib.read (row.data(), rowBytes) != rowBytes)
                return {};

            const auto* in4 = row.data();
            for (int x = 0; x < size; ++x, in4 += 4)
            {
                // A colour above its alpha is not a premultiplied pixel: the file is foreign.
                const auto alpha = in4[3];
                if (in4[0] > alpha || in4[1] > alpha || in4[2] > alpha)
                    return {};
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->setARGB (alpha, in4[2], in4[1], in4[0]);
            }
        }
    }
    return image;
}

void BodyCache::writeBody (const juce::File& file, const juce::Image& image)
{
    if (file == juce::File() || ! image.isValid())
        return;

    const auto bytes = storedPixels (image);
    writeCacheFile (file, bodyCompression, [&] (juce::OutputStream& out) {
        out.writeInt (bodyMagic);
        out.writeInt (image.getWidth());
        out.writeInt (image.getHeight());
        out.write (bytes.data(), bytes.size());
    });
}
} // namespace kl24::knob
