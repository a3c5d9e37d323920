#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kl24
{
/** The editor's tip window, kept only while the pointer moves over the editor: an open tip window
    polls the pointer's position several times a second, which would cost an idle editor more than
    its meters do. Message thread only. */
class HoverTooltips : private juce::MouseListener
{
public:
    /** Listens to the host and all its children; tips appear after the delay, as a child of the host. */
    HoverTooltips (juce::Component& host, int delayMilliseconds);
    ~HoverTooltips() override;

    /** Closes the tip window once the pointer has left the host; the host's timer calls it. */
    void follow();

    /** Closes the tip window now (the host's window is hidden). */
    void close() { window.reset(); }

    /** Whether the tip window exists. */
    bool open() const noexcept { return window != nullptr; }

private:
    void mouseMove (const juce::MouseEvent&) override;

    juce::Component& host;
    const int delay;
    std::unique_ptr<juce::TooltipWindow> window;
    juce::Point<float> lastMove;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
} // namespace kl24
