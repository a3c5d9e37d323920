/*
 * Finds the file the system loaded this code from, then climbs its folders to find a local copy of
 * the manual, and picks the address each help link opens. ownBinary feeds documentationFor, whose
 * result ownDocumentation keeps for the rest of the process. addressFor and manualShown both read
 * that result. A local page is used only when it exists as a file; in every other case the web
 * address is used.
 */
#include "editor/HelpAddress.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>

namespace kl24::help
{
namespace
{
    constexpr const char* docPath = "share/doc/kl24-studio-compressor";
    constexpr const char* manualPage = "manual/index.html";

    // Hosts load the bundle through links such as ~/.vst3/NAME.vst3; the prefix is where it really lies.
    juce::File resolved (const juce::File& file)
    {
        std::error_code error;
        // weakly_canonical follows links through the part of the path that exists. On any error
        // the file is returned as it was given.
        const auto real = std::filesystem::weakly_canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
        return error ? file : juce::File (juce::String (real.string()));
    }

    juce::File fromPath (const char* path)
    {
        const juce::String name = juce::CharPointer_UTF8 (path);
        // A relative name from the loader is taken against the current working directory, so
        // "lib/x.so" becomes the working directory's lib/x.so.
        return juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File::getCurrentWorkingDirectory().getChildFile (name);
    }
} // namespace

juce::File ownBinary()
{
    // The loader's map of the object that holds this function names a library by the path it was
    // loaded from; the program itself has an empty name there (and dladdr would give argv[0]).
    Dl_info info {};
    void* map = nullptr;
    // RTLD_DL_LINKMAP makes dladdr1 fill map with the link_map entry of the object that contains
    // ownBinary.
    if (dladdr1 (reinterpret_cast<void*> (&ownBinary), &info, &map, RTLD_DL_LINKMAP) != 0 && map != nullptr)
    {
        const auto* name = static_cast<const link_map*> (map)->l_name;
        if (name != nullptr && name[0] != '\0')
            return resolved (fromPath (name));
    }
    std::error_code error;
    // Used for the program itself or when dladdr1 fails. An error gives an empty File, which
    // documentationFor treats as having no documentation.
    const auto program = std::filesystem::read_symlink ("/proc/self/exe", error);
    return error ? juce::File() : juce::File (juce::String (program.string()));
}

Documentation documentationFor (const juce::File& binary)
{
    if (binary == juce::File())
        return {};
    // Nearest folder first. For example, for /usr/lib/lv2/B/P.so the loop tries B, lv2, lib, /usr
    // and then /, and the installed folder is found at /usr/share/doc/kl24-studio-compressor.
    for (auto folder = resolved (binary).getParentDirectory();; folder = folder.getParentDirectory())
    {
        const auto docs = folder.getChildFile (docPath);
        if (docs.getChildFile (manualPage).existsAsFile())
            return { Documentation::Place::installed, docs };
        // build/KL24_artefacts/CONFIG/FORMAT/...: the manual is built into build/manual.
        if (folder.getFileName() == "KL24_artefacts" && folder.getParentDirectory().getChildFile (manualPage).existsAsFile())
            return { Documentation::Place::buildTree, folder.getParentDirectory() };
        // The root test comes after both checks, so the root folder's own docPath is tried before
        // the search gives up.
        if (folder.isRoot())
            return {};
    }
}

const Documentation& ownDocumentation()
{
    static const auto docs = documentationFor (ownBinary());
    return docs;
}

juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress, const Documentation& docs)
{
    // A web place, or no folder, sends every link to its web address.
    if (docs.place == Documentation::Place::web || docs.folder == juce::File())
        return webAddress;
    const auto page = linkName == "Manual"  ? docs.folder.getChildFile (manualPage)
                      : linkName == "Notices" ? docs.folder.getChildFile ("manual/notices.html")
                                              : juce::File();
    // Link names other than "Manual" and "Notices" give an empty File, which never exists as a
    // file, so they fall back to the web address.
    return page.existsAsFile() ? juce::URL (page) : webAddress;
}

juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress)
{
    return addressFor (linkName, webAddress, ownDocumentation());
}

juce::String manualShown (const Documentation& docs, const juce::URL& webManual)
{
    if (addressFor ("Manual", webManual, docs).isLocalFile())
        return docs.place == Documentation::Place::installed ? "installed manual" : "this build's manual";
    // toString (false) leaves out URL parameters. Everything after the first "://" is kept: the
    // host and the path without the scheme.
    return webManual.toString (false).fromFirstOccurrenceOf ("://", false, false);
}
} // namespace kl24::help
