#pragma once

#include "session/ABCompare.h"
#include "ParameterReader.h"
#include "session/ParameterUndo.h"
#include "Parameters.h"
#include "presets/PresetManager.h"
#include "session/SessionState.h"
#include "dynamics/Compressor.h"
#include "render/BodyCache.h"
#include "host/StripDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/utilities/juce_LV2ClientExtensions.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** The plug-in's audio processor: parameters, engine, meters and session fields. */
class KL24Processor : public juce::AudioProcessor, public juce::LV2ClientExtensions
{
public:
    using PresetInfo = kl24::PresetInfo;

    KL24Processor();

    /** The host sees the factory presets as programs only when programsWrapper is the Audio Unit wrapper. */
    explicit KL24Processor (WrapperType programsWrapper);
    ~KL24Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    double getTailLengthSeconds() const override { return 0.5; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    /** The LV2 control port's unit and travel (the LV2 wrapper's description of the parameter). */
    juce::String getLV2PortDescription (const juce::AudioProcessorParameter& parameter) const override;

    /** The gain-reduction display in a host's mixer strip (LV2 inline display). */
    bool hasLV2InlineDisplay() const override { return true; }
    bool lv2InlineDisplayChanged() noexcept override;
    int renderLV2InlineDisplay (uint32_t* pixels, int width, int maxHeight, int strideBytes) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Restores a host blob as a whole; false, changing nothing, when it is not a state of schema 1 to 10. */
    bool restoreState (const void* data, int sizeInBytes);

    /** Writes the state blob to a file (atomically); false with a message when it could not be written. */
    bool saveStateFile (const juce::File& file, juce::String& error);

    /** Restores a state blob file written by saveStateFile or taken from a host; false with a message otherwise. */
    bool restoreStateFile (const juce::File& file, juce::String& error);

    // Window size and VU reference (session fields and the per-user settings file).
    static constexpr std::array<float, 5> windowSizes = kl24::session::windowSizes;
    static constexpr std::array<float, 4> vuReferences = kl24::session::vuReferences;
    static float validVuReference (double value) { return kl24::session::validVuReference (value); }
    static float validWindowSize (double value) { return kl24::session::validWindowSize (value); }

    /** The instance's window scale; a new instance adopts the user's last chosen size on first use. */
    float editorScale();

    /** The window size remembered in the settings file, validated. */
    static float lastChosenWindowSize();

    /** Stores a validated window size as the default for new windows. */
    static void rememberWindowSize (float scale);

    // A/B compare and undo (message thread).
    juce::ValueTree soundSnapshot() const { return abCompare.soundSnapshot(); }
    void applySound (const juce::ValueTree& sound) { abCompare.applySound (sound); }
    juce::ValueTree slotTree (int slot) const { return abCompare.slotTree (slot); }
    void setSlotTree (int slot, const juce::ValueTree& sound) { abCompare.setSlotTree (slot, sound); }
    int abSlot() const { return abCompare.abSlot(); }
    void switchAB() { abCompare.switchAB(); }
    void copyToOtherSlot() { abCompare.copyToOtherSlot(); }
    void undoEdit();
    void redoEdit();

    // Presets (message thread).
    static const juce::StringArray& factoryFolders() { return kl24::PresetCatalogue::factoryFolders(); }
    static juce::File userPresetFolder();
    static const juce::Array<PresetInfo>& factoryPresets() { return kl24::PresetCatalogue::factoryPresets(); }
    juce::Array<PresetInfo> presetCatalogue() const { return presets.presetCatalogue(); }
    static juce::String userCategory (const juce::File& file);
    bool loadPreset (const PresetInfo& info, juce::String& error, int* clampedCount) { return presets.loadPreset (info, error, clampedCount); }
    bool loadPreset (const juce::File& file, juce::String& error, int* clampedCount) { return presets.loadPreset (file, error, clampedCount); }
    bool loadPresetNamed (const juce::String& pathOrName, juce::String& error, int* clampedCount) { return presets.loadPresetNamed (pathOrName, error, clampedCount); }
    bool loadPresetText (const juce::String& text, juce::String& error) { return presets.loadPresetText (text, error); }
    bool applyPreset (const juce::ValueTree& preset, const PresetInfo& info, juce::String& error, int* clampedCount) { return presets.applyPreset (preset, info, error, clampedCount); }
    bool savePreset (const juce::File& file, juce::String& error) { return presets.savePreset (file, error); }
    void setPresetIdentity (const PresetInfo& info) { presets.setPresetIdentity (info); }
    bool presetModified() const { return presets.presetModified(); }
    int stepPreset (int direction, juce::String& error) { return presets.stepPreset (direction, error); }
    juce::ValueTree presetSound() const { return presets.presetSound(); }
    juce::String presetName() const { return presets.presetName(); }
    juce::String presetCategory() const { return presets.presetCategory(); }
    bool presetIsFactory() const { return presets.presetIsFactory(); }
    juce::File presetFile() const { return presets.presetFile(); }

    /** Reported to the host from construction on; the engine's delay is constant. */
    static constexpr int latencySamples = tolvane::dynamics::Compressor::latencySamples;

    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    tolvane::dynamics::ParameterUndo parameterUndo;
    kl24::ParameterReader reader;
    tolvane::dynamics::Compressor compressor;

    // Meters: written by the audio thread, taken by the editor with exchange.
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> keyLevelDb { -240.0f };
    std::atomic<float> detectorLevelDb { -240.0f };
    std::atomic<juce::uint32> lastBlockMs { 0 };
    std::atomic<juce::int32> blockMs { 0 };
    double sampleRate = 48000.0;
    std::atomic<double> vuSumSquares { 0.0 };
    std::atomic<juce::int64> vuSampleCount { 0 };
    std::array<std::atomic<float>, 2> inputPeak {};
    std::array<std::atomic<float>, 2> outputPeak {};
    std::atomic<bool> sidechainActive { false };
    std::atomic<bool> sidechainListen { false };

    // Session fields the editor reads and writes.
    std::atomic<juce::int32> editorPage { 0 };
    std::atomic<float> editorScaleValue { 0.0f }; // 0 until a scale is chosen or adopted; read it through editorScale()
    std::atomic<bool> editorPageLocked { false };
    std::atomic<bool> colourShape { false };
    std::atomic<bool> processingBypassed { false };
    std::atomic<float> vuReference { -18.0f };

    /** Shows why a preset a host handed over as state was refused (message thread; set by the open editor). */
    std::function<void (const juce::String&)> showRefusedPreset;

    /** Keeps the shared knob bodies alive while the window is closed; the first editor fills it. */
    std::shared_ptr<juce::SharedResourcePointer<kl24::knob::BodyCache>> knobBodyCache;

private:
    static BusesProperties busLayout();

    template <typename Sample>
    void runBlock (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi, bool hostBypassed);

    void clearMeters() noexcept;
    kl24::strip::StripLevels stripLevels() const noexcept;
    kl24::session::EditorFields editorFields() noexcept;
    bool offersFactoryPrograms() const noexcept;

    const WrapperType programsWrapper;
    // Looked up once: the LV2 and VST3 wrappers ask for it on every block, and a look-up by name walks a map.
    juce::AudioProcessorParameter* const bypassParameter { parameters.getParameter ("bypass") };
    kl24::ABCompare abCompare { parameters, undoManager };
    kl24::PresetManager presets { parameters, undoManager };
    kl24::host::StripDisplay stripDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KL24Processor)
};
