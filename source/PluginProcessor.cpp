/*
 * Connects the host to the compression engine. Construction builds the parameter state, the reader
 * over its atomics and the bus layout; prepareToPlay sizes the engine. runBlock then sends each
 * block through the engine for both sample types and for host bypass. Afterwards it publishes
 * meters as relaxed atomics, which the editor and the LV2 inline display read from other threads,
 * and it only ever raises the peak meters. The rest runs on the message thread: Audio Unit
 * programs, state save and restore through the session helpers, preset text handed over as state,
 * window scale and undo.
 */
#include "PluginProcessor.h"
#include "presets/PresetFile.h"

#include "BlockLevels.h"
#include "editor/PluginEditor.h"
#include "files/UserFolders.h"
#include "host/Lv2PortUnits.h"
#include "session/UserSettings.h"

#include <cmath>

namespace
{
// Maximum updates by compare-and-swap, so the editor can take a value at any moment
// without losing a peak that arrives at the same time.
void raiseTo (std::atomic<float>& target, float value) noexcept
{
    // On failure compare_exchange_weak reloads current, so the loop retries until the stored value
    // is already at least value or the swap succeeds. Target 0.5 with value 0.8 stores 0.8; value
    // 0.3 leaves 0.5.
    auto current = target.load (std::memory_order_relaxed);
    while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

// Atomic add for a double, using the same retry. A failed exchange refreshes current, so the sum
// is recomputed from the latest total.
void addTo (std::atomic<double>& target, double value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (! target.compare_exchange_weak (current, current + value, std::memory_order_relaxed))
    {
    }
}

} // namespace

juce::AudioProcessor::BusesProperties KL24Processor::busLayout()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

KL24Processor::KL24Processor() : KL24Processor (juce::PluginHostType::jucePlugInClientCurrentWrapperType) {}

KL24Processor::KL24Processor (WrapperType wrapperForPrograms)
    : AudioProcessor (busLayout()),
      parameters (*this, nullptr, "KL24State", kl24::makeLayout()),
      parameterUndo (*this, undoManager),
      reader (parameters),
      programsWrapper (wrapperForPrograms)
{
    setLatencySamples (latencySamples);
}

KL24Processor::~KL24Processor() = default;

const juce::String KL24Processor::getName() const { return "KL-24 Studio Compressor"; }

bool KL24Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // Only main plus sidechain in and main out is accepted; any other bus count is refused.
    if (layout.inputBuses.size() != 2 || layout.outputBuses.size() != 1)
        return false;

    const auto& mainIn = layout.inputBuses.getReference (0);
    const auto& mainOut = layout.outputBuses.getReference (0);
    const auto& sidechain = layout.inputBuses.getReference (1);

    const bool monoOrStereo = mainIn == juce::AudioChannelSet::mono() || mainIn == juce::AudioChannelSet::stereo();
    const bool sidechainOk = sidechain.isDisabled() || sidechain == juce::AudioChannelSet::mono()
                             || sidechain == juce::AudioChannelSet::stereo();
    // The output must match the input, so mono stays mono and stereo stays stereo. The sidechain's
    // width does not depend on the main bus.
    return monoOrStereo && mainOut == mainIn && sidechainOk;
}

void KL24Processor::prepareToPlay (double newSampleRate, int)
{
    // The engine's channel count comes from the main input bus only; the sidechain channels are
    // passed in each block instead.
    const int channels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    // The engine starts from the current parameter values, with sidechain listen always off here.
    compressor.prepare (newSampleRate, channels, reader.read (false));

    // A non-positive rate falls back to 48 kHz. Here sampleRate only feeds the divisor for
    // blockMs, which this keeps finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    processingBypassed.store (reader.bypassed());

    gainReductionDb.store (0.0f);
    keyLevelDb.store (-240.0f);
    for (auto& peak : inputPeak)
        peak.store (0.0f);
    for (auto& peak : outputPeak)
        peak.store (0.0f);
    sidechainActive.store (false);

    setLatencySamples (latencySamples);
}

void KL24Processor::releaseResources() { reset(); }

void KL24Processor::reset()
{
    compressor.reset();
    processingBypassed.store (false);
    clearMeters();
}

void KL24Processor::clearMeters() noexcept
{
    gainReductionDb.store (0.0f);
    keyLevelDb.store (-240.0f);
    sidechainActive.store (false);
    vuSumSquares.store (0.0);
    vuSampleCount.store (0);
    for (auto& peak : inputPeak)
        peak.store (0.0f);
    for (auto& peak : outputPeak)
        peak.store (0.0f);
}

void KL24Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, midi, false);
}

void KL24Processor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, midi, false);
}

void KL24Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, midi, true);
}

void KL24Processor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, midi, true);
}

template <typename Sample>
void KL24Processor::runBlock (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;
    // The plug-in produces no MIDI, so incoming events are dropped rather than passed through.
    midi.clear();

    const int numSamples = buffer.getNumSamples();
    const int mainBusChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    // n is capped by both the buffer and the main bus, so sidechain channels are never processed
    // as main channels.
    const int n = juce::jmin (buffer.getNumChannels(), mainBusChannels);
    const int k = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
    // The sidechain is used only when the buffer really carries its channels after the main ones.
    // Stereo main plus stereo sidechain needs 4 buffer channels, and a disabled bus gives k = 0.
    const bool sidechainUsable = k > 0 && buffer.getNumChannels() >= mainBusChannels + k;

    // Parameters are read once per block, so a host change takes effect at the next block
    // boundary.
    const auto settings = reader.read (sidechainListen.load (std::memory_order_relaxed));
    // The shown bypass state combines the parameter and host bypass. The engine gets host bypass
    // separately through setParameters.
    processingBypassed.store (settings.bypass || hostBypassed, std::memory_order_relaxed);
    compressor.setParameters (settings, hostBypassed);

    if (sidechainUsable)
    {
        // The host's own sidechain channels, read in place. No AudioBuffer view: its destructor
        // releases its (empty) storage, and the audio thread makes no allocator call at all.
        // The sidechain's first channel follows the main bus's channels: what
        // getChannelIndexInProcessBlockBuffer (true, 1, 0) adds up, without its call every block.
        const auto* const* sidechain = buffer.getArrayOfReadPointers() + mainBusChannels;
        compressor.process (buffer.getArrayOfWritePointers(), n, numSamples, sidechain, k);
    }
    else
    {
        compressor.process<Sample> (buffer.getArrayOfWritePointers(), n, numSamples, nullptr, 0);
    }

    // Gain reduction and detector level show the latest block only. The key level keeps the
    // highest value until the editor takes it.
    gainReductionDb.store (static_cast<float> (compressor.getGainReductionDb()), std::memory_order_relaxed);
    detectorLevelDb.store (static_cast<float> (compressor.getDetectorLevelDb()), std::memory_order_relaxed);
    raiseTo (keyLevelDb, static_cast<float> (compressor.getKeyLevelDb()));

    // An empty block leaves the meters alone and does not advance the VU sample count.
    if (numSamples > 0)
    {
        double blockSum = 0.0;
        for (int channel = 0; channel < n; ++channel)
        {
            // The buffer now holds the processed signal, so this measures output. Input peaks come
            // from the engine instead.
            const auto levels = kl24::BlockLevels::measure (buffer.getReadPointer (channel), numSamples);
            const auto peak = levels.peak;
            blockSum += levels.sumSquares;

            // Channel 0 feeds the left meter and every later channel feeds the right, so a stereo
            // buffer fills both slots.
            const auto index = static_cast<size_t> (juce::jmin (channel, 1));
            raiseTo (inputPeak[index], static_cast<float> (compressor.getInputPeak (channel)));
            raiseTo (outputPeak[index], static_cast<float> (peak));
            // A mono block also feeds the right meter, so both meters move together.
            if (n == 1)
            {
                raiseTo (inputPeak[1], static_cast<float> (compressor.getInputPeak (0)));
                raiseTo (outputPeak[1], static_cast<float> (peak));
            }
        }

        // blockSum / n is the mean channel energy. A 512-sample stereo block with sums of 10 and
        // 20 adds 15 while the count grows by 512, which gives a mean square of 15 / 512 when
        // divided.
        if (n > 0)
            addTo (vuSumSquares, blockSum / n);
        vuSampleCount.fetch_add (numSamples, std::memory_order_relaxed);
    }

    sidechainActive.store (sidechainUsable, std::memory_order_relaxed);
    lastBlockMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    // Block length in whole milliseconds, rounded up: 512 samples at 48 kHz is 10.67 ms, stored as
    // 11.
    blockMs.store (static_cast<juce::int32> (std::ceil (numSamples * 1000.0 / sampleRate)), std::memory_order_relaxed);
}

juce::AudioProcessorParameter* KL24Processor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* KL24Processor::createEditor()
{
    return new KL24Editor (*this);
}

// Only the Audio Unit wrapper offers the factory presets as programs; elsewhere the host sees one.
juce::String KL24Processor::getLV2PortDescription (const juce::AudioProcessorParameter& parameter) const
{
    // Only parameters that carry an ID get LV2 units; any other parameter gets an empty
    // description.
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    return withId != nullptr ? kl24::host::lv2PortUnits (withId->getParameterID()) : juce::String();
}

kl24::strip::StripLevels KL24Processor::stripLevels() const noexcept
{
    // The threshold atomic is read directly, so the strip shows the current setting even between
    // blocks. A missing atomic reads as 0 dB.
    const auto* threshold = reader.threshold;
    return { gainReductionDb.load (std::memory_order_relaxed), detectorLevelDb.load (std::memory_order_relaxed),
             threshold != nullptr ? threshold->load (std::memory_order_relaxed) : 0.0f,
             processingBypassed.load (std::memory_order_relaxed) };
}

bool KL24Processor::lv2InlineDisplayChanged() noexcept { return stripDisplay.changed (stripLevels()); }

int KL24Processor::renderLV2InlineDisplay (uint32_t* pixels, int width, int maxHeight, int strideBytes)
{
    return stripDisplay.render (pixels, width, maxHeight, strideBytes, stripLevels());
}

// programsWrapper is fixed at construction, so the program list a host sees stays the same for the
// instance's whole life.
bool KL24Processor::offersFactoryPrograms() const noexcept { return programsWrapper == wrapperType_AudioUnit; }

// Elsewhere the host sees one program named Default, which cannot be changed.
int KL24Processor::getNumPrograms() { return offersFactoryPrograms() ? presets.programCount() : 1; }

int KL24Processor::getCurrentProgram() { return offersFactoryPrograms() ? presets.currentProgram() : 0; }

void KL24Processor::setCurrentProgram (int index)
{
    if (offersFactoryPrograms())
        presets.loadProgram (index);
}

const juce::String KL24Processor::getProgramName (int index)
{
    return offersFactoryPrograms() ? presets.programName (index) : juce::String ("Default");
}

kl24::session::EditorFields KL24Processor::editorFields() noexcept
{
    return { editorPage, editorScaleValue, editorPageLocked, colourShape, vuReference };
}

void KL24Processor::getStateInformation (juce::MemoryBlock& destination)
{
    kl24::session::saveState (parameters, editorFields(), destination);
}

void KL24Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts hand a preset file's text over as the state when they apply one of the plug-in's LV2 or
    // VST3 presets: it is loaded as the editor loads a preset, never as a whole session.
    if (kl24::presetfile::isPresetText (data, sizeInBytes))
    {
        const auto* bytes = static_cast<const char*> (data);
        juce::String error = "This is not an KL-24 preset.";
        // The bytes are checked as UTF-8 before a String is built from them. Invalid text counts
        // as a refusal with the default message, which loadPresetText can replace with its own.
        const bool loaded = juce::CharPointer_UTF8::isValidString (bytes, sizeInBytes)
                            && loadPresetText (juce::String (juce::CharPointer_UTF8 (bytes), static_cast<size_t> (sizeInBytes)), error);
        // The refusal is shown only when an editor has set the callback. Either way, no session
        // restore is attempted.
        if (! loaded && showRefusedPreset)
            showRefusedPreset (error);
        return;
    }
    restoreState (data, sizeInBytes);
}

bool KL24Processor::restoreState (const void* data, int sizeInBytes)
{
    return kl24::session::restoreState (parameters, editorFields(), undoManager, data, sizeInBytes);
}

bool KL24Processor::saveStateFile (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock blob;
    getStateInformation (blob);
    // An empty blob counts as failure, so a file is never written without state.
    if (blob.isEmpty() || ! kl24::session::writeStateFile (file, blob))
    {
        error = "Could not write state file.";
        return false;
    }
    return true;
}

bool KL24Processor::restoreStateFile (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock blob;
    if (! kl24::session::readStateFile (file, blob))
    {
        error = "Could not read state file.";
        return false;
    }
    // Reading and parsing fail with different messages, so the user can tell an unreadable file
    // from one that holds no valid state.
    if (! restoreState (blob.getData(), static_cast<int> (blob.getSize())))
    {
        error = "This is not a KL-24 session state.";
        return false;
    }
    return true;
}

float KL24Processor::editorScale()
{
    // The negated comparison also catches NaN, so any non-positive or invalid scale adopts the
    // user's last size. Storing it means later calls return that size even if the setting changes.
    if (! (editorScaleValue.load() > 0.0f))
        editorScaleValue.store (lastChosenWindowSize());
    return editorScaleValue.load();
}

float KL24Processor::lastChosenWindowSize() { return kl24::UserSettings::lastChosenWindowSize(); }

void KL24Processor::rememberWindowSize (float scale) { kl24::UserSettings::rememberWindowSize (scale); }

void KL24Processor::undoEdit()
{
    undoManager.undo();
    // Starting a new transaction keeps the next parameter edit from joining the transaction just
    // undone or redone.
    undoManager.beginNewTransaction();
}

void KL24Processor::redoEdit()
{
    undoManager.redo();
    undoManager.beginNewTransaction();
}

juce::File KL24Processor::userPresetFolder() { return kl24::UserFolders::presetFolder(); }

juce::String KL24Processor::userCategory (const juce::File& file)
{
    return kl24::PresetCatalogue::userCategory (file, userPresetFolder());
}

// JUCE's entry point for each new instance. The default constructor passes the wrapper type of the
// current build.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KL24Processor();
}
