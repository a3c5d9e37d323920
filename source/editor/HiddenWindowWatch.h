#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24
{
/** Tells its owner when the window the component is on is hidden (a host that unmaps its own
    window instead of closing the editor, a minimised window) and when it shows again. A component
    on no window counts as not hidden: it is drawn on request only. Message thread only. */
class HiddenWindowWatch : private juce::ComponentMovementWatcher
{
public:
    /** Called with true when the window is hidden, with false when it shows again. */
    HiddenWindowWatch (juce::Component& owner, std::function<void (bool)> onChange);

    /** Whether the window the component is on is hidden now, as last told. */
    bool hidden() const noexcept { return isHidden; }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }
    void update();

    juce::Component& owner;
    std::function<void (bool)> onChange;
    bool isHidden = false;

    JUCE_DECLARE_NON_COPYABLE (HiddenWindowWatch)
};
} // namespace kl24
