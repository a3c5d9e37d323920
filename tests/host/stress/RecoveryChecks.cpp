// Nonsense input and long silences: the output stays finite and free of subnormals, and the
// compressor comes back to where it would have been.
#include "Signals.h"
#include "StressHost.h"

#include <cmath>
#include <limits>

namespace kl24::stress
{
namespace
{
// Shared by both tests: 256-sample blocks at 48 kHz, so one block lasts about 5.3 ms.
constexpr double rate = 48000.0;
constexpr int block = 256;

// Mean square over count samples starting at from, in dB of power, so it equals 20 log10 of the
// RMS; the 1e-30 floor turns digital silence into -300 dB instead of minus infinity. The caller
// keeps from + count within x, and count must not be zero.
double rmsDb (const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (sum / static_cast<double> (count) + 1e-30);
}

// Cycles through the eight values, shifted by one per channel so the channels differ at each
// sample: channel 0 starts with NaN, channel 1 with +inf.
void fillWithNonsense (juce::AudioBuffer<float>& buffer)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f,
                             -std::numeric_limits<float>::quiet_NaN(), 1e30f, 1e30f };
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, values[static_cast<size_t> (i + c) % std::size (values)]);
}

// Gets load() and the per-format parameterisation from HostCheck; it adds nothing of its own.
class Recovery : public HostCheck
{
};

TEST_P (Recovery, OneBlockOfNonsenseLeavesNoTraceAfterTenReleaseTimeConstants)
{
    constexpr double releaseMs = 50.0;
    constexpr double holdMs = 10.0; // the smooth-peak hold keeps a peak this long before releasing
    // Runs once with the internal key and once with the external key, so the sidechain input path
    // is exercised as well.
    for (const bool externalKey : { false, true })
    {
        SCOPED_TRACE (externalKey ? "external key" : "internal key");
        // Both instances get the same settings and the same noise; only hit receives the nonsense,
        // so any lasting difference in level comes from that one block.
        auto twin = load();
        auto hit = load();
        ASSERT_TRUE (twin != nullptr && hit != nullptr);
        for (auto* h : { twin.get(), hit.get() })
        {
            ASSERT_TRUE (h->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
            h->set ("Threshold", -30.0);
            h->set ("Ratio", 4.0);
            h->set ("Attack", 1.0);
            h->set ("Release", releaseMs);
            h->setSwitch ("Sidechain Source", externalKey);
            // Release before prepare, so both instances start from the same cleared state at this
            // test's rate and block size.
            h->release();
            h->prepare (rate, block);
        }

        const int channels = twin->bufferChannels();
        const int mains = twin->mainChannels();
        Noise noise (11, 0.5);
        const int badBlock = 100;
        // Worked number: (10 * 50 + 10 + 200) ms is 710 ms, or 34080 samples, which integer
        // division turns into 133 blocks, so 234 blocks in all.
        const int blocks = badBlock + 1 + static_cast<int> ((10 * releaseMs + holdMs + 200.0) * 0.001 * rate) / block;
        std::vector<float> twinOut, hitOut;
        BadSamples badAfter;
        BadSamples badDuring;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> clean (channels, block);
            // Fills every buffer channel, sidechain channels included, so the external key also
            // carries signal.
            noise.fill (clean, 0, channels);
            juce::AudioBuffer<float> other;
            other.makeCopyOf (clean);
            if (b == badBlock)
                fillWithNonsense (other);

            twin->process (clean);
            hit->process (other);
            (b == badBlock ? badDuring : badAfter).scan (other, mains);
            // Only channel 0 is kept for the level comparison.
            twinOut.insert (twinOut.end(), clean.getReadPointer (0), clean.getReadPointer (0) + block);
            hitOut.insert (hitOut.end(), other.getReadPointer (0), other.getReadPointer (0) + block);
        }
        EXPECT_EQ (badDuring.nonFinite, 0) << "in the block of nonsense: " << badDuring.describe();
        EXPECT_TRUE (badAfter.clean()) << "after the block of nonsense: " << badAfter.describe();

        // Measured over 100 ms, starting ten release time constants after the nonsense has left the
        // peak hold and the 32-sample delay.
        const auto settled = static_cast<size_t> ((badBlock + 1) * block + 32 + (holdMs + 10 * releaseMs) * 0.001 * rate);
        // Worked number: settled is 101 * 256 + 32 + 0.51 * 48000 = 50368 and window is 4800, so
        // the window ends at 55168, inside the 59904 samples recorded.
        const auto window = static_cast<size_t> (0.1 * rate);
        ASSERT_LE (settled + window, hitOut.size());
        // The two levels must agree within 0.1 dB. Uniform noise of peak 0.5 has an RMS of 0.5 /
        // sqrt(3), about -10.8 dB, so the check after this one requires the twin to sit below
        // about -13.8 dB.
        EXPECT_NEAR (rmsDb (hitOut, settled, window), rmsDb (twinOut, settled, window), 0.1)
            << "the level after the nonsense still differs from an instance that never saw it";
        // And the twin is really compressing, so the comparison means something.
        EXPECT_LT (rmsDb (twinOut, settled, window), 20.0 * std::log10 (0.5 / std::sqrt (3.0)) - 3.0);
    }
}

TEST_P (Recovery, TwentySecondsOfSilenceAfterLoudNoiseHoldNoSubnormal)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    hosted->applyHotSettings (false);
    hosted->release();
    hosted->prepare (rate, 512);
    const int channels = hosted->bufferChannels();
    Noise noise (5, 1.0);
    juce::AudioBuffer<float> buffer (channels, 512);
    // Two seconds of full-scale noise: 96000 / 512 truncates to 187 blocks.
    for (int b = 0; b < static_cast<int> (2.0 * rate) / 512; ++b)
    {
        noise.fill (buffer, 0, channels);
        hosted->process (buffer);
    }
    BadSamples bad;
    // Twenty seconds of silence, 1875 blocks; every output block is scanned for NaN, infinity and
    // subnormals.
    for (int b = 0; b < static_cast<int> (20.0 * rate) / 512; ++b)
    {
        buffer.clear();
        hosted->process (buffer);
        bad.scan (buffer, hosted->mainChannels());
    }
    EXPECT_TRUE (bad.clean()) << bad.describe();
}

KL24_FOR_EACH_FORMAT (Recovery);
} // namespace
} // namespace kl24::stress
