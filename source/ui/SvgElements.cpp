/*
 * Parses SVG text into an XML tree, rejecting anything without an "svg" root, and walks the path
 * elements directly under that root.
 */
#include "ui/SvgElements.h"

namespace kl24::panel
{
std::unique_ptr<juce::XmlElement> parseSvg (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
    if (xml == nullptr || ! xml->hasTagNameIgnoringNamespace ("svg"))
        return {};
    return xml;
}

void forEachPath (const juce::XmlElement& root, const std::function<void (const juce::XmlElement&)>& visit)
{
    // Only direct children are visited; paths nested inside groups are skipped.
    for (const auto* child : root.getChildIterator())
        if (child->hasTagNameIgnoringNamespace ("path"))
            visit (*child);
}
} // namespace kl24::panel
