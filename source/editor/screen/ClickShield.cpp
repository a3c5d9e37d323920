#include "editor/screen/ClickShield.h"

namespace kl24::screen
{
ClickShield::ClickShield (const juce::String& name)
    : juce::Component (name)
{
    // It draws nothing and does nothing that assistive technology could offer.
    setAccessible (false);
}

int ClickShield::holdMilliseconds() noexcept
{
    return juce::MouseEvent::getDoubleClickTimeout() + 100;
}

void ClickShield::raise()
{
    setVisible (true);
    toFront (false);

    juce::Timer::callAfterDelay (holdMilliseconds(), [shield = juce::Component::SafePointer<ClickShield> (this)]
    {
        if (shield != nullptr)
            shield->setVisible (false);
    });
}
} // namespace kl24::screen
