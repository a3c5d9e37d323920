#pragma once

#include "presets/PresetCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kl24
{
/** Loading, saving and stepping presets for one processor, and the identity of the current preset.
    The identity and its PresetSound snapshot live in the parameter state, so they travel with
    the session and take part in undo. Message thread only. */
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager);

    /** Factory presets, then the user presets currently on disk. */
    juce::Array<PresetInfo> presetCatalogue() const;

    /** Applies a catalogue entry; clampedCount (may be null) receives the number of clamped values. */
    bool loadPreset (const PresetInfo& info, juce::String& error, int* clampedCount);

    /** Applies a preset file from anywhere, as a user preset named after the file. */
    bool loadPreset (const juce::File& file, juce::String& error, int* clampedCount);

    /** Loads a preset file given by absolute path, or the catalogue entry named "Name" or "Category/Name". */
    bool loadPresetNamed (const juce::String& pathOrName, juce::String& error, int* clampedCount);

    /** Applies preset file text handed over by a host (an LV2 or VST3 preset): a factory preset when the text is
        one of theirs, else a preset named by its own attributes. False with a message, changing nothing, when
        the text is no preset this plug-in can load. */
    bool loadPresetText (const juce::String& text, juce::String& error);

    /** Applies a parsed preset as a whole or not at all; one undo step "Load preset". */
    bool applyPreset (const juce::ValueTree& preset, const PresetInfo& info, juce::String& error, int* clampedCount);

    /** Writes the current sound as a preset file and makes it the current preset. */
    bool savePreset (const juce::File& file, juce::String& error);

    /** Records the identity and a fresh PresetSound snapshot, in the undo history. */
    void setPresetIdentity (const PresetInfo& info);

    /** True when a parameter moved away from the snapshot taken at the last load or save. */
    bool presetModified() const;

    /** Loads the next (direction >= 1) or previous catalogue entry, wrapping; its index, or -1. */
    int stepPreset (int direction, juce::String& error);

    /** A new PresetSound tree of the current values (no bypass, no safety clip). */
    juce::ValueTree presetSound() const;

    juce::String presetName() const;
    juce::String presetCategory() const;
    bool presetIsFactory() const;
    juce::File presetFile() const;

    /** The factory presets as host programs. */
    int programCount() const;
    int currentProgram() const;
    void loadProgram (int index);
    juce::String programName (int index) const;

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;
};
} // namespace kl24
