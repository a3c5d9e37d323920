/*
 * Builds the typeface once from the embedded Geist Medium data and makes legend fonts from it at
 * any height, with 0.05 kerning added.
 */
#include "ui/LegendFont.h"

#include "BinaryData.h"

namespace kl24::panel
{
juce::Typeface::Ptr legendTypeface()
{
    // A function-local static, so the typeface is made on the first call only.
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::GeistMedium_ttf, (size_t) BinaryData::GeistMedium_ttfSize);
    return typeface;
}

juce::Font legendFont (float height)
{
    return juce::Font (juce::FontOptions (legendTypeface()).withHeight (height).withKerningFactor (0.05f));
}
} // namespace kl24::panel
