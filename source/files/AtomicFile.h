#pragma once

#include <juce_core/juce_core.h>

namespace kl24
{
/** Replaces a file's contents as one step: the bytes go to a hidden temporary sibling, are flushed
    to disk and only then moved over the target. On any failure the target is left as it was and
    the temporary file is removed. A symbolic link is followed to the file it names.
    Refuses an existing target that is not writable. */
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);
} // namespace kl24
