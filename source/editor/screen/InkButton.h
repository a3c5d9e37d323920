#pragma once

#include "ui/PopupClick.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::screen
{
/** The popup-click rule of the whole editor, for the screen's widgets. */
using kl24::ui::isPopupClick;

/** Base of the screen's buttons: ink that strengthens on hover and press, a pointing-hand cursor. */
class InkButton : public juce::Button
{
public:
    /** Names the button and gives it that name as its accessible title. */
    explicit InkButton (const juce::String& name);

    /** Marks the current page or mode; owners set it directly and repaint. */
    bool active = false;

    /** Ink strength for the given hover and press state, following the button's enablement and active flag. */
    float stateAlpha (bool highlighted, bool down) const noexcept;

    /** The ink at stateAlpha. */
    juce::Colour stateColour (bool highlighted, bool down) const;

protected:
    /** Fills the triangle (cx - d, cy - h), (cx + d, cy), (cx - d, cy + h): it points right for d > 0. */
    static void fillPointer (juce::Graphics& g, float cx, float cy, float d, float halfHeight);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InkButton)
};
} // namespace kl24::screen
