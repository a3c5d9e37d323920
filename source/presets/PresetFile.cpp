#include "presets/PresetFile.h"

#include "files/AtomicFile.h"
#include "files/BoundedXml.h"
#include "session/SessionState.h"

namespace kl24::presetfile
{
std::unique_ptr<juce::XmlElement> read (const PresetInfo& info)
{
    if (info.isFactory)
        return parseBoundedXml (info.embeddedXml.toRawUTF8(), info.embeddedXml.getNumBytesAsUTF8(), maxBytes);

    const auto& file = info.file;
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxBytes))
        return {};

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return parseBoundedXml (bytes.getData(), bytes.getSize(), maxBytes);
}

std::unique_ptr<juce::XmlElement> document (const juce::ValueTree& parameterState)
{
    juce::ValueTree preset (parameterState.getType());
    preset.setProperty ("schemaVersion", session::currentSchema, nullptr);

    for (const auto& child : parameterState)
    {
        const auto id = child.getProperty ("id").toString();
        if (child.hasType ("PARAM") && id != "bypass" && id != "safetyClip")
            preset.appendChild (child.createCopy(), nullptr);
    }
    return preset.createXml();
}

juce::String text (const juce::XmlElement& xml) { return xml.toString (juce::XmlElement::TextFormat()); }

bool write (const juce::File& file, const juce::String& fileText)
{
    return replaceFileAtomically (file, fileText.toRawUTF8(), fileText.getNumBytesAsUTF8());
}
} // namespace kl24::presetfile
