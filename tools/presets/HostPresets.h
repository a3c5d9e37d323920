#pragma once

#include "presets/PresetCatalogue.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace kl24::hostpresets
{
/** The label hosts list: "Drums/Bus Glue", grouped by category as the preset browser groups them. */
juce::String label (const PresetInfo& preset);

/** The preset's URI below the plug-in's: "<plug-in>/presets/drums/bus-glue". */
juce::String presetUri (const PresetInfo& preset, const juce::String& pluginUri);

/** A parameter's control-port symbol and value, in the parameter's own units, as decimal text. */
using PortValue = std::pair<juce::String, juce::String>;

/** The port values a preset sets, in port order. */
using PortValuesOf = std::function<std::vector<PortValue> (const PresetInfo&)>;

/** presets.ttl of the LV2 bundle: one pset:Preset per factory preset with the values of the ports it sets
    (so that hosts apply and show them) and its state the preset's own text (under the state property the
    plug-in wrapper restores), with a bank per category. */
juce::String lv2Presets (const juce::Array<PresetInfo>& presets, const juce::String& pluginUri, const PortValuesOf& portValues);

/** The values a preset sets on the plug-in's control ports: every parameter after loading the preset into
    a fresh processor, except bypass and the safety clip, which loading a preset leaves alone. */
std::vector<PortValue> loadedPortValues (const PresetInfo& preset);

/** The bundle's manifest with the wrapper's program presets (the single "Default") replaced by the
    factory presets, each naming presets.ttl for its state. Running it again gives the same text. */
juce::String lv2Manifest (const juce::String& manifest, const juce::Array<PresetInfo>& presets, const juce::String& pluginUri);

/** A .vstpreset file for the component class (32 hex digits): the preset's text as the component state. */
juce::MemoryBlock vstPreset (const juce::String& text, const juce::String& classId);

/** The file name of a preset's .vstpreset ("Drums - Bus Glue.vstpreset"): hosts list the files of the plug-in's
    presets folder by name, without looking into sub-folders, so the category leads the name. */
juce::String vstPresetPath (const PresetInfo& preset);
} // namespace kl24::hostpresets
