/*
 * Checks the gain-reduction meter against a real processor. compressHard drives the processor so
 * that it publishes a large gainReductionDb. makeStale then makes the meter read zero, as if the
 * host had stopped. Each update moves the shown value: it jumps straight to a higher reading and,
 * on a zero reading, falls by a factor of 0.76 per pass. Each update also records the raw value in
 * a ring buffer and marks the bar or the readout for repaint. The static litSegments is checked
 * both by itself and against the pixels of the painted page.
 */
#include "MeterFixture.h"

#include "editor/meter/GainReductionMeter.h"
#include "editor/meter/MeterPage.h"
#include "editor/meter/VuFace.h"

#include <cmath>

namespace
{
using namespace kl24::meter;
using kl24::screen::ScreenText;

class GainReductionTest : public kl24::meter::test::ProcessorFixture
{
protected:
    GainReductionMeter meter { processor, editor };

    /** Drives the compressor hard: -60 dB threshold, 20:1, a full-scale tone (about 57 dB of reduction). */
    void compressHard (int blocks)
    {
        // Values are in plain units; setParameter converts them to 0..1. The settings come before
        // prepare, and 30 blocks of 800 samples are half a second of tone at 48 kHz.
        setParameter ("threshold", -60.0f);
        setParameter ("ratio", 20.0f);
        prepare();
        for (int i = 0; i < blocks; ++i)
            processSine (1.0f);
    }
};

TEST_F (GainReductionTest, RisesAtOnceFallsByPointSevenSixPerPassAndRecordsTheRawValue)
{
    compressHard (30);
    const float gr = processor.gainReductionDb.load();
    ASSERT_GT (gr, 30.0f);

    meter.update();
    // Exact equality: a rising reading is shown at once, without smoothing.
    EXPECT_EQ (meter.shown(), gr);

    // The host stops: the reduction reads 0 and the shown value falls geometrically.
    makeStale();
    for (int pass = 1; pass <= 5; ++pass)
    {
        meter.update();
        // With gr = 57, the shown value is 43.32 after the first pass and 32.92 after the second.
        EXPECT_NEAR (meter.shown(), gr * std::pow (0.76, pass), 1e-4) << pass;
    }

    // History: raw values, oldest first, the newest last.
    EXPECT_EQ (meter.history (GainReductionMeter::historySize - 6), gr);
    for (size_t i = GainReductionMeter::historySize - 5; i < GainReductionMeter::historySize; ++i)
        EXPECT_EQ (meter.history (i), 0.0f) << i;
    for (size_t i = 0; i < GainReductionMeter::historySize - 6; ++i)
        EXPECT_EQ (meter.history (i), 0.0f) << i;
    EXPECT_EQ (meter.historyWriteIndex(), 6u);
}

TEST_F (GainReductionTest, HistoryWrapsAfter128Passes)
{
    compressHard (30);
    const float gr = processor.gainReductionDb.load();
    // 130 passes, all reading gr, fill every slot and wrap the write index once, leaving it at 2.
    for (int pass = 0; pass < 130; ++pass)
        meter.update();
    EXPECT_EQ (meter.historyWriteIndex(), 2u);
    for (size_t i = 0; i < GainReductionMeter::historySize; ++i)
        EXPECT_EQ (meter.history (i), gr) << i;
}

TEST_F (GainReductionTest, RepaintsTheBarAndReadoutOnlyWhenTheyChange)
{
    prepare();
    processSilence();
    meter.update();
    // First pass paints both.
    EXPECT_EQ (meter.repaintChanged(), reductionBarArea().getUnion (reductionReadoutArea()));
    // repaintChanged hands over the pending area and resets it, so a second call with no update in
    // between is empty.
    EXPECT_TRUE (meter.repaintChanged().isEmpty());
    EXPECT_EQ (meter.text(), "0.0");

    compressHard (30);
    meter.update();
    EXPECT_EQ (meter.repaintChanged(), reductionBarArea().getUnion (reductionReadoutArea()));

    // Above 30 dB the bar stays full while the readout still moves.
    makeStale();
    meter.update();
    ASSERT_GT (meter.shown(), 30.5f);
    EXPECT_EQ (meter.repaintChanged(), reductionReadoutArea());
}

TEST (ReductionBar, LightsOneSegmentPerRoundedDecibelUpToThirty)
{
    struct Case
    {
        float shown;
        int lit;
    };
    // Rounding is half-up: 0.49 lights 0, 0.5 lights 1 and 12.5 lights 13. Anything from 29.5
    // upward, even 1e30, is capped at 30.
    const Case cases[] = { { 0.0f, 0 }, { 0.49f, 0 }, { 0.5f, 1 }, { 6.2f, 6 }, { 12.5f, 13 },
                           { 29.49f, 29 }, { 29.5f, 30 }, { 31.0f, 30 }, { 57.0f, 30 }, { 1.0e30f, 30 } };

    const auto v = vuFace();
    const float span = v.span();
    // Rebuilds the bar's geometry: 30 segments share the span less 105.5 units, with a 1.5-unit
    // gap between them. Each segment is sampled at its centre, 5.5 units below a bar top 5 units
    // under the face.
    const float width = (span - 105.5f) / 30.0f;
    const float pitch = width + 1.5f;
    const float barTop = v.face.getBottom() + 5.0f;

    for (const auto& c : cases)
    {
        EXPECT_EQ (GainReductionMeter::litSegments (c.shown), c.lit) << c.shown;

        // Count the dark segments of the drawn bar on white.
        juce::Image image (juce::Image::RGB, 760, 200, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            // Lit segments must come out dark and unlit ones clearly bright on the white fill;
            // anything in between fails.
            paintMeterPage (g, ScreenText(), { restAngle, c.shown, {} });
        }
        int dark = 0;
        for (int i = 0; i < 30; ++i)
        {
            const auto centre = juce::Point<float> (v.scaleLeft + static_cast<float> (i) * pitch + width / 2.0f, barTop + 5.5f).toInt();
            if (image.getPixelAt (centre.x, centre.y).getBrightness() < 0.3f)
                ++dark;
            else
                EXPECT_GT (image.getPixelAt (centre.x, centre.y).getBrightness(), 0.7f) << i; // faint, not half-lit
        }
        EXPECT_EQ (dark, c.lit) << c.shown;
    }
}
} // namespace

namespace
{
TEST_F (GainReductionTest, ReadsZeroWithinASecondOfTheHostStopping)
{
    compressHard (30);
    meter.update();
    ASSERT_GT (meter.shown(), 30.0f);
    makeStale();
    // With gr = 57, thirty passes at 0.76 leave about 57 × 0.00027 ≈ 0.015, which reads "0.0" and
    // rounds to no segment.
    for (int pass = 0; pass < 30; ++pass)
        meter.update();
    EXPECT_EQ (meter.text(), "0.0");
    EXPECT_EQ (GainReductionMeter::litSegments (meter.shown()), 0);
}
} // namespace
