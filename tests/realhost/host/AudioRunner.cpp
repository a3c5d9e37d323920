/*
 * Runs a plugin instance in a test host, either on a paced thread of its own or on a JACK device.
 * In thread mode, start prepares the plugin and launches PacedThread, which makes a sine tone and
 * calls processBlock once per block period. In device mode, start opens JACK's system ports
 * through the device manager and feeds the plugin through an AudioProcessorPlayer wrapped in
 * CountingCallback. Both paths add one to the same atomic counter per processed block. stop undoes
 * whichever path was started, and the destructor calls it.
 */
#include "AudioRunner.h"

#include <cmath>

namespace kl24::realhost
{
/** Hands each device block to the player and counts it. */
class AudioRunner::CountingCallback : public juce::AudioIODeviceCallback
{
public:
    // Holds only references, so the player and counter, both held by AudioRunner, must outlive the
    // callback.
    CountingCallback (juce::AudioProcessorPlayer& p, std::atomic<juce::int64>& c) : player (p), counted (c) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        // The count is raised after processing, so it counts finished blocks.
        counted.fetch_add (1);
    }

    // Forwarded so the player can prepare the processor with the device's own rate and block size.
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { player.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { player.audioDeviceStopped(); }

private:
    juce::AudioProcessorPlayer& player;
    std::atomic<juce::int64>& counted;
};

/** A 48 kHz device of its own: a 220 Hz tone at -6 dBFS, one 256-sample block per block period. */
class AudioRunner::PacedThread : public juce::Thread
{
public:
    PacedThread (juce::AudioPluginInstance& p, std::atomic<juce::int64>& c)
        : juce::Thread ("kl24 real host audio"),
          plugin (p),
          counted (c),
          buffer (std::max ({ p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), 2 }), blockSize)
    {
        // Reserves space once; the buffer stays empty and is cleared before each block.
        midi.ensureSize (1024);
    }

    void run() override
    {
        // Block period in milliseconds: 1000 × 256 / 48000 ≈ 5.33 ms.
        const double period = 1000.0 * blockSize / sampleRate;
        auto next = juce::Time::getMillisecondCounterHiRes();
        constexpr double step = 2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate;

        while (! threadShouldExit())
        {
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = static_cast<float> (0.5 * std::sin (phase));
                // Wrapping the phase keeps it in [0, 2π), so precision does not degrade over long
                // runs.
                phase = std::fmod (phase + step, 2.0 * juce::MathConstants<double>::pi);
                // The tone goes only to the first two channels; any others stay silent from the
                // clear above.
                for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
                    buffer.setSample (ch, i, s);
            }
            midi.clear();
            plugin.processBlock (buffer, midi);
            counted.fetch_add (1);

            // The deadline advances from the previous deadline, not from now, so truncating 5.33
            // ms to a 5 ms sleep does not add drift.
            next += period;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                juce::Thread::sleep (static_cast<int> (wait));
            else
                next = juce::Time::getMillisecondCounterHiRes(); // behind: never try to catch up in a burst
        }
    }

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<juce::int64>& counted;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
};

AudioRunner::AudioRunner (juce::AudioPluginInstance& p, HostOptions::Audio m) : plugin (p), mode (m) {}

AudioRunner::~AudioRunner() { stop(); }

bool AudioRunner::start (juce::String& error)
{
    if (mode == HostOptions::Audio::thread)
    {
        // The rate and size are set before prepareToPlay, so the plugin reports the values it is
        // prepared with.
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
        thread = std::make_unique<PacedThread> (plugin, counted);
        // A realtime thread gets the block period as a hint; if that cannot start, the thread
        // falls back to the highest ordinary priority.
        if (! thread->startRealtimeThread (juce::Thread::RealtimeOptions{}.withPeriodMs (1000.0 * blockSize / sampleRate)))
            thread->startThread (juce::Thread::Priority::highest);
        return true;
    }

    // The same device description the Standalone keeps in its settings: JACK, wired to the server's own ports.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", sampleRate);
    setup.setAttribute ("audioDeviceBufferSize", blockSize);
    // Asks for two inputs and two outputs. Passing false means a failed setup does not fall back
    // to a default device, and a non-empty result means an error.
    error = devices.initialise (2, 2, &setup, false);
    if (error.isNotEmpty())
        return false;
    // initialise can return no error without opening a JACK device, so the type and device are
    // checked separately.
    if (devices.getCurrentAudioDeviceType() != "JACK" || devices.getCurrentAudioDevice() == nullptr)
    {
        error = "no JACK server is running (JACK_DEFAULT_SERVER="
                + juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", "default") + ")";
        return false;
    }

    // The processor is attached before the callback is added, so the first device block already
    // has a processor.
    player.setProcessor (&plugin);
    callback = std::make_unique<CountingCallback> (player, counted);
    devices.addAudioCallback (callback.get());
    return true;
}

void AudioRunner::stop()
{
    if (thread != nullptr)
    {
        // Waits up to 2000 ms for the thread to end before releasing resources, so processBlock
        // cannot run during the release.
        thread->stopThread (2000);
        thread.reset();
        plugin.releaseResources();
    }
    if (callback != nullptr)
    {
        // The callback is removed from the device before it is destroyed and before the player
        // drops the processor.
        devices.removeAudioCallback (callback.get());
        callback.reset();
        player.setProcessor (nullptr);
        devices.closeAudioDevice();
    }
}
} // namespace kl24::realhost
