/*
 * Writes and reads zlib-compressed cache files and derives a short name from bytes. A write
 * streams the content into a temporary sibling and moves it onto the target only after the stream
 * reports success. A read wraps the file in a decompressor that takes ownership of the file
 * stream.
 */
#include "render/CacheFile.h"

namespace kl24::knob
{
bool writeCacheFile (const juce::File& target, int compressionLevel, const std::function<void (juce::OutputStream&)>& content)
{
    const auto folder = target.getParentDirectory();
    if (! folder.createDirectory())
        return false;

    // A fresh Uuid in the name keeps two writers of the same target from sharing a temporary file.
    const auto temporary = folder.getChildFile (target.getFileNameWithoutExtension() + "-" + juce::Uuid().toString() + ".tmp");
    bool written = false;
    {
        juce::FileOutputStream file (temporary, 16384);
        if (! file.openedOk())
            return false;
        {
            // The compressor's scope ends before file.flush, so all compressed bytes reach the
            // file before its status is checked.
            juce::GZIPCompressorOutputStream zlib (file, compressionLevel);
            content (zlib);
            zlib.flush();
        }
        file.flush();
        written = file.getStatus().wasOk();
    }

    // A short write (a full disk) must not replace a good file with a truncated one.
    if (written && temporary.moveFileTo (target))
        return true;

    // Also reached when the move fails; the temporary file is removed so nothing is left behind.
    temporary.deleteFile();
    return false;
}

std::unique_ptr<juce::InputStream> openCacheFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    auto in = std::make_unique<juce::FileInputStream> (file);
    if (! in->openedOk())
        return {};

    // release hands the file stream to the decompressor, which deletes it when done because of the
    // true argument.
    return std::make_unique<juce::GZIPDecompressorInputStream> (in.release(), true, juce::GZIPDecompressorInputStream::zlibFormat);
}

juce::String fingerprint (const void* data, size_t size)
{
    // hashCode64 is a String method, so the bytes are first turned into hex text and the 64-bit
    // hash is then printed as hex.
    return juce::String::toHexString (juce::String::toHexString (data, static_cast<int> (size)).hashCode64());
}
} // namespace kl24::knob
