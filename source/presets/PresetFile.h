#pragma once

#include "presets/PresetCatalogue.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace kl24::presetfile
{
/** The extension of preset files. */
inline constexpr const char* extension = ".kl24preset";

/** A preset is about a kilobyte; anything beyond this is refused unread. */
inline constexpr size_t maxBytes = 1u << 20;

/** The parsed XML of a preset (embedded text or file), or null when it is not readable XML within the limits. */
std::unique_ptr<juce::XmlElement> read (const PresetInfo& info);

/** The preset document of a parameter state: schema 10 and a PARAM per stored parameter (never bypass or the safety clip). */
std::unique_ptr<juce::XmlElement> document (const juce::ValueTree& parameterState);

/** The document as file text: UTF-8, XML declaration, two-space indentation, CR LF line ends. */
juce::String text (const juce::XmlElement& document);

/** Writes the text to the file atomically; false when it could not be written. */
bool write (const juce::File& file, const juce::String& text);
} // namespace kl24::presetfile
