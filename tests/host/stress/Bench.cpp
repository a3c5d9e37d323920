/*
 * Times the plug-in in both formats and prints the figures without asserting on them. runBench
 * runs bench for VST3 and then LV2. Each bench loads two instances through hotInstance, which
 * gives each one stereo buses and the hot settings. The first instance is measured under
 * runAutomation for its worst and mean 32-sample block. The second instance gives the mean cost of
 * a 512-sample block on noise and on the silence that follows it, then the share of real time
 * spent processing 2 s of noise in 64-sample blocks.
 */
#include "Bench.h"

#include "Automation.h"
#include "Signals.h"
#include "StressHost.h"

#include <chrono>
#include <cstdio>

namespace kl24::stress
{
namespace
{
constexpr double rate = 48000.0;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Mean time of `blocks` blocks of 512 samples, noise or silence.
double meanBlockMs (const Hosted& hosted, int blocks, bool silent, Noise& noise)
{
    juce::AudioBuffer<float> buffer (hosted.bufferChannels(), 512);
    double total = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        if (silent)
            buffer.clear();
        else
            noise.fill (buffer, 0, buffer.getNumChannels());
        const auto start = Clock::now();
        hosted.process (buffer);
        total += millisecondsSince (start);
    }
    // The mean divides by `blocks`, so callers pass a positive count.
    return total / blocks;
}

// Returns null, after printing the loader's error, when the format cannot create an instance.
std::unique_ptr<Hosted> hotInstance (PluginLoader& loader)
{
    juce::String error;
    auto instance = loader.create (rate, 512, error);
    if (instance == nullptr)
    {
        std::printf ("%s: could not load: %s\n", formatName (loader.format).c_str(), error.toRawUTF8());
        return nullptr;
    }
    auto hosted = std::make_unique<Hosted> (loader.format, std::move (instance));
    hosted->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    // The argument is false because the bench runs without a sidechain signal.
    hosted->applyHotSettings (false);
    return hosted;
}

bool bench (Format format)
{
    PluginLoader loader (format);
    const auto name = formatName (format);

    auto automated = hotInstance (loader);
    if (automated == nullptr)
        return false;
    const auto run = runAutomation (*automated, rate, 10.0);
    std::printf ("%-4s worst block of 32 samples while automated for 10 s: %.3f ms (target < 25 ms); mean %.4f ms; "
                 "%d parameter sweeps\n",
                 name.c_str(), run.worstBlockMs, run.meanBlockMs, run.parameterSweeps);

    // A second instance is loaded so the timings below do not start from the state the automation
    // run left behind.
    auto hosted = hotInstance (loader);
    if (hosted == nullptr)
        return false;
    hosted->release();
    hosted->prepare (rate, 512);
    Noise noise (1, 1.0);
    // This is a warm-up pass whose result is discarded: 94 blocks of 512 is about 1 s at 48 kHz.
    meanBlockMs (*hosted, 94, false, noise);
    const double noiseMs = meanBlockMs (*hosted, 470, false, noise);
    // 20 s at 48 kHz is 1875 blocks of 512, which follow straight after the noise, so the ratio
    // shows what silence costs once the plug-in has been driven.
    const double silentMs = meanBlockMs (*hosted, static_cast<int> (20.0 * rate / 512), true, noise);
    std::printf ("%-4s block of 512 samples: noise %.4f ms, silence after it %.4f ms: %.2fx (target <= 2x)\n",
                 name.c_str(), noiseMs, silentMs, silentMs / noiseMs);

    hosted->release();
    hosted->prepare (rate, 64);
    juce::AudioBuffer<float> buffer (hosted->bufferChannels(), 64);
    // 96000 / 64 gives 1500 blocks, which is 2 s of audio.
    const int blocks = static_cast<int> (2.0 * rate) / 64;
    const auto start = Clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        noise.fill (buffer, 0, buffer.getNumChannels());
        hosted->process (buffer);
    }
    const double elapsedMs = millisecondsSince (start);
    // Dividing by the 2000 ms of audio covered gives the percentage, so for example 40 ms prints
    // as 2 %.
    std::printf ("%-4s 2 s of audio in 64-sample blocks: %.1f ms, %.2f %% of real time (target < 5 %%)\n", name.c_str(),
                 elapsedMs, elapsedMs / 2000.0 * 100.0);
    return true;
}
} // namespace

int runBench()
{
    std::printf ("kl24-host-stress --bench: 48 kHz, stereo with a stereo sidechain, every stage engaged "
                 "(drive, warmth, air, contour, sidechain filter); figures are reported, never asserted\n");
    // Both formats are benched even when the first one fails to load, and the exit code is 0 only
    // when both loaded.
    const bool vst3 = bench (Format::vst3);
    const bool lv2 = bench (Format::lv2);
    return vst3 && lv2 ? 0 : 1;
}
} // namespace kl24::stress
