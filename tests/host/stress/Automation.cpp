#include "Automation.h"

#include "Signals.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace kl24::stress
{
AutomationRun runAutomation (const Hosted& hosted, double sampleRate, double seconds)
{
    constexpr int block = 32;
    hosted.release();
    hosted.prepare (sampleRate, block);

    AutomationRun run;
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        const int channels = hosted.bufferChannels();
        juce::AudioBuffer<float> buffer (channels, block);
        Noise noise (17, 0.7);

        // A host's audio thread is long-lived. The dynamic linker allocates a loaded library's
        // thread-local storage the first time a thread touches it (JUCE's VST3 wrapper does on a
        // thread's first parameter change), once per thread; these blocks, each bringing a change
        // the plug-in has not seen, stand for that earlier life.
        for (auto* p : hosted.pluginParameters())
        {
            p->setValue (p->getValue() < 0.5f ? 0.75f : 0.25f);
            buffer.clear();
            hosted.process (buffer);
        }

        BadSamples bad;
        const auto blocks = static_cast<std::int64_t> (seconds * sampleRate) / block;
        double totalMs = 0.0;
        for (std::int64_t b = 0; b < blocks; ++b)
        {
            noise.fill (buffer, 0, channels);
            resetAllocationCounts();
            const auto start = std::chrono::steady_clock::now();
            {
                CountingScope scope;
                hosted.process (buffer);
            }
            const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            const auto heap = allocationCounts();
            if (heap.total() > 0 && run.blocksWithHeapCalls++ == 0)
            {
                run.heapCalls = heap;
                run.heapCallSites = allocationSites();
            }
            totalMs += ms;
            run.worstBlockMs = std::max (run.worstBlockMs, ms);
            bad.scan (buffer, hosted.mainChannels());
        }
        run.blocks = blocks;
        run.nonFinite = bad.nonFinite;
        run.meanBlockMs = blocks > 0 ? totalMs / static_cast<double> (blocks) : 0.0;
        done = true;
    });

    std::mt19937 random (99);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    while (! done)
    {
        for (auto* p : hosted.hostParameters())
            p->setValue (value (random));
        ++run.parameterSweeps;
        pumpMessages (1);
    }
    audio.join();
    pumpMessages (10);
    return run;
}
} // namespace kl24::stress
