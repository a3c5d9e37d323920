#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace kl24::knob
{
/** Writes a zlib-compressed cache file: the content goes to a uniquely named temporary sibling
    that is then moved onto the target. Any failure leaves the target untouched and writes nothing
    else; returns whether the target was replaced. */
bool writeCacheFile (const juce::File& target, int compressionLevel, const std::function<void (juce::OutputStream&)>& content);

/** Opens a zlib-compressed cache file for reading; null when it does not exist or cannot be opened. */
std::unique_ptr<juce::InputStream> openCacheFile (const juce::File& file);

/** The fingerprint of some bytes: the 64-bit hash of their hexadecimal text, as lower-case hex. */
juce::String fingerprint (const void* data, size_t size);
} // namespace kl24::knob
