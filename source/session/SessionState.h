#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

namespace kl24::session
{
/** The layout version that this build writes. */
inline constexpr int currentSchema = 10;

/** Window scales offered by the editor, in menu order. */
inline constexpr std::array<float, 5> windowSizes { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

/** VU reference levels in dBFS, in menu order. */
inline constexpr std::array<float, 4> vuReferences { -18.0f, -14.0f, -10.0f, -8.0f };

/** How a stored parameter is read from an older or incomplete layout. */
struct StoredParameter
{
    const char* id;
    int since;                       // first schema that stores it
    float olderValue;                // written when the stored schema predates it
    bool isSwitch;                   // boolean or choice, stored as 0 or 1
    std::optional<float> absentValue; // written when missing from a recent schema; none keeps the current value
    float minimum, maximum;
};

/** Every parameter in the order in which a stored state is read. */
extern const std::array<StoredParameter, 23> storedParameters;

/** The reading rule of one parameter, or null for an unknown identifier. */
const StoredParameter* findStoredParameter (const juce::String& id);

/** Schema of a stored root: 1 without the attribute, the whole number it holds (magnitude up to 1000), else -1. */
int readSchema (const juce::ValueTree& root);

/** The first PARAM child of a stored root with this identifier, or an invalid tree. */
juce::ValueTree findParam (const juce::ValueTree& root, const juce::String& id);

/** Reads a stored value's text as a plain decimal number, whatever type the attribute had. */
bool readNumber (const juce::var& stored, double& value);

/** True for an A/B slot or preset snapshot tree. */
bool presetTreeType (const juce::ValueTree& tree);

/** The listed VU reference within 0.001 of the argument, else -18. */
float validVuReference (double value);

/** The listed window size within 0.001 of the argument, else 1. */
float validWindowSize (double value);

/** The editor's session fields, held by the processor as atomics. */
struct EditorFields
{
    std::atomic<juce::int32>& page;
    std::atomic<float>& scale;
    std::atomic<bool>& pageLocked;
    std::atomic<bool>& colourShape;
    std::atomic<float>& vuReference;
};

/** The processor's state as the host saves it: parameters, snapshots, identity and editor fields. */
juce::ValueTree stateToSave (juce::AudioProcessorValueTreeState& parameters, const EditorFields& fields);

/** Packs stateToSave into the host's block; leaves the block untouched when no XML can be made. */
void saveState (juce::AudioProcessorValueTreeState& parameters, const EditorFields& fields, juce::MemoryBlock& destination);

/** Restores a host blob as a whole, bringing older layouts forward; clears the undo history.
    Returns false, changing nothing, for anything that is not a packed state of schema 1 to 10. */
bool restoreState (juce::AudioProcessorValueTreeState& parameters,
                   const EditorFields& fields,
                   juce::UndoManager& undoManager,
                   const void* data,
                   int sizeInBytes);

/** Writes a state blob to a file atomically. */
bool writeStateFile (const juce::File& file, const juce::MemoryBlock& blob);

/** Reads a state blob file; false when it is missing, unreadable or far larger than any state. */
bool readStateFile (const juce::File& file, juce::MemoryBlock& blob);
} // namespace kl24::session
