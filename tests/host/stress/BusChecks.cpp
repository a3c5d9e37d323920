// Bus layouts: what is accepted processes, what is refused stays refused, and buffers may carry
// more channels than the buses.
#include "Signals.h"
#include "StressHost.h"

namespace kl24::stress
{
namespace
{
using Set = juce::AudioChannelSet;

// A mono or stereo main bus may be paired with no sidechain or with a mono or stereo one. A
// refused layout must leave the current one in place.
class Buses : public HostCheck
{
protected:
    // An impulse on every main channel comes out 32 samples later and nothing else does, whatever
    // the other channels of the buffer carry.
    static void expectImpulseThrough (const Hosted& hosted, int bufferChannels)
    {
        hosted.release();
        hosted.prepare (48000.0, 128);
        const int mains = hosted.mainChannels();
        juce::AudioBuffer<float> buffer (bufferChannels, 128);
        buffer.clear();
        // The noise fills only the channels beyond the mains, such as the sidechain and any extra
        // buffer channels, so it can reach the mains only if the plug-in leaks it.
        Noise (4, 0.5).fill (buffer, mains, bufferChannels - mains);
        for (int c = 0; c < mains; ++c)
            buffer.setSample (c, 0, 0.25f);
        hosted.process (buffer);
        for (int c = 0; c < mains; ++c)
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ (buffer.getSample (c, i), i == 32 ? 0.25f : 0.0f) << "channel " << c << ", sample " << i;
        BadSamples bad;
        // Every channel of the buffer is scanned, including those past the mains.
        bad.scan (buffer, bufferChannels);
        EXPECT_TRUE (bad.clean()) << bad.describe();
        // Hosts change layouts only while the plug-in is not running.
        hosted.release();
    }
};

TEST_P (Buses, EveryAcceptedLayoutProcesses)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    int accepted = 0;
    for (const auto& main : { Set::mono(), Set::stereo() })
        for (const auto& sidechain : { Set::disabled(), Set::mono(), Set::stereo() })
        {
            SCOPED_TRACE (main.getDescription() + " with sidechain " + sidechain.getDescription());
            if (! hosted->setLayout (main, sidechain))
            {
                // An LV2 bundle declares its ports: stereo mains and an optional stereo sidechain.
                EXPECT_TRUE (isLv2() && (main != Set::stereo() || sidechain == Set::mono()));
                continue;
            }
            ++accepted;
            expectImpulseThrough (*hosted, hosted->bufferChannels());
        }
    // Six combinations are tried. LV2 accepts only stereo mains with no sidechain or with a stereo
    // one.
    EXPECT_EQ (accepted, isLv2() ? 2 : 6);
}

TEST_P (Buses, RefusedLayoutsStayRefused)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->setLayout (Set::stereo(), Set::stereo()));
    const auto before = hosted->plugin().getBusesLayout();

    // Starts from the accepted stereo layout and replaces the main input, the main output and the
    // sidechain input, which is input bus 1.
    auto layoutWith = [&] (Set in, Set out, Set sidechain)
    {
        auto layout = before;
        layout.getChannelSet (true, 0) = in;
        layout.getChannelSet (false, 0) = out;
        layout.getChannelSet (true, 1) = sidechain;
        return layout;
    };
    const std::pair<const char*, juce::AudioProcessor::BusesLayout> refused[] = {
        { "mono in, stereo out", layoutWith (Set::mono(), Set::stereo(), Set::disabled()) },
        { "stereo in, mono out", layoutWith (Set::stereo(), Set::mono(), Set::disabled()) },
        { "5.1 main", layoutWith (Set::create5point1(), Set::create5point1(), Set::disabled()) },
        { "three-channel sidechain", layoutWith (Set::stereo(), Set::stereo(), Set::createLCR()) },
        { "5.1 sidechain", layoutWith (Set::stereo(), Set::stereo(), Set::create5point1()) },
        { "no sidechain bus", [&]
          {
              auto layout = layoutWith (Set::stereo(), Set::stereo(), Set::disabled());
              // Removing the last input bus drops the sidechain bus altogether, which is different
              // from disabling it.
              layout.inputBuses.removeLast();
              return layout;
          }() },
    };
    for (const auto& [what, layout] : refused)
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (hosted->plugin().checkBusesLayoutSupported (layout));
        EXPECT_FALSE (hosted->plugin().setBusesLayout (layout));
        // After a refused layout, the layout must still compare equal to the one taken before any
        // attempt.
        EXPECT_TRUE (hosted->plugin().getBusesLayout() == before);
    }
    // After all the refusals the instance must still pass the impulse through.
    expectImpulseThrough (*hosted, hosted->bufferChannels());
}

TEST_P (Buses, ABufferWithMoreChannelsThanTheBusesProcesses)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->setLayout (Set::stereo(), Set::disabled()));
    // Six buffer channels against two main channels leaves four extra channels carrying noise.
    expectImpulseThrough (*hosted, 6);
    ASSERT_TRUE (hosted->setLayout (Set::stereo(), Set::stereo()));
    expectImpulseThrough (*hosted, 8);
    // Mono mains may be refused, as LV2 does, so this case is checked only when the layout is
    // accepted.
    if (hosted->setLayout (Set::mono(), Set::disabled()))
        expectImpulseThrough (*hosted, 2);
}

KL24_FOR_EACH_FORMAT (Buses);
} // namespace
} // namespace kl24::stress
