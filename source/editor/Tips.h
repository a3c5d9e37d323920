#pragma once

#include <juce_core/juce_core.h>

#include <span>

namespace kl24::tips
{
/** One tooltip: the key components look it up by, and its UTF-8 text. */
struct Entry
{
    const char* key;
    const char* text;
};

/** Every tooltip text of the editor, in look-up order. */
extern const std::span<const Entry> entries;

/** The text for a key, compared without regard to case; empty when there is no such key. */
juce::String lookup (juce::StringRef key);
} // namespace kl24::tips
