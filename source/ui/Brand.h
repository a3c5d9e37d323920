#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::panel
{
/** The maker's mark, printed on the panel in one colour. Its SVG is drawn in panel coordinates. */
class Brand
{
public:
    /** Reads the mark's outline from the "d" attributes of the document's "path" elements. */
    void load (const void* data, size_t size);

    /** Prints the mark in the given colour. */
    void paint (juce::Graphics& g, juce::Colour colour) const;

    /** The mark's outline. */
    const juce::Path& outline() const { return path; }

private:
    juce::Path path;
};
} // namespace kl24::panel
