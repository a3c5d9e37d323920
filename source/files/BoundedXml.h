#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kl24
{
/** Parses UTF-8 XML from untrusted bytes (host state, preset files).
    Refuses, without parsing, text larger than maxBytes, text holding NUL bytes or invalid UTF-8,
    a document type declaration, or elements nested deeper than a real document ever is;
    returns null for those, for a document cut short, and for anything the XML parser rejects. A leading byte-order mark is skipped. */
std::unique_ptr<juce::XmlElement> parseBoundedXml (const void* data, size_t numBytes, size_t maxBytes);
} // namespace kl24
