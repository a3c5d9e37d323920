// The tip window polls the pointer several times a second, so the editor keeps one only while the
// pointer moves over it.
#include "editor/HoverTooltips.h"

#include <gtest/gtest.h>

namespace kl24::test
{
namespace
{
    TEST (HoverTooltips, TheTipWindowLivesOnlyWhileThePointerIsOverTheHostOrItsChildren)
    {
        juce::Component host, child;
        host.setBounds (100, 100, 300, 200);
        child.setBounds (50, 50, 40, 40);
        host.addAndMakeVisible (child);
        HoverTooltips tips (host, 700);
        host.addToDesktop (0);
        host.setVisible (true);
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto pointerAt = [peer] (float x, float y)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };

        EXPECT_FALSE (tips.open()) << "no tip window before the pointer comes";
        pointerAt (60.0f, 60.0f); // over the child
        EXPECT_TRUE (tips.open());
        pointerAt (10.0f, 10.0f); // over the host itself
        tips.follow();
        EXPECT_TRUE (tips.open());

        pointerAt (-30.0f, -30.0f); // gone
        tips.follow();
        EXPECT_FALSE (tips.open());

        // Coming back to the very place it left from is what a framework's fake move looks like;
        // the next real move opens the window again.
        pointerAt (10.0f, 10.0f);
        pointerAt (10.0f, 10.0f);
        EXPECT_FALSE (tips.open());
        pointerAt (12.0f, 10.0f);
        EXPECT_TRUE (tips.open());
        host.removeFromDesktop();
    }
} // namespace
} // namespace kl24::test
