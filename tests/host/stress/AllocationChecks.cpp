// No heap activity on the audio thread: every block size, every rate, after parameter changes
// and state restores, and for blocks larger than the host said it would send.
#include "AllocationCounter.h"
#include "Signals.h"
#include "StressHost.h"

#include <random>

namespace kl24::stress
{
namespace
{
// Both the prepared maximum and the largest block size tested.
constexpr int largestBlock = 4096;

// Counts heap calls of one processBlock call on this thread.
struct CountedBlocks
{
    // Number of process calls that made at least one heap call.
    std::uint64_t blocksWithHeapCalls = 0;
    // Stays -1 until the first offending block is recorded.
    int firstSize = -1;
    AllocationCounts firstCounts;
    std::string firstSites;

    // Only calls made inside the scope on this thread are counted, so buffer setup and parameter
    // changes outside it never count. Only the first offending block's details are kept.
    template <typename Sample>
    void process (const Hosted& hosted, juce::AudioBuffer<Sample>& buffer)
    {
        // Resets before each block so the counts belong to this call alone.
        resetAllocationCounts();
        {
            CountingScope scope;
            hosted.process (buffer);
        }
        const auto counts = allocationCounts();
        if (counts.total() == 0)
            return;
        // The post-increment makes this true only for the first offending block.
        if (blocksWithHeapCalls++ == 0)
        {
            firstSize = buffer.getNumSamples();
            firstCounts = counts;
            // Holds up to 16 resolved callers, captured before the next reset erases them.
            firstSites = allocationSites();
        }
    }

    std::string describe() const
    {
        return std::to_string (blocksWithHeapCalls) + " blocks made heap calls; the first, of " + std::to_string (firstSize)
               + " samples: " + firstCounts.describe() + firstSites;
    }
};

// Every block size from 1 to 4096 once, with parameter changes every 64 blocks and a state
// restore every 512.
template <typename Sample>
void expectNoHeapCallAtAnySize (Format format, double rate, bool doublePrecision)
{
    PluginLoader loader (format);
    // Loaded with largestBlock as its maximum, so every size up to 4096 is within what the host
    // announced.
    auto hosted = loadPlugin (loader, rate, largestBlock);
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->plugin();
    // Set here, ahead of hosted->prepare below, so the instance is prepared at that precision.
    if (doublePrecision)
        plugin.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    ASSERT_TRUE (hosted->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));

    // A second sound to restore now and then: everything on, external key.
    hosted->applyHotSettings (true);
    // Captured with everything on, then the settings are turned back off, so each restore switches
    // to a clearly different sound.
    const auto hotState = hosted->state();
    hosted->applyHotSettings (false);

    hosted->prepare (rate, largestBlock);
    const auto parameters = hosted->pluginParameters();
    // Seeding with the rate gives each rate its own sequence, repeatable from run to run.
    std::mt19937 random (static_cast<std::uint32_t> (rate));
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    // Picks an index into parameters; assumes the plug-in has at least one.
    std::uniform_int_distribution<size_t> pick (0, parameters.size() - 1);
    // Excluded from random changes so that processing is never bypassed.
    const auto bypass = hosted->find ("Bypass");

    Noise noise (42, 0.5);
    CountedBlocks counted;
    juce::AudioBuffer<Sample> buffer (hosted->bufferChannels(), largestBlock);
    for (int size = 1; size <= largestBlock; ++size)
    {
        // At sizes 64, 128, … 4096, three randomly picked parameters get new values: 64 rounds in
        // all.
        if (size % 64 == 0)
            for (int i = 0; i < 3; ++i)
                if (auto* p = parameters[pick (random)]; p != bypass)
                    p->setValue (value (random));
        // Restores at sizes 256, 768, … 3840: eight restores.
        if (size % 512 == 256)
            hosted->restore (hotState);

        // The buffer was allocated at 4096 and the last argument avoids reallocating, so each
        // resize reuses that memory. It runs outside the counting scope anyway.
        buffer.setSize (buffer.getNumChannels(), size, false, false, true);
        // Fills every channel, sidechain included, so the external key gets signal too.
        noise.fill (buffer, 0, buffer.getNumChannels());
        counted.process (*hosted, buffer);
    }
    EXPECT_EQ (counted.blocksWithHeapCalls, 0u) << counted.describe();
}

using RateCase = std::tuple<Format, int>;

class AudioThreadHeap : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (AudioThreadHeap, NoHeapCallAtAnyBlockSize)
{
    expectNoHeapCallAtAnySize<float> (std::get<0> (GetParam()), std::get<1> (GetParam()), false);
}

// Two formats times five rates give ten cases, named like VST3_44100.
INSTANTIATE_TEST_SUITE_P (Rates,
                          AudioThreadHeap,
                          ::testing::Combine (::testing::Values (Format::vst3, Format::lv2),
                                              ::testing::Values (22050, 44100, 48000, 96000, 192000)),
                          [] (const ::testing::TestParamInfo<RateCase>& rateCase)
                          {
                              return formatName (std::get<0> (rateCase.param)) + "_" + std::to_string (std::get<1> (rateCase.param));
                          });

class AudioThreadHeapDouble : public HostCheck
{
};

TEST_P (AudioThreadHeapDouble, NoHeapCallAtAnyBlockSizeInDoublePrecision)
{
    if (isLv2())
        GTEST_SKIP() << "LV2 carries single precision only";
    // GetParam() supplies the format; the rate is fixed at 48 kHz.
    expectNoHeapCallAtAnySize<double> (GetParam(), 48000.0, true);
}

KL24_FOR_EACH_FORMAT (AudioThreadHeapDouble);

// Some hosts send a block larger than the size they prepared with.
class OversizedBlocks : public HostCheck
{
};

TEST_P (OversizedBlocks, ProcessWithoutHeapCallsAndMatchTheSameAudioInPreparedBlocks)
{
    constexpr int prepared = 512;
    auto hosted = load (48000.0, prepared);
    // A second instance that gets the same settings and the same noise, but in prepared-size
    // chunks, serves as the reference.
    auto twin = load (48000.0, prepared);
    ASSERT_TRUE (hosted != nullptr && twin != nullptr);
    for (auto* h : { hosted.get(), twin.get() })
    {
        // Both get identical settings and are released and re-prepared the same way, so their
        // outputs can be compared sample for sample.
        h->applyHotSettings (false);
        h->set ("Drive", 30.0);
        h->release();
        h->prepare (48000.0, prepared);
    }

    const int channels = hosted->bufferChannels();
    const int mains = hosted->mainChannels();
    // The same seed and level make both generators produce the same sequence.
    Noise noiseA (3, 0.5), noiseB (3, 0.5);
    CountedBlocks counted;
    // Sizes below, above, equal to and far above the prepared 512, ending with 7.
    for (const int size : { 64, 513, 1000, 4096, 8192, 512, 20000, 7 })
    {
        SCOPED_TRACE ("a block of " + std::to_string (size) + " samples after preparing for " + std::to_string (prepared));
        juce::AudioBuffer<float> big (channels, size);
        big.clear();
        // Only the main channels carry noise; the sidechain stays zero.
        noiseA.fill (big, 0, mains);
        counted.process (*hosted, big);

        juce::AudioBuffer<float> expected (channels, size);
        expected.clear();
        noiseB.fill (expected, 0, mains);
        // Splits the block into prepared-size chunks: 1000 becomes 512 + 488, and 20000 becomes 39
        // × 512 + 32.
        for (int start = 0; start < size; start += prepared)
        {
            const int n = std::min (prepared, size - start);
            // The chunk refers to expected's own memory, so twin processes that region in place.
            juce::AudioBuffer<float> chunk (expected.getArrayOfWritePointers(), channels, start, n);
            twin->process (chunk);
        }

        for (int c = 0; c < mains; ++c)
            for (int i = 0; i < size; ++i)
                ASSERT_EQ (big.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
    }
    EXPECT_EQ (counted.blocksWithHeapCalls, 0u) << counted.describe();
}

KL24_FOR_EACH_FORMAT (OversizedBlocks);
} // namespace
} // namespace kl24::stress
