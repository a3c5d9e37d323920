// A window painted and closed at once: its shared-memory image goes while the X server may not yet
// have read the request that attaches it. An attach that comes too late fails with an X error, which
// ends a process under the default error handler (as this one) and aborts a GTK host.
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace kl24::test
{
namespace
{
    TEST (WindowImages, AWindowPaintedAndClosedAtOnceRaisesNoXError)
    {
        for (int i = 0; i < 60; ++i)
        {
            juce::Component window;
            window.setOpaque (true);
            window.setBounds (40, 40, 300 + i, 200);
            window.addToDesktop (0);
            window.setVisible (true);
            window.repaint();
            if (auto* peer = window.getPeer())
                peer->performAnyPendingRepaintsNow();
            window.removeFromDesktop();
        }
        // Anything the server still has to say arrives now, and an error would end the process here.
        juce::Component last;
        last.setBounds (40, 40, 100, 100);
        last.addToDesktop (0);
        pumpMessages (200);
        EXPECT_NE (last.getPeer(), nullptr);
    }
} // namespace
} // namespace kl24::test
