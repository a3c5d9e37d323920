#include "editor/FixedText.h"

#include <array>
#include <charconv>

namespace kl24
{
char* writeFixed (char* out, char* end, double value, int decimals) noexcept
{
    // juce::String writes through a stream in the classic locale, fixed, at this precision: the
    // exact decimal of the double rounded to even, and inf, -inf, nan or -nan, as to_chars does.
    jassert (decimals > 0 && decimals < 10);
    const auto written = std::to_chars (out, end, value, std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? written.ptr : out;
}

juce::String fixedText (double value, int decimals)
{
    // 309 digits before the point at most, a sign, the point and the decimals.
    std::array<char, 330> text {};
    const char* const written = writeFixed (text.data(), text.data() + text.size(), value, decimals);
    return juce::String (text.data(), static_cast<size_t> (written - text.data()));
}
} // namespace kl24
