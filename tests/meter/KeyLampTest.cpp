/*
 * Checks KeyLamp against a real processor whose sidechain bus is routed in some cases and not in
 * others. On each update the lamp takes the processor's published keyLevelDb, which then reads
 * -240 until the next block. A key above the threshold lights the lamp fully; below it the lamp
 * decays by exp(-dt / 0.06), and a stale processor shows no key. The test also checks that keyLine
 * prints dashes for keys at or below -90 and writes its numbers exactly as juce::String (value,
 * decimals) does.
 */
#include "MeterFixture.h"

#include "editor/FixedText.h"
#include "editor/sidechain/KeyLamp.h"
#include "editor/sidechain/SidechainPage.h"

#include <cmath>
#include <limits>

namespace
{
using namespace kl24::meter;
using namespace kl24::sidechain;
using Set = juce::AudioChannelSet;

class KeyLampTest : public kl24::meter::test::ProcessorFixture
{
protected:
    KeyLamp key { processor };

    void routeSidechain()
    {
        // Main and sidechain inputs, both stereo, and one stereo output. The assertion returns
        // only from this helper, so the caller carries on after a refusal.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::stereo());
        layout.inputBuses.add (Set::stereo());
        layout.outputBuses.add (Set::stereo());
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }

    /** A block with the main input at one level and the sidechain (when routed) at another. */
    void processKeyed (float mainAmplitude, float keyAmplitude)
    {
        // Channels 0 and 1 are the main input and the rest the sidechain. With no sidechain routed
        // only main channels exist, so keyAmplitude goes unused. The sine restarts at phase zero
        // in every block.
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), blockSize);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, (c < 2 ? mainAmplitude : keyAmplitude) * std::sin (0.08f * static_cast<float> (i)));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
};

TEST_F (KeyLampTest, ExternalSourceWithoutASidechainStaysDarkAndReadsDashes)
{
    // External source with no sidechain bus: the detector has no key, so each pass reads the -240
    // floor and the lamp stays dark.
    setParameter ("sidechainSource", 1.0f);
    setParameter ("threshold", -40.0f);
    prepare();
    for (int i = 0; i < 4; ++i)
    {
        processKeyed (1.0f, 0.0f);
        key.update (1.0 / 30.0);
        EXPECT_EQ (key.level(), -240.0f);
        EXPECT_EQ (key.lamp(), 0.0f);
    }
    EXPECT_FALSE (processor.sidechainActive.load());
    EXPECT_EQ (keyLine (key.level(), 3.0f), "KEY -- dBFS   GR 3.0 dB");
}

TEST_F (KeyLampTest, LightsAboveTheThresholdAndFadesWithSixtyMillisecondDecay)
{
    struct Case
    {
        const char* what;
        bool external;
        bool routed;
    };
    const Case cases[] = { { "internal", false, false }, { "internal with a routed sidechain", false, true },
                           { "external, routed", true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new lamp for each case, but the processor is shared: routeSidechain is never undone,
        // so the unrouted case has to come first.
        KeyLamp lamp { processor };
        if (c.routed)
            routeSidechain();
        setParameter ("sidechainSource", c.external ? 1.0f : 0.0f);
        setParameter ("threshold", -20.0f);
        prepare();

        // The detector's key: the main input on the internal source, the sidechain on the external one.
        processKeyed (c.external ? 0.0f : 0.5f, c.external ? 0.5f : 0.0f);
        const float published = processor.keyLevelDb.load();
        ASSERT_GT (published, -20.0f);
        lamp.update (1.0 / 30.0);
        // The lamp shows the published level exactly and takes it, which is why keyLevelDb reads
        // -240 straight afterwards.
        EXPECT_EQ (lamp.level(), published);
        EXPECT_EQ (lamp.lamp(), 1.0f);
        EXPECT_EQ (processor.keyLevelDb.load(), -240.0f); // taken

        // Below the threshold the lamp decays by exp(-dt / 60 ms) per pass; the key is shown as it is.
        processKeyed (c.external ? 0.5f : 0.01f, c.external ? 0.01f : 0.5f);
        const float quiet = processor.keyLevelDb.load();
        ASSERT_LT (quiet, -20.0f);
        lamp.update (0.025);
        EXPECT_EQ (lamp.level(), quiet);
        // The lamp decays by exp(-0.025 / 0.06) ≈ 0.659. A further 0.1 s multiplies that by
        // exp(-0.1 / 0.06), giving exp(-0.125 / 0.06) ≈ 0.125 in total.
        EXPECT_NEAR (lamp.lamp(), std::exp (-0.025 / 0.06), 1e-6);
        lamp.update (0.1);
        EXPECT_NEAR (lamp.lamp(), std::exp (-0.125 / 0.06), 1e-6);

        // A stale meter reads no key.
        processKeyed (0.5f, 0.5f);
        makeStale();
        // A loud block followed by a stale update with dt 0 reads no key and leaves the lamp where
        // it was.
        lamp.update (0.0);
        EXPECT_EQ (lamp.level(), -240.0f);
        EXPECT_NEAR (lamp.lamp(), std::exp (-0.125 / 0.06), 1e-6);

        // sidechainActive follows the routing alone, whichever source is chosen.
        EXPECT_EQ (processor.sidechainActive.load(), c.routed);
        processor.releaseResources();
    }
}

TEST (KeyLine, ShowsTheKeyAboveMinus90)
{
    struct Case
    {
        float key, gr;
        const char* text;
    };
    // A key above -90 is printed with one decimal, -90 itself reads as dashes, and GR rounds 12.06
    // to 12.1.
    const Case cases[] = { { -12.34f, 0.0f, "KEY -12.3 dBFS   GR 0.0 dB" },
                           { -89.9f, 12.06f, "KEY -89.9 dBFS   GR 12.1 dB" },
                           { -90.0f, 1.0f, "KEY -- dBFS   GR 1.0 dB" },
                           { -240.0f, 0.0f, "KEY -- dBFS   GR 0.0 dB" },
                           { 3.0f, 40.0f, "KEY 3.0 dBFS   GR 40.0 dB" } };
    for (const auto& c : cases)
        EXPECT_EQ (keyLine (c.key, c.gr), c.text);
}

// The readouts are written without a stream; their numbers must read as JUCE's own fixed texts do,
// at exact halves (which round to even), just below them, and at the ends of the float range.
TEST (KeyLine, WritesItsNumbersAsJuceStringsDo)
{
    // Exact halves, values just below a half, signed zero, a denormal, both ends of the float
    // range, infinities and NaN.
    const float values[] = { 0.0f, -0.0f, -0.04f, 0.05f, 0.25f, 0.35f, -12.25f, 12.75f, 0.95f, -89.95f, 99.99f,
                             1.0e30f, -3.4e38f, 1.0e-40f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (const float value : values)
        for (const int decimals : { 1, 2, 3 })
            EXPECT_EQ (kl24::fixedText (value, decimals), juce::String (value, decimals)) << value << " " << decimals;

    for (const float key : values)
        for (const float gr : values)
        {
            // NaN > -90 is false, so a NaN key expects dashes, while +infinity passes the test and
            // is printed as juce::String prints it.
            const auto expected = "KEY " + (key > -90.0f ? juce::String (key, 1) : juce::String ("--")) + " dBFS   GR "
                                  + juce::String (gr, 1) + " dB";
            EXPECT_EQ (keyLine (key, gr), expected) << key << " " << gr;
        }
}
} // namespace
