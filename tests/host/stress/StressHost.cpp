/*
 * Hosts the built plug-in through JUCE's own VST3 or LV2 hosting for the stress checks. At
 * construction a PluginLoader scans one bundle into descriptions, and create turns the single
 * description into an instance. loadPlugin wraps that instance in a Hosted, or records a gtest
 * failure and returns null. Hosted sets parameters by name, keeps each value set since the last
 * processed block so that prepare can apply it again, and passes layout, prepare, state and block
 * calls on to the instance. HostCheck gives each test a new loader for its format in SetUp, so
 * load only works after SetUp.
 */
#include "StressHost.h"

namespace juce::detail
{
// The message loop step JUCE's own dispatch loop runs; modal loops (runDispatchLoopUntil) are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace kl24::stress
{
// Dispatches one message per step until the deadline passes; when the call returns false it sleeps
// 1 ms instead of spinning.
void pumpMessages (int milliseconds)
{
    // The deadline is fixed once, so a zero or negative duration dispatches nothing.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Every value other than vst3 is named LV2; formatParamName uses these names as the suffixes of
// the test names.
std::string formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

std::string formatParamName (const ::testing::TestParamInfo<Format>& info) { return formatName (info.param); }

PluginLoader::PluginLoader (Format f) : format (f)
{
    if (format == Format::vst3)
    {
        auto vst3 = std::make_unique<juce::VST3PluginFormat>();
        // Fills descriptions with the types found in the bundle at the built path; addFormat then
        // takes ownership of the released pointer.
        vst3->findAllTypesForFile (descriptions, KL24_VST3_BUNDLE);
        manager.addFormat (vst3.release());
    }
    else
    {
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        const juce::File bundle (KL24_LV2_BUNDLE);
        // The bundle's parent directory is passed as the search path so that the following lookup
        // by URI can find the bundle.
        lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        lv2->findAllTypesForFile (descriptions, KL24_LV2_URI);
        manager.addFormat (lv2.release());
    }
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::create (double sampleRate, int maxBlock, juce::String& error)
{
    // Both zero descriptions (nothing found) and several of them give null, with the count in the
    // error, e.g. "found 0".
    if (descriptions.size() != 1)
    {
        error = "expected one plug-in in the " + juce::String (formatName (format)) + " bundle, found "
                + juce::String (descriptions.size());
        return nullptr;
    }
    return manager.createPluginInstance (*descriptions[0], sampleRate, maxBlock, error);
}

Hosted::Hosted (Format f, std::unique_ptr<juce::AudioPluginInstance> i) : fmt (f), instance (std::move (i))
{
    // Reserves room once; process and processBypassed clear this same buffer before each block.
    midi.ensureSize (4096);
}

// Linear search through pluginParameters that compares names cut to 128 characters; with duplicate
// names the first match wins, and the LV2 bypass can never match.
juce::AudioProcessorParameter* Hosted::find (const juce::String& name) const
{
    for (auto* p : pluginParameters())
        if (p->getName (128) == name)
            return p;
    return nullptr;
}

std::vector<juce::AudioProcessorParameter*> Hosted::pluginParameters() const
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* p : instance->getParameters())
    {
        // JUCE's LV2 hosting adds the bundle's `enabled` port as a bypass of its own.
        if (fmt == Format::lv2 && p == instance->getBypassParameter())
            continue;
        result.push_back (p);
    }
    return result;
}

void Hosted::set (const juce::String& name, double value) const
{
    auto* p = find (name);
    if (p == nullptr)
    {
        ADD_FAILURE() << "no parameter " << name;
        return;
    }
    // The value becomes text and is parsed by the parameter itself, the way a host handles typed
    // text, so -40.0 arrives as that parameter's own normalised reading of "-40". A missing name
    // only adds a non-fatal failure.
    setNormalised (*p, p->getValueForText (juce::String (value)));
}

void Hosted::setNormalised (juce::AudioProcessorParameter& parameter, float value) const
{
    // Duplicates are appended rather than replaced, so when prepare replays them in order the last
    // value set for a parameter wins.
    parameter.setValue (value);
    kept.emplace_back (&parameter, value);
}

void Hosted::setSwitch (const juce::String& name, bool on) const
{
    auto* p = find (name);
    if (p == nullptr)
    {
        ADD_FAILURE() << "no parameter " << name;
        return;
    }
    // 1 and 0 are the two ends of the normalised range, so for a two-way choice they select its
    // last and first option.
    setNormalised (*p, on ? 1.0f : 0.0f);
}

void Hosted::applyHotSettings (bool externalKey) const
{
    // Each name must match the plug-in's shown name exactly; a mismatch records a failure and the
    // remaining settings still go on.
    set ("Threshold", -40.0);
    set ("Ratio", 20.0);
    set ("Attack", 0.1);
    set ("Release", 10.0);
    set ("Knee", 0.0);
    set ("Makeup", 24.0);
    set ("SC HPF", 400.0);
    set ("Drive", 100.0);
    set ("Contour", 100.0);
    set ("Air", 100.0);
    set ("SC Gain", 24.0);
    set ("Warmth", 100.0);
    set ("Output", 12.0);
    set ("Input Trim", 12.0);
    set ("Mix", 70.0);
    set ("Stereo Link", 50.0);
    setSwitch ("Sidechain Source", externalKey);
    setSwitch ("Adaptive Recovery", true);
    setSwitch ("Smooth Peak", true);
    setSwitch ("Drive Comp", true);
    setSwitch ("SC HPF Slope", true);
}

bool Hosted::setLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain) const
{
    // Starts from the current layout, so any buses past the sidechain keep their sets.
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.size() < 1 || layout.outputBuses.size() < 1)
        return false;
    layout.getChannelSet (true, 0) = main;
    layout.getChannelSet (false, 0) = main;
    // Without a second input bus the sidechain set is ignored and only the main layout is
    // requested.
    if (layout.inputBuses.size() > 1)
        layout.getChannelSet (true, 1) = sidechain;
    return instance->setBusesLayout (layout);
}

void Hosted::prepare (double sampleRate, int maxBlock) const
{
    // JUCE's VST3 hosting skips a prepare whose rate and size it already has, so the details are
    // set afterwards, as the hosting itself does.
    instance->prepareToPlay (sampleRate, maxBlock);
    instance->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    // Replays the kept values onto whatever prepare left behind; process clears kept, so values a
    // block has already delivered are not replayed.
    for (const auto& [parameter, value] : kept)
        parameter->setValue (value);
}

int Hosted::bufferChannels() const
{
    // With stereo main and stereo sidechain inputs (4) and a stereo output (2), the buffer needs 4
    // channels.
    return std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
}

juce::MemoryBlock Hosted::state() const
{
    juce::MemoryBlock blob;
    instance->getStateInformation (blob);
    return blob;
}

void Hosted::restore (const juce::MemoryBlock& blob) const
{
    instance->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// load dereferences this loader, so it must not be called before SetUp.
void HostCheck::SetUp() { loader = std::make_unique<PluginLoader> (GetParam()); }

std::unique_ptr<Hosted> loadPlugin (PluginLoader& loader, double sampleRate, int maxBlock)
{
    juce::String error;
    auto instance = loader.create (sampleRate, maxBlock, error);
    if (instance == nullptr)
    {
        // The failure is non-fatal, so callers must check for null themselves, e.g. with
        // ASSERT_NE.
        ADD_FAILURE() << "could not load the " << formatName (loader.format) << ": " << error;
        return nullptr;
    }
    return std::make_unique<Hosted> (loader.format, std::move (instance));
}

std::unique_ptr<Hosted> HostCheck::load (double sampleRate, int maxBlock) { return loadPlugin (*loader, sampleRate, maxBlock); }
} // namespace kl24::stress
