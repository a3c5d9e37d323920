/*
 * Builds the mark's outline from an SVG document and fills it in a single colour.
 */
#include "ui/Brand.h"

#include "ui/SvgElements.h"

namespace kl24::panel
{
void Brand::load (const void* data, size_t size)
{
    // Cleared first, so a failed parse or a repeated load leaves no earlier outline behind.
    path.clear();
    const auto xml = parseSvg (data, size);
    if (xml == nullptr)
        return;

    forEachPath (*xml, [this] (const juce::XmlElement& element)
                 {
                     // Paths marked fill="none" are skipped, since paint only fills.
                     if (element.getStringAttribute ("fill").trim().equalsIgnoreCase ("none"))
                         return;
                     path.addPath (juce::Drawable::parseSVGPath (element.getStringAttribute ("d")));
                 });
}

void Brand::paint (juce::Graphics& g, juce::Colour colour) const
{
    g.setColour (colour);
    g.fillPath (path);
}
} // namespace kl24::panel
