/*
 * Tests KL24Processor as a host drives it, plus the kl24::BlockLevels::measure helper. The
 * processor checks cover accepted bus layouts, fixed host answers, the 32-sample latency in float
 * and double, and block timing. They also cover meters that add up until a reader exchanges them
 * back to zero, which buffer channels the sidechain key comes from, the bypass crossfade and
 * reset. Each TEST_F gets a new Processor fixture, and with it a new processor. BlockLevels is
 * checked against a plain loop that skips non-finite samples, over many lengths.
 */
#include "BlockLevels.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

class Processor : public ::testing::Test
{
protected:
    // Declared before processor, so JUCE is set up before the processor is built and shut down
    // after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    KL24Processor processor;

    // Main input and output get the same set, and the sidechain is the second input bus;
    // disabled() means no key.
    juce::AudioProcessor::BusesLayout layout (Set main, Set sidechain)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (main);
        l.inputBuses.add (sidechain);
        l.outputBuses.add (main);
        return l;
    }
};

// Mono or stereo mains with a disabled, mono or stereo key are accepted. A mismatched output, an
// LCR key, 5.1 mains, disabled mains and a layout with only one input bus are rejected.
TEST_F (Processor, AcceptsOnlyMatchingMonoOrStereoMainsWithAnOptionalSidechain)
{
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout (Set::stereo(), Set::disabled())));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout (Set::mono(), Set::disabled())));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout (Set::mono(), Set::stereo())));

    // A copy of an accepted layout with only the output changed, so the rejection comes from the
    // mismatch alone.
    auto monoOut = layout (Set::stereo(), Set::disabled());
    monoOut.outputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (processor.isBusesLayoutSupported (monoOut));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout (Set::stereo(), Set::createLCR())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout (Set::create5point1(), Set::disabled())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout (Set::disabled(), Set::disabled())));

    juce::AudioProcessor::BusesLayout noSidechainBus;
    noSidechainBus.inputBuses.add (Set::stereo());
    noSidechainBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.isBusesLayoutSupported (noSidechainBus));
}

TEST_F (Processor, FixedAnswers)
{
    EXPECT_EQ (processor.getName(), "KL-24 Studio Compressor");
    EXPECT_EQ (processor.getLatencySamples(), 32);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.5);
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getBusCount (true), 2);
    // The key bus exists but starts disabled.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
}

// Impulses at samples 0 and 3 on different channels must come out at 32 and 35 with exactly the
// same values. This shows pure delay with no gain change and no mixing between the channels.
template <typename Sample>
void expectImpulseDelayedBy32 (KL24Processor& processor)
{
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<Sample> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, Sample (0.1));
    buffer.setSample (1, 3, Sample (-0.05));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), i == 32 ? Sample (0.1) : Sample (0)) << i;
        EXPECT_EQ (buffer.getSample (1, i), i == 35 ? Sample (-0.05) : Sample (0)) << i;
    }
    EXPECT_EQ (processor.getLatencySamples(), 32);
}

TEST_F (Processor, QuietSignalsComeOutUnchangedAfterExactly32SamplesInBothPrecisions)
{
    expectImpulseDelayedBy32<float> (processor);
    // A new instance runs the double-precision pass.
    KL24Processor second;
    expectImpulseDelayedBy32<double> (second);
}

TEST_F (Processor, AZeroSampleBlockStoresTheBlockEndValuesButNoLevels)
{
    processor.prepareToPlay (44100.0, 512);
    // Both values are seeded so the test can see the zero-length block overwrite them.
    processor.lastBlockMs.store (0);
    processor.blockMs.store (99);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);

    EXPECT_NE (processor.lastBlockMs.load(), 0u);
    EXPECT_EQ (processor.blockMs.load(), 0);
    EXPECT_EQ (processor.vuSampleCount.load(), 0);
    EXPECT_EQ (processor.vuSumSquares.load(), 0.0);
    EXPECT_EQ (processor.outputPeak[0].load(), 0.0f);
}

// blockMs is the block length in milliseconds, rounded up. 100 samples at 48 kHz are 2.08 ms, so
// 3; at 8 kHz they are 12.5 ms, so 13.
TEST_F (Processor, BlockDurationUsesThePreparedRateAnd48kBeforeAnyPrepare)
{
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // No prepareToPlay has run yet, so 48 kHz is the rate used.
    EXPECT_EQ (processor.blockMs.load(), 3) << "ceil (100 / 48 kHz) ms";

    processor.prepareToPlay (-1.0, 100);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.blockMs.load(), 3) << "a non-positive rate keeps 48 kHz";

    processor.prepareToPlay (8000.0, 100);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.blockMs.load(), 13);
}

// The peaks hold absolute values, so -0.125 reads as 0.125. vuSampleCount counts frames, not
// channel samples: 2 blocks of 256 make 512.
TEST_F (Processor, PeaksAndVuAccumulateUntilTaken)
{
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2; ++block)
    {
        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, 0.25f);
            buffer.setSample (1, i, -0.125f);
        }
        processor.processBlock (buffer, midi);
    }

    EXPECT_FLOAT_EQ (processor.inputPeak[0].exchange (0.0f), 0.25f);
    EXPECT_FLOAT_EQ (processor.inputPeak[1].exchange (0.0f), 0.125f);
    EXPECT_FLOAT_EQ (processor.outputPeak[0].exchange (0.0f), 0.25f);
    EXPECT_FLOAT_EQ (processor.outputPeak[1].exchange (0.0f), 0.125f);
    EXPECT_EQ (processor.vuSampleCount.exchange (0), 512);

    // The output of the second block is all signal; the first block starts with 32 delayed zeros.
    const double expected = ((256 - 32) + 256) * (0.25 * 0.25 + 0.125 * 0.125) / 2.0;
    EXPECT_NEAR (processor.vuSumSquares.exchange (0.0), expected, 1.0e-9);
}

// With one channel, the second peak slot gets a copy of the first.
TEST_F (Processor, MonoInstancesMirrorTheirPeaks)
{
    ASSERT_TRUE (processor.setBusesLayout (layout (Set::mono(), Set::disabled())));
    processor.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (1, 128);
    juce::MidiBuffer midi;
    for (int i = 0; i < 128; ++i)
        buffer.setSample (0, i, 0.5f);
    processor.processBlock (buffer, midi);

    EXPECT_FLOAT_EQ (processor.inputPeak[0].load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.inputPeak[1].load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.outputPeak[0].load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.outputPeak[1].load(), 0.5f);
}

// The key bus is enabled, but a 2-channel buffer has no key channels, so no key is used. A
// 4-channel buffer does have them.
TEST_F (Processor, AnEnabledSidechainThatTheBufferLacksIsNotUsed)
{
    ASSERT_TRUE (processor.setBusesLayout (layout (Set::stereo(), Set::stereo())));
    processor.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> mainsOnly (2, 64);
    mainsOnly.clear();
    processor.processBlock (mainsOnly, midi);
    EXPECT_FALSE (processor.sidechainActive.load());

    juce::AudioBuffer<float> withKey (4, 64);
    withKey.clear();
    processor.processBlock (withKey, midi);
    EXPECT_TRUE (processor.sidechainActive.load());
}

TEST_F (Processor, AnExternalKeyIsReadFromTheChannelsAfterTheMainBus)
{
    ASSERT_TRUE (processor.setBusesLayout (layout (Set::stereo(), Set::stereo())));
    // sidechainSource goes to the top of its range, the setting under which this test expects the
    // key to come from channels 2 and 3.
    processor.parameters.getParameter ("sidechainSource")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;

    // A 1 kHz tone at half scale in the mains or in the key channels (2 and 3), the other pair silent.
    const auto keyLevelWithToneIn = [&] (int firstChannel) {
        juce::AudioBuffer<float> buffer (4, 256);
        float level = -240.0f;
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            for (int c = firstChannel; c < firstChannel + 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (block * 256 + i) / 48000.0)));
            // Resetting before each block means the reading comes from that block only. Twenty
            // blocks give the level time to settle.
            processor.keyLevelDb.store (-240.0f);
            processor.processBlock (buffer, midi);
            level = processor.keyLevelDb.load();
        }
        return level;
    };
    EXPECT_GT (keyLevelWithToneIn (2), -20.0f) << "a half-scale key";
    EXPECT_LT (keyLevelWithToneIn (0), -100.0f) << "the mains are not the key";
}

// The layout is the default stereo one, so channels 2 to 5 are extra. They must come through bit
// for bit.
TEST_F (Processor, ChannelsBeyondTheMainBusAreLeftUntouched)
{
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<double> buffer (6, 64);
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, 0.01 * (c + 1) + i * 1.0e-4);
    const juce::AudioBuffer<double> before (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int c = 2; c < 6; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (c, i), before.getSample (c, i)) << c << ", " << i;
    // Channel 0 held 0.01 at its first sample, but the 32-sample delay puts zeros at the start of
    // the output.
    EXPECT_EQ (buffer.getSample (0, 0), 0.0) << "the main channels were processed";
}

// Makeup is set to +12 dB so that treated output would be clearly louder than the input.
TEST_F (Processor, HostBypassIsReportedAndCrossFadesToTheDelayedDrySignal)
{
    processor.prepareToPlay (48000.0, 480);
    processor.parameters.getParameter ("makeup")->setValueNotifyingHost (
        processor.parameters.getParameter ("makeup")->convertTo0to1 (12.0f));
    processor.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                buffer.setSample (c, i, 0.01f);
        processor.processBlockBypassed (buffer, midi);
        EXPECT_TRUE (processor.processingBypassed.load());
    }
    // After the 5 ms fade the output is the untreated input, 32 samples late.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 479), 0.01f);

    processor.processBlock (buffer, midi);
    // A normal processBlock clears the bypass flag again.
    EXPECT_FALSE (processor.processingBypassed.load());
}

// After a bypassed block, reset must clear the bypass flag, the VU sums, the peaks, and put the
// key level back at -240 dB.
TEST_F (Processor, ResetClearsMetersAndBypassState)
{
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    processor.reset();

    EXPECT_FALSE (processor.processingBypassed.load());
    EXPECT_EQ (processor.vuSampleCount.load(), 0);
    EXPECT_EQ (processor.vuSumSquares.load(), 0.0);
    EXPECT_EQ (processor.inputPeak[0].load(), 0.0f);
    EXPECT_EQ (processor.keyLevelDb.load(), -240.0f);
}

// NaN and both infinities are skipped. The peak 0.75 comes from -0.75, and the sum is 0.5² +
// 0.75².
TEST (BlockLevels, NonFiniteSamplesCountAsSilence)
{
    const float samples[] = { 0.5f,
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::infinity(),
                              -0.75f,
                              std::numeric_limits<float>::infinity() };
    const auto levels = kl24::BlockLevels::measure (samples, 5);
    EXPECT_DOUBLE_EQ (levels.peak, 0.75);
    EXPECT_DOUBLE_EQ (levels.sumSquares, 0.25 + 0.5625);
}

// Every length up to past a few vectors, and a host's block, in both precisions: the last samples of
// a block that does not fill the measuring lanes count as much as the others.
template <typename Sample>
void expectLevelsOfEveryLength()
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> value (-2.0, 2.0);
    for (const int length : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 511, 512, 513 })
        for (int loudest = 0; loudest < length; loudest += std::max (1, length / 7))
        {
            std::vector<Sample> samples (static_cast<size_t> (length));
            for (auto& s : samples)
                s = static_cast<Sample> (value (rng));
            // -3.5 lies outside the ±2 random range, so it is always the peak.
            samples[static_cast<size_t> (loudest)] = static_cast<Sample> (-3.5); // the peak, anywhere
            // The sample after the peak, wrapping to the start at the end, becomes a NaN that must
            // be skipped. Blocks of two or fewer samples are left without one.
            if (length > 2)
                samples[static_cast<size_t> ((loudest + 1) % length)] = std::numeric_limits<Sample>::quiet_NaN();

            double peak = 0.0;
            // The reference sum is kept in long double. The peak is compared exactly, since the
            // largest absolute value involves no rounding.
            long double sum = 0.0L;
            for (const auto s : samples)
                if (std::isfinite (s))
                {
                    peak = std::max (peak, std::abs (static_cast<double> (s)));
                    sum += static_cast<long double> (s) * static_cast<long double> (s);
                }
            const auto levels = kl24::BlockLevels::measure (samples.data(), length);
            EXPECT_EQ (levels.peak, peak) << length << " " << loudest;
            // The sum may differ only by a relative 1e-13, which allows for a different order of
            // additions.
            EXPECT_NEAR (levels.sumSquares, static_cast<double> (sum), 1e-13 * static_cast<double> (sum)) << length << " " << loudest;
        }
}

TEST (BlockLevels, EverySampleOfEveryLengthCounts)
{
    expectLevelsOfEveryLength<float>();
    expectLevelsOfEveryLength<double>();
}
} // namespace
