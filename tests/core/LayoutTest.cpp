/*
 * Checks the processor's parameter layout against fixed expectations: count and host order, ids,
 * names, version hints and flags, each kind's range, step and default, the skew that puts every
 * centre at mid-travel, the text shown to and read from hosts, and the host's bypass. Each test
 * builds a fresh processor inside a JUCE GUI initialiser. The expected table is read by host
 * position, so adding or moving a parameter means editing it in the same order.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Which parameter class a row must cast to, and so which of its fields are checked.
enum class Kind
{
    floating,
    boolean,
    choice
};

// One parameter as hosts see it; minimum, maximum, interval and centre are only checked for
// floating rows.
struct Expected
{
    const char* id;
    Kind kind;
    const char* name;
    float minimum;
    float maximum;
    float interval;
    float defaultValue; // in the parameter's own units, or the choice index
    float centre;       // the value at mid-travel
    int versionHint;
};

// Host order, names, ranges, defaults and version hints as users' sessions know them.
const Expected expected[] = {
    { "threshold", Kind::floating, "Threshold", -60, 0, 0.1f, 0, -30, 1 },
    { "ratio", Kind::floating, "Ratio", 1, 20, 0.01f, 4, 4, 1 },
    { "attack", Kind::floating, "Attack", 0.1f, 100, 0.01f, 10, 10, 1 },
    { "release", Kind::floating, "Release", 10, 2000, 1, 100, 200, 1 },
    { "knee", Kind::floating, "Knee", 0, 24, 0.1f, 6, 12, 1 },
    { "makeup", Kind::floating, "Makeup", -12, 24, 0.1f, 0, 6, 1 },
    { "sidechainHPF", Kind::floating, "SC HPF", 0, 400, 1, 0, 100, 1 },
    { "bypass", Kind::boolean, "Bypass", 0, 1, 1, 0, 0, 1 },
    { "drive", Kind::floating, "Drive", 0, 100, 0.1f, 0, 50, 2 },
    { "contour", Kind::floating, "Contour", -100, 100, 0.1f, 0, 0, 2 },
    { "air", Kind::floating, "Air", 0, 100, 0.1f, 0, 50, 2 },
    { "sidechainGain", Kind::floating, "SC Gain", -24, 24, 0.1f, 0, 0, 3 },
    { "sidechainSource", Kind::choice, "Sidechain Source", 0, 1, 1, 0, 0, 3 },
    { "warmth", Kind::floating, "Warmth", 0, 100, 0.1f, 0, 50, 4 },
    { "output", Kind::floating, "Output", -24, 12, 0.1f, 0, 0, 4 },
    { "adaptiveRecovery", Kind::boolean, "Adaptive Recovery", 0, 1, 1, 0, 0, 4 },
    { "inputTrim", Kind::floating, "Input Trim", -24, 12, 0.1f, 0, -6, 5 },
    { "mix", Kind::floating, "Mix", 0, 100, 0.1f, 100, 50, 6 },
    { "link", Kind::floating, "Stereo Link", 0, 100, 1, 100, 50, 7 },
    { "safetyClip", Kind::boolean, "Safety Clip", 0, 1, 1, 0, 0, 7 },
    { "smoothPeak", Kind::boolean, "Smooth Peak", 0, 1, 1, 1, 0, 8 },
    { "driveComp", Kind::boolean, "Drive Comp", 0, 1, 1, 1, 0, 9 },
    { "sidechainSlope", Kind::choice, "SC HPF Slope", 0, 1, 1, 0, 0, 10 },
};

class Layout : public ::testing::Test
{
protected:
    // Declared before the processor so that JUCE is set up before it is built and torn down only
    // after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    KL24Processor processor;
};

TEST_F (Layout, TwentyThreeParametersInHostOrderWithTheirRangesAndHints)
{
    const auto& params = processor.getParameters();
    // The loop below reads expected[i], so a wrong count stops the test before it indexes past the
    // table.
    ASSERT_EQ (params.size(), 23);

    for (int i = 0; i < 23; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        // The parameter id is read through this interface, so every parameter must implement it.
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), e.id);
        EXPECT_EQ (params[i]->getName (100), e.name);
        EXPECT_EQ (params[i]->getVersionHint(), e.versionHint);
        EXPECT_TRUE (params[i]->isAutomatable());
        EXPECT_FALSE (params[i]->isMetaParameter());
        EXPECT_FALSE (params[i]->isOrientationInverted());
        // No unit label: units such as dB and % appear in the value text instead, as the text test
        // shows.
        EXPECT_EQ (params[i]->getLabel(), "");

        if (e.kind == Kind::floating)
        {
            auto* f = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
            ASSERT_NE (f, nullptr);
            const auto& range = f->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, e.minimum);
            EXPECT_FLOAT_EQ (range.end, e.maximum);
            EXPECT_FLOAT_EQ (range.interval, e.interval);
            EXPECT_FALSE (range.symmetricSkew);
            // The default is stored normalised, so it is converted to real units first; the centre
            // check allows 1e-4 of the span, e.g. 0.006 for threshold's 60 dB range.
            EXPECT_NEAR (f->convertFrom0to1 (params[i]->getDefaultValue()), e.defaultValue, 1.0e-4f);
            // The centre sits at half of the travel (linear parameters: the midpoint).
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), e.centre, (e.maximum - e.minimum) * 1.0e-4f);
        }
        else if (e.kind == Kind::boolean)
        {
            ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (params[i]), nullptr);
            // A boolean's normalised default is 0 or 1 and so equals the table's value directly.
            EXPECT_EQ (params[i]->getDefaultValue(), e.defaultValue);
        }
        else
        {
            auto* c = dynamic_cast<juce::AudioParameterChoice*> (params[i]);
            ASSERT_NE (c, nullptr);
            // Choice rows ignore the table's range and default: they must offer exactly two
            // entries and start on the first.
            EXPECT_EQ (c->choices.size(), 2);
            EXPECT_EQ (c->getIndex(), 0);
        }
    }
}

TEST_F (Layout, SkewFactorsPutTheCentreAtMidTravel)
{
    // With JUCE's skew the value at half travel is start + span·0.5^(1/skew): sidechainHPF gives 0
    // + 400·0.25 = 100 and ratio 1 + 19·0.158 ≈ 4, the centres in the table above.
    const std::pair<const char*, float> skews[] = { { "threshold", 1.0f },   { "ratio", 0.375521f },
                                                    { "attack", 0.299851f }, { "release", 0.295099f },
                                                    { "sidechainHPF", 0.5f }, { "output", 1.709512f },
                                                    { "mix", 1.0f },         { "inputTrim", 1.0f },
                                                    { "link", 1.0f } };
    for (const auto& [id, skew] : skews)
    {
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (id));
        ASSERT_NE (f, nullptr) << id;
        // A 2e-6 tolerance pins the skews to the listed digits, so any change to a range's shape
        // shows here.
        EXPECT_NEAR (f->getNormalisableRange().skew, skew, 2.0e-6f) << id;
    }
}

TEST_F (Layout, HostTextAndTypedEntryGoThroughTheValueText)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Each case pairs a real value with the exact text a host gets; link moves in steps of 1, so
    // 49.6 is shown as 50 %.
    const Case cases[] = { { "threshold", -18.0f, "-18.0 dB" }, { "ratio", 1.5f, "1.50:1" },
                           { "contour", -40.0f, "Tight 40 %" }, { "sidechainHPF", 0.0f, "Off" },
                           { "inputTrim", -6.0f, "-6.0 dB" },   { "link", 100.0f, "100 %" },
                           { "link", 49.6f, "50 %" },           { "output", 0.0f, "0.0 dB" } };
    for (const auto& c : cases)
    {
        auto* p = processor.parameters.getParameter (c.id);
        const auto normalised = p->convertTo0to1 (c.value);
        EXPECT_EQ (p->getText (normalised, 4).toStdString(), c.text) << c.id << " ignores the host's length limit";
        // Typing the text back must land on the same value, so the parser accepts what the
        // formatter writes, units and words such as Off or Tight included.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (c.text)), p->convertFrom0to1 (normalised), 1.0e-4f) << c.id;
    }

    // Unreadable text falls back to the parameter's default (and 0 or 100 for trim and link).
    const std::pair<const char*, float> fallbacks[] = {
        { "threshold", 0.0f }, { "ratio", 4.0f }, { "mix", 100.0f }, { "inputTrim", 0.0f }, { "link", 100.0f }
    };
    for (const auto& [id, value] : fallbacks)
    {
        auto* p = processor.parameters.getParameter (id);
        // Text with no number in it yields the listed value instead of an error.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValueForText ("twelve")), value) << id;
    }

    auto* source = processor.parameters.getParameter ("sidechainSource");
    // Choice parameters show entry names; normalised 1 is the second entry of each two-entry list.
    EXPECT_EQ (source->getText (1.0f, 32), "External");
    auto* slope = processor.parameters.getParameter ("sidechainSlope");
    EXPECT_EQ (slope->getText (0.0f, 32), "6 dB/oct");
    EXPECT_EQ (slope->getText (1.0f, 32), "12 dB/oct");
}

TEST_F (Layout, TheBypassParameterIsTheHostsBypass)
{
    // The host's bypass must be this very parameter object, so host bypass and the plug-in's own
    // switch are one state.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
}
} // namespace
