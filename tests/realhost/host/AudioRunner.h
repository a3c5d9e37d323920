#pragma once

#include "HostOptions.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>

namespace kl24::realhost
{
/** Runs a hosted plug-in's audio at real-time pace, on a JACK client or on a thread of its own. */
class AudioRunner
{
public:
    AudioRunner (juce::AudioPluginInstance& plugin, HostOptions::Audio mode);
    ~AudioRunner();

    /** Starts the audio; false with the reason when the device could not be opened. */
    bool start (juce::String& error);
    void stop();

    /** Blocks the plug-in has processed so far. */
    juce::int64 blocks() const { return counted.load(); }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

private:
    class CountingCallback;
    class PacedThread;

    juce::AudioPluginInstance& plugin;
    const HostOptions::Audio mode;
    std::atomic<juce::int64> counted { 0 };

    juce::AudioDeviceManager devices;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<CountingCallback> callback;
    std::unique_ptr<PacedThread> thread;
};
} // namespace kl24::realhost
