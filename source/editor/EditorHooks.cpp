/*
 * Supplies the utility font, falling back to the screen's own face.
 */
#include "editor/EditorHooks.h"

#include "editor/screen/ScreenFont.h"

namespace kl24
{
juce::Font EditorHooks::font (float height) const
{
    return utilityFont ? utilityFont (height) : screen::utilityFont (height);
}
} // namespace kl24
