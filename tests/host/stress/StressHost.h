#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kl24::stress
{
enum class Format
{
    vst3,
    lv2
};

std::string formatName (Format format);

/** Finds one of the built bundles and makes instances of it through JUCE's own hosting. */
class PluginLoader
{
public:
    explicit PluginLoader (Format format);

    /** A new instance, or null with the reason in error. */
    std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate, int maxBlock, juce::String& error);

    const Format format;

private:
    juce::AudioPluginFormatManager manager;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};

/** One hosted instance and the host-side helpers the checks share. */
class Hosted
{
public:
    Hosted (Format format, std::unique_ptr<juce::AudioPluginInstance> instance);

    juce::AudioPluginInstance& plugin() const { return *instance; }
    Format format() const { return fmt; }

    /** The plug-in's own parameter of that name (never JUCE's LV2 "Enabled"); null when absent. */
    juce::AudioProcessorParameter* find (const juce::String& name) const;
    /** The plug-in's own 23 parameters, in the host's order. */
    std::vector<juce::AudioProcessorParameter*> pluginParameters() const;
    /** Every parameter the host shows, including JUCE's LV2 "Enabled". */
    const juce::Array<juce::AudioProcessorParameter*>& hostParameters() const { return instance->getParameters(); }

    /** Sets a continuous parameter to a value in its own units, as a host does from typed text. */
    void set (const juce::String& name, double value) const;
    /** Sets a parameter to a normalised value, and keeps it for the next prepare. */
    void setNormalised (juce::AudioProcessorParameter& parameter, float value) const;
    /** Sets a switch or a two-way choice. */
    void setSwitch (const juce::String& name, bool on) const;

    /** Settings that drive every stage of the engine hard. */
    void applyHotSettings (bool externalKey) const;

    /** Main and sidechain layout; false when the plug-in refuses it. */
    bool setLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain) const;

    void prepare (double sampleRate, int maxBlock) const;
    /** prepare followed by releaseResources, so the next prepare is never skipped by the host. */
    void release() const { instance->releaseResources(); }

    /** The number of channels the host's buffer must hold. */
    int bufferChannels() const;
    int mainChannels() const { return instance->getMainBusNumInputChannels(); }

    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer) const
    {
        kept.clear();
        midi.clear();
        instance->processBlock (buffer, midi);
    }

    template <typename Sample>
    void processBypassed (juce::AudioBuffer<Sample>& buffer) const
    {
        midi.clear();
        instance->processBlockBypassed (buffer, midi);
    }

    juce::MemoryBlock state() const;
    void restore (const juce::MemoryBlock& blob) const;

private:
    Format fmt;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    mutable juce::MidiBuffer midi;
    // Values set since the last block: JUCE's LV2 hosting makes a new instance on prepare from the
    // plug-in's state and the control ports' last values, which do not yet hold them.
    mutable std::vector<std::pair<juce::AudioProcessorParameter*, float>> kept;
};

/** Runs the message loop of this (the message) thread for about that long. */
void pumpMessages (int milliseconds);

/** A new instance of the built plug-in in that format, or a failed assertion and null. */
std::unique_ptr<Hosted> loadPlugin (PluginLoader& loader, double sampleRate = 48000.0, int maxBlock = 512);

/** Base of the checks: one loader per test, for one format. */
class HostCheck : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override;

    /** A fresh instance prepared at 48 kHz for 512 samples, or a failed assertion. */
    std::unique_ptr<Hosted> load (double sampleRate = 48000.0, int maxBlock = 512);

    bool isLv2() const { return GetParam() == Format::lv2; }

    std::unique_ptr<PluginLoader> loader;
};

/** gtest's name for a format parameter. */
std::string formatParamName (const ::testing::TestParamInfo<Format>& info);

#define KL24_FOR_EACH_FORMAT(Check) \
    INSTANTIATE_TEST_SUITE_P (Formats, Check, ::testing::Values (Format::vst3, Format::lv2), formatParamName)
} // namespace kl24::stress
