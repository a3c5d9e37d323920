#include "MeterFixture.h"

#include "editor/meter/PanelPeakMeters.h"
#include "editor/screen/ScreenFont.h"
#include "ui/StereoMeter.h"

#include <cmath>
#include <limits>

namespace
{
using namespace kl24::meter;

constexpr float frame = 1.0f / 30.0f;

double decibelsToGain (double db) { return std::pow (10.0, db / 20.0); }

class PeakMetersTest : public kl24::meter::test::ProcessorFixture
{
protected:
    PanelPeakMeters meters { processor, editor };

    void SetUp() override { prepare(); }

    /** Passes of the 30 Hz timer with no new audio. */
    void idle (int passes)
    {
        for (int i = 0; i < passes; ++i)
            meters.update (frame);
    }
};

TEST_F (PeakMetersTest, OneFullScaleSampleKeepsTheClipLampOnForOneAndAHalfSeconds)
{
    // One sample at 0 dBFS in an otherwise silent block. Ratio 1 keeps the output at the input level, so
    // both meters see it (the output 32 samples later, within the block).
    setParameter ("ratio", 1.0f);
    prepare();
    processBlock ([] (int i) { return i == 100 ? 1.0f : 0.0f; });

    meters.update (frame);
    for (const auto* meter : { &meters.input(), &meters.output() })
    {
        EXPECT_GT ((*meter)[0].clip, 0.0f);
        EXPECT_GT ((*meter)[1].clip, 0.0f);
    }
    meters.repaintChanged();

    idle (44); // 1.467 s after the pass that saw the sample
    EXPECT_GT (meters.input()[0].clip, 0.0f);
    EXPECT_GT (meters.output()[0].clip, 0.0f);
    EXPECT_FALSE (meters.repaintChanged().isEmpty()); // the bars have fallen meanwhile

    idle (2); // 1.533 s
    EXPECT_EQ (meters.input()[0].clip, 0.0f);
    EXPECT_EQ (meters.output()[1].clip, 0.0f);
    EXPECT_EQ (PanelPeakMeters::segmentState (meters.input()) & (1 << 10), 0);
}

TEST_F (PeakMetersTest, JustBelowFullScaleNeverClips)
{
    processBlock ([] (int i) { return i == 100 ? 0.999f : 0.0f; });
    meters.update (frame);
    EXPECT_EQ (meters.input()[0].clip, 0.0f);
    EXPECT_NEAR (meters.input()[0].level, 0.999f, 1e-6f);
    EXPECT_NEAR (meters.input()[0].hold, 0.999f, 1e-6f);
}

TEST_F (PeakMetersTest, EveryBlockIsCountedOnceAndChannelsStaySeparate)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    buffer.setSample (0, 10, -0.5f);
    buffer.setSample (1, 20, 0.25f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    meters.update (0.0f);
    EXPECT_NEAR (meters.input()[0].level, 0.5f, 1e-6f);
    EXPECT_NEAR (meters.input()[1].level, 0.25f, 1e-6f);

    // The second pass takes nothing new: the bars fall by 24 dB per second.
    meters.update (0.5f);
    EXPECT_NEAR (meters.input()[0].level, 0.5 * decibelsToGain (-12.0), 1e-6);
    EXPECT_NEAR (meters.input()[1].level, 0.25 * decibelsToGain (-12.0), 1e-6);
}

TEST (PeakHold, HoldsOneSecondThenFallsTwelveDecibelsPerSecond)
{
    tamsel::MeterChannel c;
    PanelPeakMeters::advance (c, 0.5f, frame);
    EXPECT_EQ (c.hold, 0.5f);
    EXPECT_EQ (c.holdTime, 1.0f);

    // A lower peak during the hold changes neither the hold nor its time.
    PanelPeakMeters::advance (c, 0.3f, frame);
    EXPECT_EQ (c.hold, 0.5f);
    EXPECT_NEAR (c.holdTime, 1.0f - frame, 1e-6f);

    int passes = 1; // since the peak
    for (; passes < 30; ++passes) // to one second
    {
        PanelPeakMeters::advance (c, 0.0f, frame);
        EXPECT_NEAR (c.hold, 0.5f, 1e-6f) << passes;
    }
    for (; passes < 45; ++passes) // to 1.5 s
        PanelPeakMeters::advance (c, 0.0f, frame);
    const double t = passes / 30.0;
    EXPECT_NEAR (c.hold, 0.5 * decibelsToGain (-12.0 * (t - 1.0)), 1e-5);
    EXPECT_NEAR (c.level, 0.5 * decibelsToGain (-24.0 * t), 1e-5);

    // A new peak at the hold's level restarts it.
    PanelPeakMeters::advance (c, c.hold, frame);
    EXPECT_EQ (c.holdTime, 1.0f);
}

TEST (PeakHold, OddInputsAndQuietEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        float peak;
        float dt;
        float level, hold, holdTime, clip;
    };
    const Case cases[] = {
        { "negative peak counts as silence", -2.0f, frame, 0.0f, 0.0f, 0.0f, 0.0f },
        { "NaN peak counts as silence", nan, frame, 0.0f, 0.0f, 0.0f, 0.0f },
        { "infinite peak counts as silence", inf, frame, 0.0f, 0.0f, 0.0f, 0.0f },
        { "below -60 dBFS shows nothing", 0.0009f, frame, 0.0f, 0.0f, 0.0f, 0.0f },
        { "a peak above full scale clips", 3.0f, frame, 3.0f, 3.0f, 1.0f, 1.5f },
        { "a peak with a NaN frame time", 0.5f, nan, 0.5f, 0.5f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        tamsel::MeterChannel channel;
        PanelPeakMeters::advance (channel, c.peak, c.dt);
        EXPECT_EQ (channel.level, c.level) << c.what;
        EXPECT_EQ (channel.hold, c.hold) << c.what;
        EXPECT_EQ (channel.holdTime, c.holdTime) << c.what;
        EXPECT_EQ (channel.clip, c.clip) << c.what;
    }

    // A long gap (60 s at most) empties a meter completely.
    tamsel::MeterChannel channel;
    PanelPeakMeters::advance (channel, 1.0f, frame);
    PanelPeakMeters::advance (channel, 0.0f, 1.0e6f);
    EXPECT_EQ (channel.level, 0.0f);
    EXPECT_EQ (channel.hold, 0.0f);
    EXPECT_EQ (channel.holdTime, 0.0f);
    EXPECT_EQ (channel.clip, 0.0f);
}

TEST_F (PeakMetersTest, RepaintsAMeterOnlyWhenItsSegmentsChange)
{
    EXPECT_EQ (meters.repaintChanged(), PanelPeakMeters::inputRepaintArea.getUnion (PanelPeakMeters::outputRepaintArea));
    EXPECT_TRUE (meters.repaintChanged().isEmpty());

    // Input and output differ after heavy compression; first a quiet tone lights the same segments on both.
    processSine (0.1f);
    meters.update (frame);
    EXPECT_EQ (meters.repaintChanged(), PanelPeakMeters::inputRepaintArea.getUnion (PanelPeakMeters::outputRepaintArea));

    // The same level again: nothing to repaint.
    processSine (0.1f);
    meters.update (frame);
    EXPECT_TRUE (meters.repaintChanged().isEmpty());

    // Lit count, hold segment and clip flag each change the packed state.
    tamsel::MeterChannel c;
    c.level = 0.1f;
    c.hold = 0.1f;
    const PanelPeakMeters::Channels base { c, c };
    auto louder = base;
    louder[1].level = 0.2f;
    auto held = base;
    held[0].hold = 0.5f;
    auto clipped = base;
    clipped[1].clip = 0.2f;
    for (const auto& other : { louder, held, clipped })
        EXPECT_NE (PanelPeakMeters::segmentState (other), PanelPeakMeters::segmentState (base));
    auto slightly = base;
    slightly[0].level = 0.105f; // within the same segment
    EXPECT_EQ (PanelPeakMeters::segmentState (slightly), PanelPeakMeters::segmentState (base));
}
} // namespace

namespace
{
/** The panel region with both meters, painted at a pixel scale over an opaque steel-grey. */
juce::Image paintMeters (float scale, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (220 * scale), juce::roundToInt (110 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-960.0f, -212.0f).scaled (scale));
    g.fillAll (juce::Colour (0xffb9bfc1));
    draw (g);
    return image;
}

TEST_F (PeakMetersTest, CachedDrawingMatchesTheMeterDrawnWhole)
{
    const auto font = kl24::screen::utilityFont (10.0f);
    struct Case
    {
        const char* what;
        float inLeft, inRight, outLeft, outRight;
    };
    const Case cases[] = { { "silent", 0.0f, 0.0f, 0.0f, 0.0f },
                           { "playing", 0.3f, 0.25f, 0.12f, 0.1f },
                           { "clipping", 1.2f, 0.6f, 0.9f, 1.0f } };
    for (const float scale : { 1.0f, 1.25f, 2.0f })
        for (const auto& c : cases)
        {
            processor.inputPeak[0].store (c.inLeft);
            processor.inputPeak[1].store (c.inRight);
            processor.outputPeak[0].store (c.outLeft);
            processor.outputPeak[1].store (c.outRight);
            meters.update (0.5f); // leaves the holds above the levels

            const auto cached = paintMeters (scale, [&] (juce::Graphics& g) { meters.paint (g, font); });
            const auto whole = paintMeters (scale, [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (1.2f).translated (943.24f, 228.6f));
                tamsel::drawStereoMeter (g, { 37.0f, 0.0f, 16.8f, 59.0f }, true, font, meters.input(), juce::Colour (0xff42b9ff));
                tamsel::drawStereoMeter (g, { 148.0f, 0.0f, 16.8f, 59.0f }, false, font, meters.output(), juce::Colour (0xff42b9ff));
            });

            int worst = 0, differing = 0;
            for (int y = 0; y < whole.getHeight(); ++y)
                for (int x = 0; x < whole.getWidth(); ++x)
                {
                    const auto a = cached.getPixelAt (x, y), b = whole.getPixelAt (x, y);
                    const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                              std::abs (a.getBlue() - b.getBlue()) });
                    worst = std::max (worst, d);
                    differing += d > 2 ? 1 : 0;
                }
            // Rounding of the intermediate image and antialiased edges only, never a misplaced part.
            EXPECT_LE (worst, 12) << c.what << " at " << scale;
            EXPECT_LT (differing, whole.getWidth() * whole.getHeight() / 200) << c.what << " at " << scale;
        }
}
} // namespace
