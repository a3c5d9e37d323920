/*
 * Applies, saves and steps through presets on one processor's parameter state. Each load path ends
 * in applyPreset, which checks the schema and every value before setting any parameter, then
 * records the preset identity and a PresetSound snapshot inside one named undo transaction.
 * savePreset writes the file first and records the identity only once that succeeds.
 * presetModified compares the current values with that snapshot, and the program methods expose
 * the factory list to hosts by index.
 */
#include "presets/PresetManager.h"

#include "presets/PresetFile.h"
#include "session/SessionState.h"
#include "session/SoundSnapshot.h"
#include "files/UserFolders.h"

#include <cmath>
#include <utility>
#include <vector>

namespace kl24
{
namespace
{
    const juce::Identifier presetSoundType { "PresetSound" };
    const juce::String notAPreset { "This is not an KL-24 preset." };

    // The category is relative to the user preset folder, so a file from outside it gets "User".
    PresetInfo userPresetInfo (const juce::File& file)
    {
        return { PresetCatalogue::userCategory (file, UserFolders::presetFolder()), file.getFileNameWithoutExtension(), false, file, {} };
    }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::UndoManager& undo)
    : parameters (state), undoManager (undo)
{
}

juce::Array<PresetInfo> PresetManager::presetCatalogue() const { return PresetCatalogue::build (UserFolders::presetFolder()); }

bool PresetManager::loadPreset (const PresetInfo& info, juce::String& error, int* clampedCount)
{
    const auto xml = presetfile::read (info);
    // The root tag must match the parameter state's type, so any other XML is refused with
    // notAPreset.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
    {
        error = notAPreset;
        return false;
    }
    return applyPreset (juce::ValueTree::fromXml (*xml), info, error, clampedCount);
}

bool PresetManager::loadPreset (const juce::File& file, juce::String& error, int* clampedCount)
{
    return loadPreset (userPresetInfo (file), error, clampedCount);
}

bool PresetManager::loadPresetNamed (const juce::String& pathOrName, juce::String& error, int* clampedCount)
{
    if (juce::File::isAbsolutePath (pathOrName) && juce::File (pathOrName).existsAsFile())
        return loadPreset (juce::File (pathOrName), error, clampedCount);

    // The catalogue is rebuilt from disk on each call, so files added since the last call are
    // found.
    const auto catalogue = presetCatalogue();
    const int index = PresetCatalogue::find (catalogue, pathOrName);
    if (index < 0)
    {
        error = "No preset named " + pathOrName;
        return false;
    }
    return loadPreset (catalogue.getReference (index), error, clampedCount);
}

bool PresetManager::loadPresetText (const juce::String& text, juce::String& error)
{
    // Text identical to an embedded factory preset loads as that factory preset, keeping its
    // factory identity.
    for (const auto& factory : PresetCatalogue::factoryPresets())
        if (factory.embeddedXml == text)
            return loadPreset (factory, error, nullptr);

    // Read as embedded text, then named after its own attributes: it has no file of ours.
    const auto xml = presetfile::read ({ {}, {}, true, {}, text });
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
    {
        error = notAPreset;
        return false;
    }
    // The category defaults to "User", and the entry is non-factory with no file, so presetFile()
    // returns an empty file afterwards.
    const PresetInfo info { xml->getStringAttribute ("category", "User"), xml->getStringAttribute ("name"), false, {}, {} };
    return applyPreset (juce::ValueTree::fromXml (*xml), info, error, nullptr);
}

bool PresetManager::applyPreset (const juce::ValueTree& preset, const PresetInfo& info, juce::String& error, int* clampedCount)
{
    // Anything outside 1 to session::currentSchema is refused before any value is read.
    const int schema = session::readSchema (preset);
    if (schema < 1 || schema > session::currentSchema)
    {
        error = "Unsupported preset version.";
        return false;
    }

    // Everything is read and checked before the first parameter moves.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;
    int clamped = 0;
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! sound::includes (sound::Scope::preset, ranged->paramID))
            continue;

        const auto* rule = session::findStoredParameter (ranged->paramID);
        double value = 0.0;
        // A parameter introduced after the preset's schema takes its rule's olderValue instead of
        // a file value, e.g. a schema 3 preset meeting a rule with since 5.
        if (rule != nullptr && schema < rule->since)
        {
            value = static_cast<double> (rule->olderValue);
        }
        else if (! session::readNumber (session::findParam (preset, ranged->paramID).getProperty ("value"), value))
        {
            // Returning here leaves every parameter untouched, since nothing has been set yet.
            error = "Incomplete or invalid preset: " + ranged->paramID;
            return false;
        }

        const auto& range = ranged->getNormalisableRange();
        auto stored = presetfile::withinRange (value, range);
        if (! stored.has_value())
        {
            ++clamped;
            // Out-of-range values are clamped and counted, not refused: 12 against a range of 0 to
            // 10 becomes 10, and clamped becomes 1.
            stored = static_cast<float> (juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value));
        }
        changes.emplace_back (ranged, *stored);
    }

    // A named transaction before and a blank one after group the parameter changes and the
    // identity into one undo step and keep later edits out of it.
    undoManager.beginNewTransaction ("Load preset");
    for (const auto& [parameter, value] : changes)
        sound::setWithGesture (*parameter, value);
    // Set after the parameters, so the snapshot it takes holds the loaded values.
    setPresetIdentity (info);
    undoManager.beginNewTransaction();

    if (clampedCount != nullptr)
        *clampedCount = clamped;
    return true;
}

bool PresetManager::savePreset (const juce::File& file, juce::String& error)
{
    const auto xml = presetfile::document (parameters);
    if (xml == nullptr || ! presetfile::write (file, presetfile::text (*xml)))
    {
        error = "Could not write preset file.";
        return false;
    }

    undoManager.beginNewTransaction ("Save preset");
    // Reached only after the write succeeded, so a failed save leaves the current identity as it
    // was.
    setPresetIdentity (userPresetInfo (file));
    undoManager.beginNewTransaction();
    return true;
}

void PresetManager::setPresetIdentity (const PresetInfo& info)
{
    auto& state = parameters.state;
    state.setProperty ("presetName", info.name, &undoManager);
    state.setProperty ("presetCategory", info.category, &undoManager);
    state.setProperty ("presetFactory", info.isFactory, &undoManager);
    state.setProperty ("presetFile", info.isFactory ? juce::String() : info.file.getFullPathName(), &undoManager);

    // The previous snapshot is replaced, with both the removal and the new child recorded for
    // undo.
    if (auto old = state.getChildWithName (presetSoundType); old.isValid())
        state.removeChild (old, &undoManager);
    state.appendChild (presetSound(), &undoManager);
}

bool PresetManager::presetModified() const
{
    const auto snapshot = parameters.state.getChildWithName (presetSoundType);
    // Without a snapshot or a preset name there is nothing to compare, so nothing counts as
    // modified.
    if (! snapshot.isValid() || presetName().isEmpty())
        return false;

    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! sound::includes (sound::Scope::preset, ranged->paramID))
            continue;

        double stored = 0.0;
        if (! session::readNumber (snapshot.getProperty (ranged->paramID), stored))
            continue;

        const auto current = static_cast<double> (ranged->convertFrom0to1 (ranged->getValue()));
        // The tolerance is 0.0001 times the stored value, never less than 0.0001: stored 0.5
        // allows 0.0001, stored 2000 allows 0.2.
        if (std::abs (current - stored) > std::max (std::abs (stored), 1.0) * 0.0001)
            return true;
    }
    return false;
}

int PresetManager::stepPreset (int direction, juce::String& error)
{
    const auto catalogue = presetCatalogue();
    const int count = catalogue.size();
    if (count == 0)
        return -1;

    int current = -1;
    // The first entry matching the recorded factory flag, category and name is taken as current.
    for (int i = 0; i < count && current < 0; ++i)
    {
        const auto& entry = catalogue.getReference (i);
        if (entry.isFactory == presetIsFactory() && entry.category == presetCategory() && entry.name == presetName())
            current = i;
    }

    int target = 0;
    if (current >= 0)
        target = direction >= 1 ? (current + 1) % count : (current - 1 + count) % count;
    else
        target = direction > 0 ? 0 : count - 1;

    // -1 when the target fails to load; error then holds the reason.
    return loadPreset (catalogue.getReference (target), error, nullptr) ? target : -1;
}

juce::ValueTree PresetManager::presetSound() const
{
    return sound::take (parameters.processor, presetSoundType, sound::Scope::preset);
}

juce::String PresetManager::presetName() const { return parameters.state.getProperty ("presetName").toString(); }

juce::String PresetManager::presetCategory() const { return parameters.state.getProperty ("presetCategory").toString(); }

bool PresetManager::presetIsFactory() const { return static_cast<bool> (parameters.state.getProperty ("presetFactory", false)); }

juce::File PresetManager::presetFile() const
{
    // A restored session may carry anything here; only an absolute path names a file.
    const auto path = parameters.state.getProperty ("presetFile").toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// At least one program, matching programName's "Default" when there are no factory presets.
int PresetManager::programCount() const { return std::max (1, PresetCatalogue::factoryPresets().size()); }

int PresetManager::currentProgram() const
{
    // User presets, and factory identities not found in the list, report program 0.
    if (! presetIsFactory())
        return 0;

    const auto& factory = PresetCatalogue::factoryPresets();
    for (int i = 0; i < factory.size(); ++i)
        if (factory.getReference (i).category == presetCategory() && factory.getReference (i).name == presetName())
            return i;
    return 0;
}

void PresetManager::loadProgram (int index)
{
    const auto& factory = PresetCatalogue::factoryPresets();
    if (juce::isPositiveAndBelow (index, factory.size()))
    {
        juce::String ignored;
        // Load errors are not passed on to the caller.
        loadPreset (factory.getReference (index), ignored, nullptr);
    }
}

juce::String PresetManager::programName (int index) const
{
    const auto& factory = PresetCatalogue::factoryPresets();
    if (! juce::isPositiveAndBelow (index, factory.size()))
        return "Default";
    return factory.getReference (index).category + ": " + factory.getReference (index).name;
}
} // namespace kl24
