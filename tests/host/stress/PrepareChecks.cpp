// Preparation as hosts repeat it: latency stays 32 and every prepare starts from silence.
#include "Signals.h"
#include "StressHost.h"

namespace kl24::stress
{
namespace
{
struct Prepare
{
    double rate;
    int block;
    bool releaseFirst;
};

// Same rate and size twice in a row are skipped by JUCE's VST3 hosting unless released first.
constexpr Prepare sequence[] = {
    { 48000.0, 512, false },  { 48000.0, 512, true },    { 96000.0, 512, false }, { 44100.0, 1024, false },
    { 44100.0, 1024, true },  { 22050.0, 64, false },    { 192000.0, 2048, true }, { 48000.0, 256, false },
};

class Preparation : public HostCheck
{
protected:
    static std::vector<float> firstBlock (const Hosted& hosted, int block)
    {
        juce::AudioBuffer<float> buffer (hosted.bufferChannels(), block);
        buffer.clear();
        Noise (99, 0.9).fill (buffer, 0, hosted.mainChannels());
        hosted.process (buffer);
        std::vector<float> out;
        for (int c = 0; c < hosted.mainChannels(); ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + block);
        return out;
    }
};

TEST_P (Preparation, LatencyStaysAndTheFirstBlockAfterEveryPrepareIsAFreshInstances)
{
    auto used = load();
    ASSERT_NE (used, nullptr);
    used->set ("Threshold", -30.0);
    used->set ("Drive", 40.0);
    used->set ("Air", 30.0);
    used->set ("Mix", 80.0);
    used->setSwitch ("Safety Clip", true);
    juce::AudioBuffer<float> buffer (used->bufferChannels(), 512);
    buffer.clear();
    used->process (buffer);
    pumpMessages (10);
    const auto state = used->state();

    Noise loud (5, 1.0);
    for (const auto& step : sequence)
    {
        SCOPED_TRACE (std::to_string (step.rate) + " Hz, " + std::to_string (step.block) + " samples"
                      + (step.releaseFirst ? ", released first" : ""));
        if (step.releaseFirst)
            used->release();
        used->prepare (step.rate, step.block);

        auto fresh = load (step.rate, step.block);
        ASSERT_NE (fresh, nullptr);
        fresh->restore (state);
        fresh->prepare (step.rate, step.block);

        const auto expected = firstBlock (*fresh, step.block);
        const auto actual = firstBlock (*used, step.block);
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ (actual[i], expected[i]) << "sample " << i;
        // JUCE's LV2 hosting reads the latency port after a block; the VST3 reports it on prepare.
        EXPECT_EQ (used->plugin().getLatencySamples(), 32);
        EXPECT_EQ (fresh->plugin().getLatencySamples(), 32);

        // Leave signal in every state of the engine for the next prepare to clear.
        juce::AudioBuffer<float> noise (used->bufferChannels(), step.block);
        for (int b = 0; b < 8; ++b)
        {
            loud.fill (noise, 0, noise.getNumChannels());
            used->process (noise);
        }
    }
}

KL24_FOR_EACH_FORMAT (Preparation);
} // namespace
} // namespace kl24::stress
