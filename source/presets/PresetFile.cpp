/*
 * Reads, builds and writes preset documents. read parses embedded factory text or a size-checked
 * user file with the bounded XML parser; document copies the stored parameters and rewrites each
 * value as the shortest text that loads back to the exact float; text and write turn the XML into
 * file text and replace the file atomically. withinRange is also used when loading, so writing and
 * loading agree on which numbers are in range.
 */
#include "presets/PresetFile.h"

#include "files/AtomicFile.h"
#include "files/BoundedXml.h"
#include "session/SessionState.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace kl24::presetfile
{
bool isPresetText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    const auto* bytes = static_cast<const unsigned char*> (data);
    // A leading three-byte byte-order mark is skipped before the white space; "  \n<" counts as
    // text, while empty input or a first other character does not.
    int i = sizeInBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    while (i < sizeInBytes && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < sizeInBytes && bytes[i] == '<';
}

std::unique_ptr<juce::XmlElement> read (const PresetInfo& info)
{
    if (info.isFactory)
        return parseBoundedXml (info.embeddedXml.toRawUTF8(), info.embeddedXml.getNumBytesAsUTF8(), maxBytes);

    const auto& file = info.file;
    // The size is checked before loading, so an oversized file is never read into memory.
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxBytes))
        return {};

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return parseBoundedXml (bytes.getData(), bytes.getSize(), maxBytes);
}

std::unique_ptr<juce::XmlElement> document (juce::AudioProcessorValueTreeState& parameters)
{
    const auto parameterState = parameters.copyState();
    juce::ValueTree preset (parameterState.getType());
    preset.setProperty ("schemaVersion", session::currentSchema, nullptr);

    for (const auto& child : parameterState)
    {
        const auto id = child.getProperty ("id").toString();
        // Children other than PARAM entries, and the bypass and safety clip parameters, stay out
        // of presets.
        if (! child.hasType ("PARAM") || id == "bypass" || id == "safetyClip")
            continue;

        auto param = child.createCopy();
        // A parameter that is not found keeps the value text from the state copy.
        if (const auto* parameter = parameters.getParameter (id))
            param.setProperty ("value", valueText (*parameter), nullptr);
        preset.appendChild (param, nullptr);
    }
    return preset.createXml();
}

std::optional<float> withinRange (double number, const juce::NormalisableRange<float>& range)
{
    // Limited first: narrowing a double beyond the float range is undefined.
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    if (std::isnan (number))
        return std::nullopt;
    // NaN is already rejected; infinities narrow to the largest finite float and then fail the
    // check unless the range reaches that far.
    const auto narrowed = static_cast<float> (juce::jlimit (-largest, largest, number));
    if (narrowed < range.start || narrowed > range.end)
        return std::nullopt;
    return narrowed;
}

juce::String shortestText (float value, const std::function<float (double)>& reading)
{
    if (! std::isfinite (value))
        return juce::String (static_cast<double> (value));
    // exactlyEqual also matches -0.0f, so negative zero is written as "0".
    if (juce::exactlyEqual (value, 0.0f))
        return "0";

    char text[64] {};
    // Tries 0 to 9 decimals: with a reading that only narrows, for 0.1f "0" reads back as 0 and is
    // rejected, while "0.1" reads back as 0.1f and is returned.
    for (int decimals = 0; decimals <= 9; ++decimals)
    {
        const auto end = std::to_chars (std::begin (text), std::end (text), static_cast<double> (value),
                                        std::chars_format::fixed, decimals).ptr;
        const juce::String candidate (text, static_cast<size_t> (end - text));
        double number = 0.0;
        if (session::readNumber (candidate, number) && juce::exactlyEqual (reading (number), value))
            return candidate;
    }
    // No fixed text with up to nine decimals matched, for example when reading gives NaN for every
    // candidate, so the float's own shortest round-trip text is used.
    const auto end = std::to_chars (std::begin (text), std::end (text), value, std::chars_format::fixed).ptr;
    return { text, static_cast<size_t> (end - text) };
}

juce::String valueText (const juce::RangedAudioParameter& parameter)
{
    // What loading a number does to the parameter: narrowed to float, set through its normalised
    // value and read back in its own units. A number outside the range would be clamped on loading
    // and reported as such, so it never stands for a value.
    const auto& range = parameter.getNormalisableRange();
    const auto reading = [&parameter, &range] (double number)
    {
        // An out-of-range number gives NaN, which never compares equal, so such a candidate is
        // never chosen.
        const auto stored = withinRange (number, range);
        if (! stored.has_value())
            return std::numeric_limits<float>::quiet_NaN();
        const auto held = parameter.convertFrom0to1 (parameter.convertTo0to1 (*stored));
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (held));
    };
    return shortestText (parameter.convertFrom0to1 (parameter.getValue()), reading);
}

juce::String text (const juce::XmlElement& xml) { return xml.toString (juce::XmlElement::TextFormat()); }

bool write (const juce::File& file, const juce::String& fileText)
{
    return replaceFileAtomically (file, fileText.toRawUTF8(), fileText.getNumBytesAsUTF8());
}
} // namespace kl24::presetfile
