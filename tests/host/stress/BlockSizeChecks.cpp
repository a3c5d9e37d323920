// Block sizes, sample rates and levels a host may use: never a bad output sample.
#include "AllocationCounter.h"
#include "Signals.h"
#include "StressHost.h"

#include <random>

namespace kl24::stress
{
namespace
{
// The rates run from half of 44.1 kHz up to 192 kHz.
constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
// Each rate is prepared once with this maximum, and every block size below stays at or under it.
constexpr int preparedMaximum = 4096;

// The list holds ten fixed edge sizes and then 240 random sizes drawn from 0 to 4096 inclusive,
// 250 in all. A given seed always yields the same list, so a failing size can be reproduced.
std::vector<int> blockSizes (std::uint32_t seed)
{
    std::vector<int> sizes { 0, 1, 2, 3, 7, 31, 33, 441, 511, preparedMaximum };
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> size (0, preparedMaximum);
    for (int i = 0; i < 240; ++i)
        sizes.push_back (size (random));
    return sizes;
}

class BlockSizes : public HostCheck
{
protected:
    // Runs every block size at every rate on noise of the given peak level, with or without a
    // signal on the sidechain bus, and reports bad output samples.
    template <typename Sample>
    void runEverySize (bool doublePrecision)
    {
        // A fresh instance is loaded for each sidechain case because its layout and hot settings
        // differ between the two.
        for (const bool sidechain : { false, true })
        {
            auto hosted = load();
            ASSERT_NE (hosted, nullptr);
            auto& plugin = hosted->plugin();
            if (doublePrecision)
            {
                // Double precision has to be chosen before prepare; a format without it fails the
                // test here rather than running in single precision.
                ASSERT_TRUE (plugin.supportsDoublePrecisionProcessing());
                plugin.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
            }
            ASSERT_TRUE (hosted->setLayout (juce::AudioChannelSet::stereo(),
                                            sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled()));
            hosted->applyHotSettings (sidechain);

            for (const double rate : sampleRates)
                for (const double levelDb : { 0.0, 12.0 })
                {
                    SCOPED_TRACE (std::string (sidechain ? "with" : "without") + " sidechain, " + std::to_string (rate)
                                  + " Hz, noise peaking at " + std::to_string (levelDb) + " dBFS");
                    hosted->release();
                    // Releasing and preparing again for each rate and level makes every pass start
                    // from a freshly prepared state.
                    hosted->prepare (rate, preparedMaximum);
                    const int channels = hosted->bufferChannels();
                    // The seed changes with the rate and the sidechain case, so each pass gets a
                    // different noise sequence that still repeats from run to run.
                    Noise noise (static_cast<std::uint64_t> (rate) + (sidechain ? 7u : 0u), gainOf (levelDb));
                    BadSamples bad;
                    juce::AudioBuffer<Sample> buffer (channels, preparedMaximum);
                    for (const int size : blockSizes (static_cast<std::uint32_t> (rate)))
                    {
                        // setSize with avoidReallocating reuses the storage allocated for 4096
                        // samples. Size 0 hands the plug-in an empty block.
                        buffer.setSize (channels, size, false, false, true);
                        buffer.clear();
                        noise.fill (buffer, 0, channels);
                        hosted->process (buffer);
                        bad.scan (buffer, hosted->mainChannels());
                    }
                    EXPECT_TRUE (bad.clean()) << bad.describe();
                }
        }
    }
};

TEST_P (BlockSizes, NoBadSampleAtAnySizeRateOrLevel) { runEverySize<float> (false); }

TEST_P (BlockSizes, NoBadSampleInDoublePrecision)
{
    // The LV2 route cannot carry doubles, so the double-precision check applies only to the other
    // formats.
    if (isLv2())
        GTEST_SKIP() << "LV2 carries single precision only";
    runEverySize<double> (true);
}

KL24_FOR_EACH_FORMAT (BlockSizes);
} // namespace
} // namespace kl24::stress
