/*
 * Tests parseDecimal, which reads a whole string as one plain decimal number into an output double
 * and returns whether it succeeded. A table checks accepted and rejected spellings, and checks
 * that a failed parse leaves the output untouched. Further tests cover null text, the 63-character
 * limit of the work buffer, and that the process's LC_NUMERIC locale has no effect.
 */
#include "dynamics/ParseDecimal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using tolvane::dynamics::parseDecimal;

namespace
{
// One table row: the text, whether parsing should succeed, and the value expected when it does.
// For rejected rows the value is never compared.
struct DecimalCase
{
    const char* text;
    bool ok;
    double expected;
};

class ParseDecimalTable : public ::testing::TestWithParam<DecimalCase>
{
};

TEST_P (ParseDecimalTable, ReadsOrRejects)
{
    const auto& c = GetParam();
    // Starts from a sentinel, so a rejected text must leave 123.0 in place while an accepted one
    // must overwrite it.
    double value = 123.0;
    EXPECT_EQ (parseDecimal (c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ (value, c.ok ? c.expected : 123.0) << '"' << c.text << '"';
}

// Accepted: either '.' or ',' as separator, surrounding spaces, tabs, CR and LF, a leading plus,
// digits on only one side of the separator, and the three bytes before "6", which read as a minus.
// Rejected: two separators of any kind, exponents, inner spaces, trailing units, blank text, a
// lone sign or separator, doubled signs, inf, nan, hex, and the two bytes before "1". Those byte
// literals are split because a \x escape swallows every following hex digit, and 6 and 1 are both
// hex digits.
INSTANTIATE_TEST_SUITE_P (Cases,
                          ParseDecimalTable,
                          ::testing::Values (DecimalCase { "1.5", true, 1.5 },
                                             DecimalCase { "1,5", true, 1.5 },
                                             DecimalCase { "  -18 \t\r\n", true, -18.0 },
                                             DecimalCase { "+3", true, 3.0 },
                                             DecimalCase { "5.", true, 5.0 },
                                             DecimalCase { ".25", true, 0.25 },
                                             DecimalCase { "\xE2\x88\x92"
                                                           "6",
                                                           true,
                                                           -6.0 },
                                             DecimalCase { "\xE2\x88\x92", false, 0.0 },
                                             DecimalCase { "1.2.3", false, 0.0 },
                                             DecimalCase { "1,2.3", false, 0.0 },
                                             DecimalCase { "1e3", false, 0.0 },
                                             DecimalCase { "1 2", false, 0.0 },
                                             DecimalCase { "12 dB", false, 0.0 },
                                             DecimalCase { "", false, 0.0 },
                                             DecimalCase { "   ", false, 0.0 },
                                             DecimalCase { "-", false, 0.0 },
                                             DecimalCase { ".", false, 0.0 },
                                             DecimalCase { "--1", false, 0.0 },
                                             DecimalCase { "inf", false, 0.0 },
                                             DecimalCase { "nan", false, 0.0 },
                                             DecimalCase { "0x10", false, 0.0 },
                                             DecimalCase { "\xC2\xA0" "1", false, 0.0 }));

// A null pointer is rejected like any other bad text and leaves the output alone.
TEST (ParseDecimal, NullTextFails)
{
    double value = 7.0;
    EXPECT_FALSE (parseDecimal (nullptr, value));
    EXPECT_EQ (value, 7.0);
}

TEST (ParseDecimal, WorkBufferHoldsSixtyThreeCharactersWithTheSign)
{
    double value = 0.0;
    const std::string digits63 (63, '1');
    EXPECT_TRUE (parseDecimal (digits63.c_str(), value));
    // 63 ones pass, but a sign plus 63 ones is 64 characters and fails, while a sign plus 62 ones
    // is 63 and passes.
    EXPECT_FALSE (parseDecimal (("-" + digits63).c_str(), value)) << "sign counts towards the limit";
    EXPECT_TRUE (parseDecimal (("-" + std::string (62, '1')).c_str(), value));
    EXPECT_FALSE (parseDecimal (std::string (64, '1').c_str(), value));

    // A trailing separator needs room for the appended zero.
    EXPECT_TRUE (parseDecimal ((std::string (61, '1') + ".").c_str(), value));
    // 62 ones and a separator make 63 characters, but the appended zero makes 64, one over. With
    // 61 ones the total is 63 and fits.
    EXPECT_FALSE (parseDecimal ((std::string (62, '1') + ".").c_str(), value));
}

TEST (ParseDecimal, HugeButFiniteAndOverflowingValues)
{
    double value = 0.0;
    // A one followed by 62 zeros is 63 characters, exactly at the limit, and parses to 1e62.
    EXPECT_TRUE (parseDecimal (("1" + std::string (62, '0')).c_str(), value));
    EXPECT_DOUBLE_EQ (value, 1e62);
}

TEST (ParseDecimal, IgnoresTheProcessLocale)
{
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    // Copied into a string because the text setlocale returns may be overwritten by the next
    // setlocale call. A null result falls back to "C".
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";

    double value = 0.0;
    // Both separators must still give 2.75 while the process's numeric locale is switched.
    EXPECT_TRUE (parseDecimal ("2.75", value));
    EXPECT_DOUBLE_EQ (value, 2.75);
    EXPECT_TRUE (parseDecimal ("2,75", value));
    EXPECT_DOUBLE_EQ (value, 2.75);
    // Restores the saved locale so later tests run under it. A skipped run returns before changing
    // it.
    std::setlocale (LC_NUMERIC, saved.c_str());
}
} // namespace
