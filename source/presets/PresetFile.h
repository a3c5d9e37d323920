#pragma once

#include "presets/PresetCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>

namespace kl24::presetfile
{
/** The extension of preset files. */
inline constexpr const char* extension = ".kl24preset";

/** A preset is about a kilobyte; anything beyond this is refused unread. */
inline constexpr size_t maxBytes = 1u << 20;

/** True when the bytes read as XML text (a preset file) rather than a packed state blob: after an optional
    byte-order mark and white space, they start with "<". */
bool isPresetText (const void* data, int sizeInBytes);

/** The parsed XML of a preset (embedded text or file), or null when it is not readable XML within the limits. */
std::unique_ptr<juce::XmlElement> read (const PresetInfo& info);

/** The preset document of the parameters: schema 10 and a PARAM per stored parameter (never bypass or the
    safety clip), each value written by valueText. */
std::unique_ptr<juce::XmlElement> document (juce::AudioProcessorValueTreeState& parameters);

/** A stored number as the float the parameter takes, or nothing when that float lies outside the range
    (compared as floats: "0.1" is a 0.1f minimum, not below it). */
std::optional<float> withinRange (double number, const juce::NormalisableRange<float>& range);

/** The shortest decimal text of a float ("8", "-18", "0.1"): the fewest digits after the point for which
    `reading` maps the text's number back to exactly `value`. Without such a text, the shortest text of the
    float itself. */
juce::String shortestText (float value, const std::function<float (double)>& reading);

/** The shortest text of the parameter's current value that, loaded from a preset, sets it to exactly that value. */
juce::String valueText (const juce::RangedAudioParameter& parameter);

/** The document as file text: UTF-8, XML declaration, two-space indentation, CR LF line ends. */
juce::String text (const juce::XmlElement& document);

/** Writes the text to the file atomically; false when it could not be written. */
bool write (const juce::File& file, const juce::String& text);
} // namespace kl24::presetfile
