/*
 * Turns parameter values into the text shown for them and reads typed text back. Special cases are
 * chosen by comparing the spec's id string: the high-pass shows "Off" below 0.5, contour shows
 * "Neutral" or a "Tight"/"Smooth" prefix, and ratio and attack switch decimals by size. Parsing
 * undoes these forms: it accepts the words, strips a contour prefix and a trailing unit without
 * regard to case, then hands the rest to parseDecimal.
 */
#include "ValueText.h"

#include "dynamics/ParseDecimal.h"

#include <cmath>
#include <cstring>

namespace kl24
{
namespace
{
    bool is (const ParameterSpec& spec, const char* id) { return std::strcmp (spec.id, id) == 0; }

    // Fixed point with exactly `decimals` digits, rounded half away from zero.
    juce::String fixed (double value, int decimals)
    {
        const double scale = std::pow (10.0, decimals);
        const double rounded = std::round (std::abs (value) * scale) / scale;
        auto text = juce::String (rounded, decimals, false);
        // The sign is added only when the rounded magnitude is nonzero, so -0.004 at two decimals
        // gives "0.00", not "-0.00".
        if (value < 0.0 && rounded > 0.0)
            text = "-" + text;
        return text;
    }

    // Shortest form with up to six significant digits, no trailing zeros.
    juce::String general (double value)
    {
        return juce::String (value);
    }
} // namespace

juce::String formatValue (const ParameterSpec& spec, double value)
{
    if (is (spec, "sidechainHPF") && value < 0.5)
        return "Off";

    if (is (spec, "contour"))
    {
        const double magnitude = std::abs (value);
        if (magnitude < 0.05)
            return "Neutral";
        return juce::String (value < 0.0 ? "Tight " : "Smooth ") + general (magnitude) + " %";
    }

    if (is (spec, "ratio"))
        return fixed (value, value < 2.0 ? 2 : 1) + ":1";

    juce::String number;
    if (is (spec, "attack"))
        number = fixed (value, value < 1.0 ? 2 : 1);
    else if (is (spec, "release") || is (spec, "sidechainHPF"))
        number = general (value);
    else
        number = fixed (value, 1);

    return number + " " + spec.unit;
}

bool parseEnteredValue (const ParameterSpec& spec, juce::String text, double& value)
{
    text = text.trim();

    // Zero is the value these words stand for, matching what formatValue shows for values at or
    // near 0.
    if ((is (spec, "sidechainHPF") && text.equalsIgnoreCase ("off"))
        || (is (spec, "contour") && text.equalsIgnoreCase ("neutral")))
    {
        value = 0.0;
        return true;
    }

    bool negate = false;
    if (is (spec, "contour"))
    {
        if (text.startsWithIgnoreCase ("tight"))
        {
            // For example, "Tight 20 %" becomes "20 %" here, then "20" once the unit is stripped,
            // and -20 after negation.
            text = text.substring (5).trim();
            negate = true;
        }
        else if (text.startsWithIgnoreCase ("smooth"))
        {
            text = text.substring (6).trim();
        }
    }

    const juce::String unit (spec.unit);
    if (unit.isNotEmpty() && text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trimEnd();

    double parsed = 0.0;
    if (! tolvane::dynamics::parseDecimal (text.toRawUTF8(), parsed))
        return false;

    // Tight forces a negative result even when the number itself was typed with a minus.
    value = negate ? -std::abs (parsed) : parsed;
    return true;
}
} // namespace kl24
