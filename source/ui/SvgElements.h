#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kl24::panel
{
/** Parses UTF-8 SVG text; null when it is not XML with an "svg" root. */
std::unique_ptr<juce::XmlElement> parseSvg (const void* data, size_t size);

/** Calls `visit` for every "path" child element of `root`, in document order. */
void forEachPath (const juce::XmlElement& root, const std::function<void (const juce::XmlElement&)>& visit);
} // namespace kl24::panel
