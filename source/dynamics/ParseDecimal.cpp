/*
 * Parses a plain decimal number without using the C locale. It trims ASCII whitespace, turns a
 * leading UTF-8 minus sign or an ASCII sign into at most one '-', then copies digits into a small
 * buffer, mapping the single allowed '.' or ',' to '.'. std::from_chars then reads the buffer in
 * fixed format. Any other character, a second separator, no digit, too long a text or a non-finite
 * result returns false and leaves value unchanged.
 */
#include "dynamics/ParseDecimal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tolvane::dynamics
{
namespace
{
    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
} // namespace

bool parseDecimal (const char* text, double& value)
{
    if (text == nullptr)
        return false;

    const char* begin = text;
    const char* end = text + std::strlen (text);
    while (begin < end && isSpace (*begin))
        ++begin;
    while (end > begin && isSpace (end[-1]))
        --end;

    // At most 63 characters, counting the sign and an appended '0'; a longer number is rejected
    // rather than cut short.
    constexpr size_t capacity = 63;
    char buffer[capacity + 1] {};
    size_t length = 0;

    // U+2212 MINUS SIGN in UTF-8.
    if (end - begin >= 3 && static_cast<unsigned char> (begin[0]) == 0xE2
        && static_cast<unsigned char> (begin[1]) == 0x88 && static_cast<unsigned char> (begin[2]) == 0x92)
    {
        buffer[length++] = '-';
        begin += 3;
    }
    else if (begin < end && (*begin == '-' || *begin == '+'))
    {
        if (*begin == '-')
            buffer[length++] = '-';
        ++begin;
    }

    bool seenSeparator = false;
    bool seenDigit = false;
    // Example: "−1,5" leaves "-1.5" in the buffer.
    for (const char* p = begin; p < end; ++p)
    {
        char c = *p;
        if (c >= '0' && c <= '9')
            seenDigit = true;
        else if (c == '.' || c == ',')
        {
            if (seenSeparator)
                return false;
            seenSeparator = true;
            c = '.';
        }
        else
            return false;

        if (length >= capacity)
            return false;
        buffer[length++] = c;
    }

    if (! seenDigit)
        return false;

    // seenDigit guarantees length is at least 1 here, so buffer[length - 1] stays in range; "+3."
    // becomes "3.0".
    if (buffer[length - 1] == '.')
    {
        if (length >= capacity)
            return false;
        buffer[length++] = '0';
    }

    // from_chars is locale-independent; it rejects a leading '+', which was consumed above.
    double parsed = 0.0;
    const auto [ptr, error] = std::from_chars (buffer, buffer + length, parsed, std::chars_format::fixed);
    // The whole buffer must be consumed, so a stray character inside the number cannot slip
    // through as a shorter valid prefix.
    if (error != std::errc() || ptr != buffer + length || ! std::isfinite (parsed))
        return false;

    value = parsed;
    return true;
}
} // namespace tolvane::dynamics
