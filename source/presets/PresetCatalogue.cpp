/*
 * Builds the ordered preset list: factory presets parsed once from embedded resources and sorted
 * by the fixed category order, then user preset files found recursively under a folder, sorted
 * with "User" first and then by sub-folder and name. The same helpers derive a user file's
 * category and look an entry up by name or category path.
 */
#include "presets/PresetCatalogue.h"

#include "BinaryData.h"
#include "files/BoundedXml.h"
#include "presets/PresetFile.h"

#include <algorithm>

namespace kl24
{
namespace
{
    // Position in factoryFolders(), or one past the last for an unlisted category: "Vocals" gives
    // 0, "Utility" 8, "Custom" 9.
    int categoryRank (const juce::String& category)
    {
        const auto index = PresetCatalogue::factoryFolders().indexOf (category);
        return index >= 0 ? index : PresetCatalogue::factoryFolders().size();
    }

    void sortWith (juce::Array<PresetInfo>& list, bool (*before) (const PresetInfo&, const PresetInfo&))
    {
        // Stable, so entries that compare equal, such as two presets with the same name in one
        // category, keep their input order.
        std::stable_sort (list.begin(), list.end(), before);
    }

    std::vector<PresetCatalogue::EmbeddedFile> embeddedFiles()
    {
        std::vector<PresetCatalogue::EmbeddedFile> files;
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const auto* resource = BinaryData::namedResourceList[i];
            int size = 0;
            if (const auto* data = BinaryData::getNamedResource (resource, size))
                files.push_back ({ BinaryData::getNamedResourceOriginalFilename (resource), data, size });
        }
        return files;
    }

    int findMatching (const juce::Array<PresetInfo>& catalogue, const juce::String& query, bool ignoreCase)
    {
        // Without a '/', both splits return the whole query, so it matches a name in any category;
        // "Drums/Kicks/Punch" splits at the last '/' into category "Drums/Kicks" and name "Punch".
        const bool hasCategory = query.containsChar ('/');
        const auto category = query.upToLastOccurrenceOf ("/", false, false);
        const auto name = query.fromLastOccurrenceOf ("/", false, false);
        const auto same = [ignoreCase] (const juce::String& a, const juce::String& b)
        { return ignoreCase ? a.equalsIgnoreCase (b) : a == b; };

        for (int i = 0; i < catalogue.size(); ++i)
            if (same (catalogue[i].name, name) && (! hasCategory || same (catalogue[i].category, category)))
                return i;
        return -1;
    }
} // namespace

const juce::StringArray& PresetCatalogue::factoryFolders()
{
    static const juce::StringArray folders { "Vocals", "Drums",    "Bass",      "Guitars & Keys", "Mix Bus",
                                             "Parallel", "Sidechain", "Character", "Utility" };
    return folders;
}

const juce::Array<PresetInfo>& PresetCatalogue::factoryPresets()
{
    // A function-local static: built on the first call, once per process, and shared by every
    // later caller.
    static const juce::Array<PresetInfo> presets = buildFactoryList (embeddedFiles());
    return presets;
}

juce::Array<PresetInfo> PresetCatalogue::buildFactoryList (const std::vector<EmbeddedFile>& files)
{
    juce::Array<PresetInfo> list;
    for (const auto& file : files)
    {
        // Resources of other types, and empty ones, are skipped without parsing.
        if (! file.fileName.endsWithIgnoreCase (presetfile::extension) || file.data == nullptr || file.size <= 0)
            continue;

        const auto xml = parseBoundedXml (file.data, static_cast<size_t> (file.size), presetfile::maxBytes);
        if (xml == nullptr)
            continue;

        PresetInfo info;
        info.category = xml->getStringAttribute ("category", "Utility");
        // Missing attributes fall back to "Utility" and to the file name without its last
        // extension.
        info.name = xml->getStringAttribute ("name", file.fileName.upToLastOccurrenceOf (".", false, false));
        info.isFactory = true;
        // The full text is kept so presetfile::read can parse it again when the preset is loaded.
        info.embeddedXml = juce::String::fromUTF8 (file.data, file.size);
        list.add (info);
    }
    sortWith (list, factoryBefore);
    return list;
}

juce::Array<PresetInfo> PresetCatalogue::build (const juce::File& userFolder)
{
    // A copy of the factory list, so appending user entries leaves the shared static untouched.
    auto catalogue = factoryPresets();
    if (! userFolder.isDirectory())
        return catalogue;

    // Links are followed, but a link back up the tree must not make the search endless.
    juce::Array<PresetInfo> user;
    for (const auto& entry : juce::RangedDirectoryIterator (userFolder, true, "*" + juce::String (presetfile::extension),
                                                            juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
    {
        const auto& file = entry.getFile();
        // Name and category come from the path only; the file is not read until it is loaded.
        user.add ({ userCategory (file, userFolder), file.getFileNameWithoutExtension(), false, file, {} });
    }
    sortWith (user, userBefore);
    catalogue.addArray (user);
    return catalogue;
}

juce::String PresetCatalogue::userCategory (const juce::File& file, const juce::File& userFolder)
{
    const auto parent = file.getParentDirectory();
    // A file picked from elsewhere belongs to no sub-folder; a relative path with ".." would
    // later lead the save form out of the preset folder.
    if (parent == userFolder || ! file.isAChildOf (userFolder))
        return "User";
    // Backslashes become '/', so a Windows sub-folder reads "Drums/Kicks" as it does elsewhere.
    return parent.getRelativePathFrom (userFolder).replaceCharacter ('\\', '/');
}

bool PresetCatalogue::factoryBefore (const PresetInfo& a, const PresetInfo& b)
{
    const int rankA = categoryRank (a.category);
    const int rankB = categoryRank (b.category);
    if (rankA != rankB)
        return rankA < rankB;
    // Two unlisted categories share the same rank and fall back to their text.
    if (a.category != b.category)
        return a.category < b.category;
    return a.name.compareNatural (b.name) < 0;
}

bool PresetCatalogue::userBefore (const PresetInfo& a, const PresetInfo& b)
{
    const bool topA = a.category == "User";
    const bool topB = b.category == "User";
    if (topA != topB)
        return topA;

    if (a.category != b.category)
    {
        // Folders that differ only in case ("Drums", "drums") still need a strict order, or
        // their presets would interleave and the sort's ordering would be inconsistent.
        if (const int natural = a.category.compareNatural (b.category); natural != 0)
            return natural < 0;
        return a.category < b.category;
    }
    return a.name.compareNatural (b.name) < 0;
}

int PresetCatalogue::find (const juce::Array<PresetInfo>& catalogue, const juce::String& query)
{
    const auto exact = findMatching (catalogue, query, false);
    // A case-sensitive match wins even when a case-insensitive one appears earlier in the list.
    return exact >= 0 ? exact : findMatching (catalogue, query, true);
}
} // namespace kl24
