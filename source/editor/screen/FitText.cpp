#include "editor/screen/FitText.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
juce::String fitName (const juce::Font& font, const juce::String& head, const juce::String& name,
                      const juce::String& tail, float width)
{
    const auto whole = head + name + tail;
    if (textWidth (font, whole) <= width)
        return whole;

    // The longest start of the name that fits with the ellipsis; widths grow with the length, so halve.
    int fits = 0, tooLong = name.length();
    while (tooLong - fits > 1)
    {
        const int mid = (fits + tooLong) / 2;
        if (textWidth (font, head + name.substring (0, mid).trimEnd() + ellipsis + tail) <= width)
            fits = mid;
        else
            tooLong = mid;
    }
    return head + name.substring (0, fits).trimEnd() + ellipsis + tail;
}
} // namespace kl24::screen
