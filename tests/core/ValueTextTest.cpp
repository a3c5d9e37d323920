/*
 * Checks kl24::formatValue and kl24::parseEnteredValue against tables of cases for each control,
 * looking up each control by id through the local spec helper. The format cases pin the display
 * rules: below which magnitude a value reads as Off or Neutral, where precision drops from two
 * decimals to one, and which units appear. The parse cases cover case-insensitive words, optional
 * units and spaces, a comma decimal, and rejected text, which must leave the output untouched. A
 * final test repeats a parse and a format under a comma-decimal C locale.
 */
#include "Parameters.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
// Searches kl24::controls first, then inputTrimSpec. Any other id, including "link", falls back to
// linkSpec, so a mistyped id silently tests the link spec.
const kl24::ParameterSpec& spec (const std::string& id)
{
    for (const auto& s : kl24::controls)
        if (id == s.id)
            return s;
    if (id == kl24::inputTrimSpec.id)
        return kl24::inputTrimSpec;
    return kl24::linkSpec;
}

// One formatting case: the control id, a value in the control's own units, and the exact string
// expected.
struct FormatCase
{
    const char* id;
    double value;
    const char* text;
};

class FormatValue : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (FormatValue, ShowsTheValueAsTheUserReadsIt)
{
    const auto& c = GetParam();
    // The id and value are appended to the failure message, so a failing table row can be
    // identified.
    EXPECT_EQ (kl24::formatValue (spec (c.id), c.value).toStdString(), c.text) << c.id << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    FormatValue,
    ::testing::Values (FormatCase { "sidechainHPF", 0.0, "Off" },
                       FormatCase { "sidechainHPF", 0.49, "Off" },
                       FormatCase { "sidechainHPF", 1.0, "1 Hz" },
                       FormatCase { "sidechainHPF", 120.0, "120 Hz" },
                       FormatCase { "contour", 0.0, "Neutral" },
                       FormatCase { "contour", 0.049, "Neutral" },
                       FormatCase { "contour", -0.049, "Neutral" },
                       FormatCase { "contour", -0.1, "Tight 0.1 %" },
                       FormatCase { "contour", -40.0, "Tight 40 %" },
                       FormatCase { "contour", 12.5, "Smooth 12.5 %" },
                       FormatCase { "contour", 100.0, "Smooth 100 %" },
                       FormatCase { "contour", static_cast<double> (12.3f), "Smooth 12.3 %" },
                       FormatCase { "ratio", 1.5, "1.50:1" },
                       FormatCase { "ratio", 1.995, "2.00:1" },
                       FormatCase { "ratio", 2.0, "2.0:1" },
                       FormatCase { "ratio", 4.0, "4.0:1" },
                       FormatCase { "ratio", 20.0, "20.0:1" },
                       FormatCase { "attack", 0.5, "0.50 ms" },
                       FormatCase { "attack", 0.99, "0.99 ms" },
                       FormatCase { "attack", 0.125, "0.13 ms" },
                       FormatCase { "attack", 1.0, "1.0 ms" },
                       FormatCase { "attack", 10.0, "10.0 ms" },
                       FormatCase { "release", 200.0, "200 ms" },
                       FormatCase { "release", 1500.0, "1500 ms" },
                       FormatCase { "threshold", -18.0, "-18.0 dB" },
                       FormatCase { "threshold", -0.25, "-0.3 dB" },
                       FormatCase { "threshold", 0.0, "0.0 dB" },
                       FormatCase { "makeup", 2.25, "2.3 dB" },
                       FormatCase { "drive", 50.0, "50.0 %" },
                       FormatCase { "mix", 100.0, "100.0 %" },
                       FormatCase { "inputTrim", -6.0, "-6.0 dB" },
                       FormatCase { "inputTrim", -3.5, "-3.5 dB" }));

TEST (FormatValue, ASignlessZeroNeverReadsAsNegative)
{
    // Snapped float parameters can hold a tiny negative residue at 0 dB.
    EXPECT_EQ (kl24::formatValue (spec ("output"), -1.0e-7).toStdString(), "0.0 dB");
    // -0.04 also rounds to zero at one decimal, so the minus sign is dropped for it too, not only
    // for tiny residues.
    EXPECT_EQ (kl24::formatValue (spec ("output"), -0.04).toStdString(), "0.0 dB");
}

// One parse case: ok is the expected return value, and value is checked only when ok is true.
struct ParseCase
{
    const char* id;
    const char* text;
    bool ok;
    double value;
};

class ParseEnteredValue : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (ParseEnteredValue, ReadsTypedText)
{
    const auto& c = GetParam();
    // The -999 sentinel reveals whether a failed parse wrote to the output.
    double value = -999.0;
    EXPECT_EQ (kl24::parseEnteredValue (spec (c.id), juce::String::fromUTF8 (c.text), value), c.ok)
        << c.id << " '" << c.text << "'";
    if (c.ok)
        EXPECT_DOUBLE_EQ (value, c.value) << c.id << " '" << c.text << "'";
    else
        EXPECT_EQ (value, -999.0) << "a failed read leaves the value alone";
}

// Rows to note: "tight 25" and "tight -30" both read negative, so Tight fixes the sign whatever is
// typed. "smooth" alone fails while "neutral" reads 0. A multiplier suffix, trailing words, two
// points, an exponent, seconds and empty text are all rejected. The escaped UTF-8 prefix before 6
// must read as -6.
INSTANTIATE_TEST_SUITE_P (Table,
                          ParseEnteredValue,
                          ::testing::Values (ParseCase { "sidechainHPF", "OFF", true, 0.0 },
                                             ParseCase { "sidechainHPF", " off ", true, 0.0 },
                                             ParseCase { "sidechainHPF", "100 Hz", true, 100.0 },
                                             ParseCase { "sidechainHPF", "1 k", false, 0.0 },
                                             ParseCase { "contour", "Smooth 25 %", true, 25.0 },
                                             ParseCase { "contour", "tight 25", true, -25.0 },
                                             ParseCase { "contour", "tight -30", true, -30.0 },
                                             ParseCase { "contour", "TIGHT30%", true, -30.0 },
                                             ParseCase { "contour", "-25", true, -25.0 },
                                             ParseCase { "contour", "neutral", true, 0.0 },
                                             ParseCase { "contour", "smooth", false, 0.0 },
                                             ParseCase { "ratio", "8:1", true, 8.0 },
                                             ParseCase { "ratio", "4", true, 4.0 },
                                             ParseCase { "threshold", "-18 dB", true, -18.0 },
                                             ParseCase { "threshold", "-18dB", true, -18.0 },
                                             ParseCase { "threshold", "-18 DB", true, -18.0 },
                                             ParseCase { "threshold", "\xE2\x88\x92"
                                                                      "6",
                                                         true,
                                                         -6.0 },
                                             ParseCase { "threshold", "12 dB extra", false, 0.0 },
                                             ParseCase { "threshold", "-80", true, -80.0 },
                                             ParseCase { "mix", "50%", true, 50.0 },
                                             ParseCase { "ratio", "1,5", true, 1.5 },
                                             ParseCase { "ratio", "1.2.3", false, 0.0 },
                                             ParseCase { "ratio", "1e3", false, 0.0 },
                                             ParseCase { "attack", "0.2 s", false, 0.0 },
                                             ParseCase { "attack", "", false, 0.0 },
                                             ParseCase { "link", "abc", false, 0.0 }));

TEST (ParseEnteredValue, CommaDecimalLocaleChangesNothing)
{
    // The name is copied into a std::string because the pointer setlocale returns can be
    // overwritten by the next setlocale call.
    const std::string saved = std::setlocale (LC_ALL, nullptr);
    // Under this locale, C functions that use the locale treat a comma as the decimal point, so
    // this checks that parsing and formatting do not depend on it. The test is skipped when the
    // locale is not installed.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";

    double value = 0.0;
    EXPECT_TRUE (kl24::parseEnteredValue (spec ("ratio"), "2.5:1", value));
    EXPECT_DOUBLE_EQ (value, 2.5);
    EXPECT_EQ (kl24::formatValue (spec ("threshold"), -12.5).toStdString(), "-12.5 dB");
    // EXPECT failures do not return early, so this restore runs whenever the locale was changed.
    std::setlocale (LC_ALL, saved.c_str());
}
} // namespace
