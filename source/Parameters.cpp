/*
 * Builds the host parameter layout from the spec tables. Continuous controls get a skewed range
 * and text conversion through formatValue and parseEnteredValue. Bypass, the sidechain options and
 * the switches become bool or two-entry choice parameters. makeLayout places them all in a fixed
 * host order, each with its own ParameterID version hint. The input trim and stereo link use
 * linear ranges and their own text functions.
 */
#include "Parameters.h"

#include "ValueText.h"

#include <cmath>

namespace kl24
{
namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    juce::NormalisableRange<float> rangeFor (const ParameterSpec& spec)
    {
        // The final false turns off JUCE's symmetric skew, so the skew bends the whole travel from
        // minimum to maximum. The interval snaps values to its steps, for example 0.1 dB for
        // threshold.
        return { spec.minimum, spec.maximum, spec.interval, skewFor (spec), false };
    }

    void addFloat (Layout& layout, const ParameterSpec& spec, int versionHint)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID (spec.id, versionHint),
                                                                 spec.name,
                                                                 rangeFor (spec),
                                                                 spec.defaultValue,
                                                                 hostText (spec)));
    }

    void addBool (Layout& layout, const char* id, const char* name, bool defaultValue, int versionHint)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID (id, versionHint), name, defaultValue));
    }

    void addChoice (Layout& layout, const char* id, const char* name, juce::StringArray choices, int versionHint)
    {
        // The default is always index 0, so Internal and 6 dB/oct are the starting values, and
        // ParameterReader reads index 1 as on.
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID (id, versionHint), name, choices, 0));
    }

    // Fader and link have their own plain text rather than the knob formatting.
    void addInputTrim (Layout& layout)
    {
        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withLabel ({})
                                    .withStringFromValueFunction ([] (float value, int)
                                                                  { return formatValue (inputTrimSpec, static_cast<double> (value)); })
                                    .withValueFromStringFunction ([] (const juce::String& text)
                                                                  {
                                                                      double value = 0.0;
                                                                      // Text that does not parse gives 0 dB, which is also
                                                                      // the trim's default.
                                                                      return parseEnteredValue (inputTrimSpec, text, value)
                                                                                 ? static_cast<float> (value)
                                                                                 : 0.0f;
                                                                  });
        // A plain linear range from -24 to +12 dB in 0.1 dB steps, not the skewed range that
        // rangeFor builds.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID (inputTrimSpec.id, 5),
                                                                 inputTrimSpec.name,
                                                                 juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f),
                                                                 inputTrimSpec.defaultValue,
                                                                 attributes));
    }

    void addLink (Layout& layout)
    {
        // Link text shows whole percent, so 72.6 displays as 73 %. Text that does not parse gives
        // 100 %, the fully linked default.
        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withLabel ({})
                                    .withStringFromValueFunction ([] (float value, int)
                                                                  { return juce::String (juce::roundToInt (value)) + " %"; })
                                    .withValueFromStringFunction ([] (const juce::String& text)
                                                                  {
                                                                      double value = 0.0;
                                                                      return parseEnteredValue (linkSpec, text, value)
                                                                                 ? static_cast<float> (value)
                                                                                 : 100.0f;
                                                                  });
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID (linkSpec.id, 7),
                                                                 linkSpec.name,
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f),
                                                                 linkSpec.defaultValue,
                                                                 attributes));
    }
} // namespace

float skewFor (const ParameterSpec& spec)
{
    // -0.6931472 is ln 0.5. JUCE computes proportion = ((v - min) / (max - min))^skew, so this
    // skew puts the centre at 0.5. For SC HPF, centre 100 in 0–400 gives 0.25, skew = ln 0.5 / ln
    // 0.25 = 0.5, and 0.25^0.5 = 0.5. A centre at mid-range, as for threshold (-30 in -60..0),
    // gives skew 1, which is a linear knob.
    return -0.6931472f / std::log ((spec.centre - spec.minimum) / (spec.maximum - spec.minimum));
}

juce::AudioParameterFloatAttributes hostText (const ParameterSpec& spec)
{
    // The lambdas capture the spec by value, so they do not depend on the reference passed in.
    // Text that does not parse gives the spec's default.
    return juce::AudioParameterFloatAttributes()
        .withLabel ({})
        .withStringFromValueFunction ([spec] (float value, int) { return formatValue (spec, static_cast<double> (value)); })
        .withValueFromStringFunction ([spec] (const juce::String& text)
                                      {
                                          double value = 0.0;
                                          return parseEnteredValue (spec, text, value) ? static_cast<float> (value)
                                                                                       : spec.defaultValue;
                                      });
}

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    Layout layout;
    // One hint for each of controls 0 to 12, in table order. Together with the later calls, the
    // hints never decrease along the host order.
    constexpr int versionHints[] = { 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 4, 4 };

    // Only the first 13 controls go through this loop. Mix (index 13) is added after the input
    // trim, so host order differs from knob order.
    for (size_t index = 0; index < 13; ++index)
    {
        addFloat (layout, controls[index], versionHints[index]);

        // Bypass goes in after SC HPF (index 6), and the sidechain source goes in after SC Gain
        // (index 10). This fixes their host positions among the knobs.
        if (index == 6)
            addBool (layout, "bypass", "Bypass", false, 1);
        if (index == 10)
            addChoice (layout, "sidechainSource", "Sidechain Source", { "Internal", "External" }, 3);
    }

    // Eight parameters follow the loop, making 23 in all: 13 from the loop, two inserted within
    // it, and these eight.
    addBool (layout, "adaptiveRecovery", "Adaptive Recovery", false, 4);
    addInputTrim (layout);
    addFloat (layout, controls[13], 6);
    addLink (layout);
    addBool (layout, "safetyClip", "Safety Clip", false, 7);
    addBool (layout, "smoothPeak", "Smooth Peak", true, 8);
    addBool (layout, "driveComp", "Drive Comp", true, 9);
    addChoice (layout, "sidechainSlope", "SC HPF Slope", { "6 dB/oct", "12 dB/oct" }, 10);
    return layout;
}
} // namespace kl24
