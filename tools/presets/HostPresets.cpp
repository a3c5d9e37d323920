/*
 * Turns the factory presets into the files hosts read: the LV2 presets.ttl and a rewritten
 * manifest as text, and one binary .vstpreset per preset. URIs are built from slugs of category
 * and name, so a preset's URI in presets.ttl and in the manifest always match. lv2Presets writes
 * every bank before any preset and takes each preset's port values from the PortValuesOf it is
 * given; the tool passes loadedPortValues, which loads the preset into a fresh processor.
 * lv2Manifest drops the manifest's existing preset paragraphs before appending the factory ones.
 */
#include "HostPresets.h"

#include "PluginProcessor.h"
#include "presets/PresetFile.h"

namespace kl24::hostpresets
{
namespace
{
    const juce::String psetPreset { "<http://lv2plug.in/ns/ext/presets#Preset>" };

    // Lower-cases the text, keeps ASCII letters and digits, and turns each run of anything else
    // into one dash, emitted only before a later kept character and only when something is already
    // kept. Example: "Drums & Bass!" gives "drums-bass". Leading and trailing separators vanish,
    // and non-ASCII letters act as separators.
    juce::String slug (const juce::String& text)
    {
        juce::String result;
        bool dash = false;
        for (auto c : text.toLowerCase())
        {
            if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            {
                if (dash && result.isNotEmpty())
                    result << '-';
                result << juce::String::charToString (c);
                dash = false;
            }
            else
            {
                dash = true;
            }
        }
        return result;
    }

    juce::String literal (const juce::String& text)
    {
        // Backslashes are escaped before quotes, so the backslash added in front of a quote is not
        // doubled. Example: a"b becomes "a\"b".
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    // Turtle reads "8" as an integer, and ports take floats.
    juce::String decimal (const juce::String& number) { return number.containsChar ('.') ? number : number + ".0"; }

    juce::String bankUri (const juce::String& category, const juce::String& pluginUri)
    {
        return pluginUri + "/presets/" + slug (category);
    }

    // A file name cannot hold "/", which no preset name does; anything else is kept as the name reads.
    juce::String fileName (const juce::String& text) { return text.replaceCharacter ('/', '-'); }

    void writeChunk (juce::MemoryOutputStream& out, const char* id, juce::int64 offset, juce::int64 size)
    {
        // Each chunk-list entry is a four-byte id, then a 64-bit offset and a 64-bit size, written
        // little-endian by MemoryOutputStream.
        out.write (id, 4);
        out.writeInt64 (offset);
        out.writeInt64 (size);
    }
} // namespace

juce::String label (const PresetInfo& preset) { return preset.category + "/" + preset.name; }

juce::String presetUri (const PresetInfo& preset, const juce::String& pluginUri)
{
    return bankUri (preset.category, pluginUri) + "/" + slug (preset.name);
}

juce::String lv2Presets (const juce::Array<PresetInfo>& presets, const juce::String& pluginUri, const PortValuesOf& portValues)
{
    juce::String ttl;
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    // Each category gets exactly one bank, in the order its first preset appears, and all banks
    // come before the first preset.
    juce::StringArray banks;
    for (const auto& preset : presets)
        if (! banks.contains (preset.category))
        {
            banks.add (preset.category);
            ttl << "<" << bankUri (preset.category, pluginUri) << ">\n"
                << "\ta pset:Bank ;\n"
                << "\trdfs:label " << literal (preset.category) << " .\n\n";
        }

    for (const auto& preset : presets)
    {
        // The wrapper restores this property as the plug-in's state; the plug-in loads preset text as a preset.
        juce::MemoryBlock bytes (preset.embeddedXml.toRawUTF8(), preset.embeddedXml.getNumBytesAsUTF8());
        ttl << "<" << presetUri (preset, pluginUri) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << literal (label (preset)) << " ;\n"
            << "\tpset:bank <" << bankUri (preset.category, pluginUri) << "> ;\n";
        // The first port opens the lv2:port list, later ones join it with a comma, and only the
        // last is followed by " ;" so that state:state can follow. When the list is empty, for
        // example because the preset failed to load in loadedPortValues, no lv2:port statement is
        // written.
        const auto values = portValues (preset);
        for (size_t i = 0; i < values.size(); ++i)
            ttl << (i == 0 ? "\tlv2:port [\n" : " , [\n")
                << "\t\tlv2:symbol " << literal (values[i].first) << " ;\n"
                << "\t\tpset:value " << decimal (values[i].second) << "\n"
                << "\t]" << (i + 1 == values.size() ? " ;\n" : "");
        ttl << "\tstate:state [\n"
            << "\t\t<" << pluginUri << ":StateString> " << literal (bytes.toBase64Encoding()) << "\n"
            << "\t] .\n\n";
    }
    return ttl;
}

juce::String lv2Manifest (const juce::String& manifest, const juce::Array<PresetInfo>& presets, const juce::String& pluginUri)
{
    // The wrapper writes one statement per paragraph; its program presets are the paragraphs naming pset:Preset.
    juce::StringArray kept;
    juce::String paragraph;
    // Flushes the collected paragraph: it is kept only when it declares neither the short nor the
    // full form of the preset type. It is then cleared for the next one.
    const auto keep = [&]
    {
        if (paragraph.isNotEmpty() && ! paragraph.contains ("a pset:Preset") && ! paragraph.contains (psetPreset))
            kept.add (paragraph.trimEnd());
        paragraph.clear();
    };
    for (const auto& line : juce::StringArray::fromLines (manifest))
    {
        if (line.trim().isEmpty())
            keep();
        else
            paragraph << line << "\n";
    }
    // The final paragraph is not followed by a blank line, so it is flushed once more here.
    keep();

    auto text = kept.joinIntoString ("\n\n") + "\n\n";
    // The appended presets use the full form of the preset type, which keep() filters out, so
    // running this again on its own output drops them before adding them back.
    for (const auto& preset : presets)
        text << "<" << presetUri (preset, pluginUri) << ">\n"
             << "\ta " << psetPreset << " ;\n"
             << "\t<http://lv2plug.in/ns/lv2core#appliesTo> <" << pluginUri << "> ;\n"
             << "\t<http://www.w3.org/2000/01/rdf-schema#label> " << literal (label (preset)) << " ;\n"
             << "\t<http://www.w3.org/2000/01/rdf-schema#seeAlso> <presets.ttl> .\n\n";
    return text;
}

juce::MemoryBlock vstPreset (const juce::String& text, const juce::String& classId)
{
    // Header, the component state chunk, then the chunk list that the header points to; little-endian.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto stateSize = static_cast<juce::int64> (text.getNumBytesAsUTF8());

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    // Writes exactly 32 bytes, so classId must be the 32 hex digits the header describes.
    out.write (classId.toRawUTF8(), 32);
    // The chunk list follows the state. Example: a 1000-byte preset text puts the list at 1048,
    // and the file ends at 1048 + 4 + 4 + 20 = 1076 bytes.
    out.writeInt64 (headerSize + stateSize);
    out.write (text.toRawUTF8(), static_cast<size_t> (stateSize));
    out.write ("List", 4);
    out.writeInt (1);
    // One entry pointing back at the state, which starts right after the 48-byte header.
    writeChunk (out, "Comp", headerSize, stateSize);
    return out.getMemoryBlock();
}

juce::String vstPresetPath (const PresetInfo& preset)
{
    // Only '/' is replaced: "Drums" and "Bus Glue" give "Drums - Bus Glue.vstpreset".
    return fileName (preset.category) + " - " + fileName (preset.name) + ".vstpreset";
}
std::vector<PortValue> loadedPortValues (const PresetInfo& preset)
{
    KL24Processor processor;
    juce::String error;
    std::vector<PortValue> values;
    // A preset that fails to load yields no port values at all, so its LV2 entry carries only its
    // state.
    if (! processor.loadPreset (preset, error, nullptr))
        return values;
    // Collects every ranged parameter in the processor's parameter order, skipping bypass and
    // safetyClip; parameters that are not ranged are left out.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "bypass" && ranged->getParameterID() != "safetyClip")
                values.emplace_back (ranged->getParameterID(), presetfile::valueText (*ranged));
    return values;
}
} // namespace kl24::hostpresets
