#include "editor/screen/ScreenFont.h"

namespace kl24::screen
{
juce::Font utilityFont (float height)
{
    // Stand-in until the rack look-and-feel provides the embedded utility face.
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain));
}
} // namespace kl24::screen
