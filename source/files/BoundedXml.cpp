#include "files/BoundedXml.h"

namespace kl24
{
namespace
{
    // Our documents are two levels deep; the parser recurses once per level, so unbounded
    // nesting in hostile input would exhaust the stack.
    constexpr int maxNesting = 32;

    bool nestingWithinLimit (const char* text, size_t size)
    {
        int depth = 0;
        for (size_t i = 0; i + 1 < size; ++i)
        {
            if (text[i] == '<')
            {
                const char next = text[i + 1];
                if (next == '/')
                    --depth;
                else if (next != '?' && next != '!' && ++depth > maxNesting)
                    return false;
            }
            else if (text[i] == '/' && text[i + 1] == '>')
            {
                --depth;
            }
        }
        return true;
    }

    // The parser accepts a document cut off inside its first tag; a whole document ends with '>'.
    bool endsLikeADocument (const char* text, size_t size)
    {
        while (size > 0 && juce::CharacterFunctions::isWhitespace (text[size - 1]))
            --size;
        return size > 0 && text[size - 1] == '>';
    }

    bool hasDocumentType (const juce::String& text)
    {
        // Entity declarations can expand without bound; none of our documents has one.
        return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseBoundedXml (const void* data, size_t numBytes, size_t maxBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxBytes)
        return {};

    auto* text = static_cast<const char*> (data);
    if (numBytes >= 3 && static_cast<unsigned char> (text[0]) == 0xef && static_cast<unsigned char> (text[1]) == 0xbb
        && static_cast<unsigned char> (text[2]) == 0xbf)
    {
        text += 3;
        numBytes -= 3;
    }

    if (numBytes == 0 || std::memchr (text, 0, numBytes) != nullptr)
        return {};
    if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (numBytes)))
        return {};
    if (! nestingWithinLimit (text, numBytes) || ! endsLikeADocument (text, numBytes))
        return {};

    const auto document = juce::String::fromUTF8 (text, static_cast<int> (numBytes));
    if (hasDocumentType (document))
        return {};

    return juce::XmlDocument (document).getDocumentElement();
}
} // namespace kl24
