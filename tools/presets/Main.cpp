// kl24-host-presets: writes the factory presets where hosts read them, from the presets embedded in
// the plug-in (the ones its preset browser lists). Run by the build after the plug-in is linked.
//   kl24-host-presets --lv2 BUNDLE     presets.ttl into the LV2 bundle, and the manifest naming them
//   kl24-host-presets --vst3 FOLDER    FOLDER/<Category> - <Name>.vstpreset, replacing what was there
#include "HostPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "kl24-host-presets: " << message << "\n";
    return 1;
}

juce::String componentClassId()
{
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode,
                                                                      juce::VST3ClientExtensions::InterfaceType::component);
    juce::String hex;
    for (auto byte : id)
        hex << juce::String::toHexString (static_cast<int> (byte)).paddedLeft ('0', 2).toUpperCase();
    return hex;
}

int writeLv2 (const juce::File& bundle, const juce::Array<kl24::PresetInfo>& presets)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (! manifestFile.existsAsFile())
        return fail ("no manifest.ttl in " + bundle.getFullPathName());

    const juce::String uri (JucePlugin_LV2URI);
    if (! bundle.getChildFile ("presets.ttl").replaceWithText (kl24::hostpresets::lv2Presets (presets, uri, kl24::hostpresets::loadedPortValues), false, false, "\n")
        || ! manifestFile.replaceWithText (kl24::hostpresets::lv2Manifest (manifestFile.loadFileAsString(), presets, uri), false, false, "\n"))
        return fail ("could not write the presets into " + bundle.getFullPathName());
    return 0;
}

int writeVst3 (const juce::File& folder, const juce::Array<kl24::PresetInfo>& presets)
{
    if (folder.exists() && ! folder.deleteRecursively())
        return fail ("could not clear " + folder.getFullPathName());

    const auto classId = componentClassId();
    for (const auto& preset : presets)
    {
        const auto file = folder.getChildFile (kl24::hostpresets::vstPresetPath (preset));
        const auto bytes = kl24::hostpresets::vstPreset (preset.embeddedXml, classId);
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
            return fail ("could not write " + file.getFullPathName());
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    constexpr const char* usage = "usage: kl24-host-presets --lv2 BUNDLE | --vst3 FOLDER";
    const juce::StringArray args (argv + 1, argc - 1);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::cout << usage << "\n";
        return 0;
    }
    if (args.size() != 2 || (args[0] != "--lv2" && args[0] != "--vst3"))
        return fail (usage);

    // The LV2 presets' port values come from loading each preset into a processor.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& presets = kl24::PresetCatalogue::factoryPresets();
    if (presets.isEmpty())
        return fail ("the plug-in embeds no factory presets.");

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    return args[0] == "--lv2" ? writeLv2 (target, presets) : writeVst3 (target, presets);
}
