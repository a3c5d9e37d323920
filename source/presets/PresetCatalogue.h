#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kl24
{
/** One entry of the preset catalogue. */
struct PresetInfo
{
    juce::String category; // factory category, user sub-folder path, or "User"
    juce::String name;
    bool isFactory = false;
    juce::File file;          // user presets only
    juce::String embeddedXml; // factory presets only
};

/** The ordered list of factory and user presets. */
struct PresetCatalogue
{
    /** An embedded resource: its source file name and its bytes. */
    struct EmbeddedFile
    {
        juce::String fileName;
        const char* data;
        int size;
    };

    /** The nine factory categories in display order. */
    static const juce::StringArray& factoryFolders();

    /** The embedded factory presets in factory order, built once per process. */
    static const juce::Array<PresetInfo>& factoryPresets();

    /** Factory entries from embedded files: those named "*.kl24preset" that parse, in factory order. */
    static juce::Array<PresetInfo> buildFactoryList (const std::vector<EmbeddedFile>& files);

    /** The factory presets, then the user presets found below the folder (recursively), each group in its order. */
    static juce::Array<PresetInfo> build (const juce::File& userFolder);

    /** "User" for a file directly in the user folder or outside it, else its sub-folder path ("Drums/Kicks"). */
    static juce::String userCategory (const juce::File& file, const juce::File& userFolder);

    /** Ordering of factory presets: category rank, then category text, then name. */
    static bool factoryBefore (const PresetInfo& a, const PresetInfo& b);

    /** Ordering of user presets: "User" first, then categories, then names, both in natural order. */
    static bool userBefore (const PresetInfo& a, const PresetInfo& b);

    /** The first entry named by "Name" or "Category/Name" (exact first, then ignoring case), or -1. */
    static int find (const juce::Array<PresetInfo>& catalogue, const juce::String& nameOrCategoryAndName);
};
} // namespace kl24
