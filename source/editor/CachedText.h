#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstring>

namespace kl24
{
/** A text made from a few numbers, made again only when one of them changes: the display passes
    ask for their readouts thirty times a second, and the numbers seldom move. */
class CachedText
{
public:
    /** The text for these numbers; `make` is called only when they differ from the last call's. */
    template <typename Make>
    const juce::String& get (const std::array<double, 3>& numbers, Make&& make)
    {
        // Compared bit for bit: a NaN is made every time, and -0 is not +0.
        if (! valid || std::memcmp (numbers.data(), key.data(), sizeof (key)) != 0)
        {
            text = make();
            key = numbers;
            valid = true;
        }
        return text;
    }

private:
    std::array<double, 3> key {};
    juce::String text;
    bool valid = false;
};
} // namespace kl24
