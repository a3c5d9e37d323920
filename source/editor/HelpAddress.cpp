#include "editor/HelpAddress.h"

#include <filesystem>

namespace kl24::help
{
namespace
{
    constexpr const char* docPath = "share/doc/kl24-studio-compressor";

    // Hosts load the bundle through links such as ~/.vst3/NAME.vst3; the prefix is where it really lies.
    juce::File resolved (const juce::File& file)
    {
        std::error_code error;
        const auto real = std::filesystem::weakly_canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
        return error ? file : juce::File (juce::String (real.string()));
    }
} // namespace

juce::File installedDocFolder (const juce::File& binary)
{
    if (binary == juce::File())
        return {};
    // bin/PROGRAM, lib/lv2/BUNDLE/PLUGIN.so and lib/vst3/BUNDLE/Contents/ARCH/PLUGIN.so all lie
    // a few levels below their prefix.
    for (auto folder = resolved (binary).getParentDirectory();; folder = folder.getParentDirectory())
    {
        const auto docs = folder.getChildFile (docPath);
        if (docs.getChildFile ("manual/index.html").existsAsFile())
            return docs;
        if (folder.isRoot())
            return {};
    }
}

juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress, const juce::File& docFolder)
{
    if (docFolder == juce::File())
        return webAddress;
    const auto page = linkName == "Manual"  ? docFolder.getChildFile ("manual/index.html")
                      : linkName == "Notices" ? docFolder.getChildFile ("manual/notices.html")
                                              : juce::File();
    return page.existsAsFile() ? juce::URL (page) : webAddress;
}

juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress)
{
    static const auto docs = installedDocFolder (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    return addressFor (linkName, webAddress, docs);
}
} // namespace kl24::help
