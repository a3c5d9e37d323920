#include "editor/screen/ScreenFont.h"

#include "BinaryData.h"

namespace kl24::screen
{
namespace
{
    // The same embedded face as the rack look-and-feel's utility font, created once per process.
    juce::Typeface::Ptr monoTypeface()
    {
        static const juce::Typeface::Ptr typeface =
            juce::Typeface::createSystemTypefaceFor (BinaryData::GeistMonoRegular_ttf, (size_t) BinaryData::GeistMonoRegular_ttfSize);
        return typeface;
    }
} // namespace

juce::Font utilityFont (float height)
{
    return juce::Font (juce::FontOptions (monoTypeface()).withHeight (height));
}
} // namespace kl24::screen
