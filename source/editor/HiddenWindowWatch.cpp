/*
 * Works out the hidden state again whenever the component's peer or visibility changes. It calls
 * onChange only when that state actually flips.
 */
#include "editor/HiddenWindowWatch.h"

namespace kl24
{
HiddenWindowWatch::HiddenWindowWatch (juce::Component& c, std::function<void (bool)> change)
    : juce::ComponentMovementWatcher (&c), owner (c), onChange (std::move (change))
{
}

void HiddenWindowWatch::update()
{
    const bool now = owner.getPeer() != nullptr && ! owner.isShowing();
    if (now == isHidden)
        return;
    isHidden = now;
    if (onChange)
        onChange (now);
}
} // namespace kl24
