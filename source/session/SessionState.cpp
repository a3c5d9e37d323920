/*
 * Saves and restores the plugin state. Saving copies the parameter tree, adds the schema version
 * and editor fields, and packs the result as XML. Restoring checks the packed header, parses with
 * a size cap and checks the tag and schema. It then rebuilds a copy of the current state:
 * parameters are set through the storedParameters rules, preset and A/B snapshots and preset
 * identity are replaced, and the copy becomes the live state. Editor fields follow, and the undo
 * history is cleared. Files are read and written as the same packed bytes.
 */
#include "session/SessionState.h"

#include "files/AtomicFile.h"
#include "files/BoundedXml.h"
#include "Parameters.h"
#include "dynamics/ParseDecimal.h"

#include <cmath>

namespace kl24::session
{
namespace
{
    constexpr StoredParameter continuous (const ParameterSpec& spec, int since, float olderValue)
    {
        // Without an absent value, a state that lacks this parameter leaves its current value in
        // place.
        return { spec.id, since, olderValue, false, std::nullopt, spec.minimum, spec.maximum };
    }

    constexpr StoredParameter toggle (const char* id, int since, std::optional<float> absentValue)
    {
        return { id, since, 0.0f, true, absentValue, 0.0f, 1.0f };
    }

    // A real state is a few kilobytes; anything far beyond that is not ours.
    constexpr size_t maxStateBytes = 8u << 20;
    constexpr juce::uint32 packedXmlMagic = 0x21324356;

    const juce::Identifier stateType { "KL24State" };
    const juce::Identifier paramType { "PARAM" };

    // Finds or creates the PARAM child, so every rule has a target even when the current state
    // lacks it.
    juce::ValueTree workingParam (juce::ValueTree& root, const char* id)
    {
        if (auto child = findParam (root, id); child.isValid())
            return child;

        juce::ValueTree child (paramType);
        child.setProperty ("id", juce::String (id), nullptr);
        root.appendChild (child, nullptr);
        return child;
    }

    // The packed form is a magic number, the text length and the UTF-8 text; every field is checked
    // here so that a damaged blob is refused before any parsing.
    std::unique_ptr<juce::XmlElement> unpack (const void* data, int sizeInBytes)
    {
        // Eight header bytes alone hold no text, so a valid blob must be longer.
        if (data == nullptr || sizeInBytes <= 8)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != packedXmlMagic)
            return {};

        // A blob shorter than its declared text has lost data: refused rather than read in part.
        const auto declared = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
        const auto available = static_cast<size_t> (sizeInBytes) - 8;
        if (declared == 0 || declared > available)
            return {};

        // Parses only the declared bytes, capped at maxStateBytes.
        return parseBoundedXml (bytes + 8, declared, maxStateBytes);
    }

    void restoreParameters (juce::ValueTree& working, const juce::ValueTree& stored, int schema)
    {
        for (const auto& rule : storedParameters)
        {
            auto target = workingParam (working, rule.id);
            std::optional<float> value;

            // A state older than the rule takes olderValue. For example, a schema 6 state gets
            // safetyClip 0 and link 100.
            if (schema < rule.since)
            {
                value = rule.olderValue;
            }
            else if (double number = 0.0; readNumber (findParam (stored, rule.id).getProperty ("value"), number))
            {
                // Switches snap at 0.5, so 0.7 becomes 1. Continuous values are clamped to the
                // spec's range.
                value = rule.isSwitch ? (number >= 0.5 ? 1.0f : 0.0f)
                                      : static_cast<float> (juce::jlimit (static_cast<double> (rule.minimum),
                                                                          static_cast<double> (rule.maximum),
                                                                          number));
            }
            else
            {
                value = rule.absentValue;
            }

            // A nullopt value leaves the working value unchanged.
            if (value.has_value())
                target.setProperty ("value", *value, nullptr);
        }
    }

    void restoreSnapshotsAndIdentity (juce::ValueTree& working, const juce::ValueTree& stored)
    {
        // Counting down keeps the remaining indices valid while children are removed.
        for (int i = working.getNumChildren(); --i >= 0;)
            if (presetTreeType (working.getChild (i)))
                working.removeChild (i, nullptr);

        // Clearing first means nothing from the current session survives when the stored state
        // lacks these properties.
        for (auto name : { "abSlot", "presetName", "presetCategory", "presetFactory", "presetFile" })
            working.removeProperty (name, nullptr);

        for (const auto& child : stored)
            if (presetTreeType (child))
                working.appendChild (child.createCopy(), nullptr);

        for (auto name : { "presetName", "presetCategory", "presetFactory", "presetFile" })
            if (stored.hasProperty (name))
                working.setProperty (name, stored.getProperty (name).toString(), nullptr);

        // Without a stored slot the instance is on slot A, which is what no attribute means; adding
        // one would make a state saved after the restore differ from the state restored.
        if (double slot = 0.0; stored.hasProperty ("abSlot") && readNumber (stored.getProperty ("abSlot"), slot))
            working.setProperty ("abSlot", slot >= 0.5 ? 1 : 0, nullptr);
    }

    void restoreEditorFields (const EditorFields& fields, const juce::ValueTree& stored)
    {
        // A missing page reads as 0. The value is clamped to 0..3 and truncated, so 2.7 gives page
        // 2.
        if (double page = 0.0; readNumber (stored.getProperty ("editorPage", 0), page))
            fields.page.exchange (static_cast<juce::int32> (juce::jlimit (0.0, 3.0, page)));

        if (double locked = 0.0; readNumber (stored.getProperty ("editorPageLocked", 0), locked))
            fields.pageLocked.exchange (locked >= 0.5);

        double shape = 0.0;
        const bool shapeReads = readNumber (stored.getProperty ("colourShape"), shape);
        // colourShape is off when missing or unreadable.
        fields.colourShape.exchange (shapeReads && shape >= 0.5);

        double reference = -18.0;
        // Falls back to -18 when missing or unreadable, then snaps to a listed value.
        if (! readNumber (stored.getProperty ("vuReference", -18.0), reference))
            reference = -18.0;
        fields.vuReference.exchange (validVuReference (static_cast<float> (reference)));

        // The scale changes only when the state holds one.
        if (double scale = 0.0; stored.hasProperty ("editorScale") && readNumber (stored.getProperty ("editorScale"), scale))
            fields.scale.exchange (validWindowSize (scale));
    }

    template <size_t size>
    float pickListed (const std::array<float, size>& allowed, double value, float fallback)
    {
        // The first listed value within 0.001 is returned exactly; anything else gives the
        // fallback.
        for (auto candidate : allowed)
            if (std::abs (value - static_cast<double> (candidate)) <= 0.001)
                return candidate;
        return fallback;
    }
} // namespace

// Each rule gives the id, the schema from which the value is stored, the value for older states,
// the switch flag, the value when absent, and the range.
const std::array<StoredParameter, 23> storedParameters { {
    continuous (controls[0], 1, 0.0f),   // threshold
    continuous (controls[1], 1, 0.0f),   // ratio
    continuous (controls[2], 1, 0.0f),   // attack
    continuous (controls[3], 1, 0.0f),   // release
    continuous (controls[4], 1, 0.0f),   // knee
    continuous (controls[5], 1, 0.0f),   // makeup
    continuous (controls[6], 1, 0.0f),   // sidechainHPF
    continuous (controls[7], 2, 0.0f),   // drive
    continuous (controls[8], 2, 0.0f),   // contour
    continuous (controls[9], 2, 0.0f),   // air
    continuous (controls[10], 3, 0.0f),  // sidechainGain
    continuous (controls[11], 4, 0.0f),  // warmth
    continuous (controls[12], 4, 0.0f),  // output
    continuous (controls[13], 6, 100.0f), // mix
    toggle ("sidechainSource", 3, std::nullopt),
    toggle ("adaptiveRecovery", 4, std::nullopt),
    continuous (inputTrimSpec, 5, 0.0f),
    { linkSpec.id, 7, 100.0f, false, 100.0f, linkSpec.minimum, linkSpec.maximum },
    toggle ("safetyClip", 7, 0.0f),
    toggle ("smoothPeak", 8, 1.0f),
    toggle ("driveComp", 9, 1.0f),
    toggle ("sidechainSlope", 10, 0.0f),
    toggle ("bypass", 1, std::nullopt),
} };

const StoredParameter* findStoredParameter (const juce::String& id)
{
    // A linear search; an unknown id gives nullptr.
    for (const auto& rule : storedParameters)
        if (id == rule.id)
            return &rule;
    return nullptr;
}

int readSchema (const juce::ValueTree& root)
{
    // A state without a schema counts as schema 1.
    if (! root.hasProperty ("schemaVersion"))
        return 1;

    double schema = 0.0;
    if (! readNumber (root.getProperty ("schemaVersion"), schema))
        return -1;
    // Unreadable, fractional or beyond ±1000 gives -1, which restoreState refuses. "3" gives 3;
    // "3.5" gives -1.
    if (! juce::exactlyEqual (schema, std::floor (schema)) || std::abs (schema) > 1000.0)
        return -1;
    return static_cast<int> (schema);
}

juce::ValueTree findParam (const juce::ValueTree& root, const juce::String& id)
{
    for (const auto& child : root)
        if (child.hasType (paramType) && child.getProperty ("id").toString() == id)
            return child;
    return {};
}

bool readNumber (const juce::var& stored, double& value)
{
    // The value goes through its string form, so numbers and numeric text are both accepted.
    return tolvane::dynamics::parseDecimal (stored.toString().toRawUTF8(), value);
}

bool presetTreeType (const juce::ValueTree& tree)
{
    return tree.hasType ("ABSound") || tree.hasType ("PresetSound");
}

float validVuReference (double value) { return pickListed (vuReferences, value, -18.0f); }

float validWindowSize (double value) { return pickListed (windowSizes, value, 1.0f); }

juce::ValueTree stateToSave (juce::AudioProcessorValueTreeState& parameters, const EditorFields& fields)
{
    auto state = parameters.copyState();
    state.setProperty ("schemaVersion", currentSchema, nullptr);
    state.setProperty ("editorPage", static_cast<int> (fields.page.load()), nullptr);
    state.setProperty ("editorPageLocked", fields.pageLocked.load(), nullptr);
    state.setProperty ("colourShape", fields.colourShape.load(), nullptr);
    state.setProperty ("vuReference", fields.vuReference.load(), nullptr);
    // The scale is written only when positive. A state without one leaves the scale unchanged on
    // restore.
    if (const auto scale = fields.scale.load(); scale > 0.0f)
        state.setProperty ("editorScale", scale, nullptr);
    return state;
}

void saveState (juce::AudioProcessorValueTreeState& parameters, const EditorFields& fields, juce::MemoryBlock& destination)
{
    // If createXml fails, destination is left untouched.
    if (auto xml = stateToSave (parameters, fields).createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

bool restoreState (juce::AudioProcessorValueTreeState& parameters,
                   const EditorFields& fields,
                   juce::UndoManager& undoManager,
                   const void* data,
                   int sizeInBytes)
{
    const auto xml = unpack (data, sizeInBytes);
    if (xml == nullptr || xml->getTagName() != stateType.toString())
        return false;

    const auto stored = juce::ValueTree::fromXml (*xml);
    const int schema = readSchema (stored);
    // Newer schemas are refused too. Every check runs before any parameter changes, so a refused
    // blob leaves the session as it was.
    if (! stored.isValid() || schema < 1 || schema > currentSchema)
        return false;

    // Working on a copy of the current state keeps anything the rules do not touch.
    auto working = parameters.copyState();
    restoreParameters (working, stored, schema);
    restoreSnapshotsAndIdentity (working, stored);
    parameters.replaceState (working);

    restoreEditorFields (fields, stored);
    // Clearing the history stops undo from stepping back across the restore.
    undoManager.clearUndoHistory();
    return true;
}

bool writeStateFile (const juce::File& file, const juce::MemoryBlock& blob)
{
    return replaceFileAtomically (file, blob.getData(), blob.getSize());
}

bool readStateFile (const juce::File& file, juce::MemoryBlock& blob)
{
    // The limit allows for the 8 header bytes on top of maxStateBytes.
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxStateBytes + 8))
        return false;
    blob.reset();
    return file.loadFileAsData (blob);
}
} // namespace kl24::session
