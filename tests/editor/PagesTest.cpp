// Pages of the screen: the stored page, arrows, icons, page marks, the screen lock and page follow.
#include "EditorFixture.h"

#include <set>

namespace kl24::test
{
namespace
{
    using Pages = EditorTest;

    // Each case opens a fresh editor on a stored page. Values from 0 to 3 open as they are, -5
    // opens page 0, and 4 or 9 open page 3. A timer pass must not move the page, and the processor
    // ends up holding the page that is shown.
    TEST_F (Pages, OpensOnTheStoredMainPage)
    {
        // Only pages 0 to 3 are ever stored; anything else opens the nearest main page.
        const std::pair<int, int> cases[] { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { -5, 0 }, { 4, 3 }, { 9, 3 } };
        for (const auto& [stored, shown] : cases)
        {
            // The old editor is destroyed before the page is stored, so the new editor reads the
            // value when it opens.
            editor.reset();
            processor.editorPage.store (stored);
            open();
            EXPECT_EQ (editor->currentPage(), shown) << "stored " << stored;
            timerPass (*editor);
            EXPECT_EQ (editor->currentPage(), shown) << "stored " << stored;
            EXPECT_EQ (processor.editorPage.load(), shown);
        }
    }

    TEST_F (Pages, ArrowsWrapOnMainPagesAndReturnFromTheOthers)
    {
        struct Case
        {
            int start;
            bool forward;
            int expected;
        };
        // From pages 4 to 6 either arrow returns to the last main page, here SIDECHAIN.
        const Case cases[] { { 0, true, 1 },  { 3, true, 0 },  { 0, false, 3 }, { 2, false, 1 },
                             { 4, true, 2 },  { 4, false, 2 }, { 5, true, 2 },  { 6, false, 2 } };
        // Each case first shows page 2, so page 2 is the last main page, which is why every start
        // from 4 to 6 expects 2. Main pages wrap: 3 forward gives 0, and 0 back gives 3.
        for (const auto& c : cases)
        {
            editor->setPage (2);
            editor->setPage (c.start);
            // Casts one branch so both arms of the conditional have the type juce::Component&.
            click (c.forward ? static_cast<juce::Component&> (editor->nextPage) : editor->previousPage);
            EXPECT_EQ (editor->currentPage(), c.expected) << "from " << c.start << (c.forward ? " forward" : " back");
        }
    }

    TEST_F (Pages, IconsToggleBackToTheLastMainPage)
    {
        editor->setPage (3);
        for (auto* icon : { &editor->presetsButton, &editor->aboutButton })
        {
            // The presets icon leads to page 4 and the about icon to page 5; a second click
            // returns to page 3, and page 3 stays stored throughout.
            const int target = icon == &editor->presetsButton ? 4 : 5;
            click (*icon);
            EXPECT_EQ (editor->currentPage(), target);
            EXPECT_TRUE (icon->active);
            EXPECT_EQ (processor.editorPage.load(), 3) << "pages 4 to 6 are never stored";
            click (*icon);
            EXPECT_EQ (editor->currentPage(), 3);
            EXPECT_FALSE (icon->active);
        }
        // From the presets page the about icon goes to about, and back to the main page.
        click (editor->presetsButton);
        click (editor->aboutButton);
        EXPECT_EQ (editor->currentPage(), 5);
        click (editor->aboutButton);
        EXPECT_EQ (editor->currentPage(), 3);
    }

    TEST_F (Pages, PageMarksShowTheirPageAndOnlyTheShownOneIsActive)
    {
        // Goes from 3 down to 0 so every click changes the page; the mark shown is then the only
        // active one.
        for (int j = 3; j >= 0; --j)
        {
            click (*editor->pageMarks[(size_t) j]);
            EXPECT_EQ (editor->currentPage(), j);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (editor->pageMarks[(size_t) k]->active, k == j);
        }
        // On a page that is not a main page, no mark is active.
        editor->setPage (5);
        for (auto& mark : editor->pageMarks)
            EXPECT_FALSE (mark->active);
    }

    TEST_F (Pages, ScreenWidgetsAreVisibleExactlyOnTheirPage)
    {
        // Each widget is paired with the one page it belongs to, and every page from 0 to 6 is
        // checked against all of them.
        const std::pair<juce::Component*, int> widgets[] {
            { &editor->safetyClip, 0 },         { &editor->vuReferenceChoice, 0 }, { &editor->stereoLink, 2 },
            { &editor->smoothPeak, 2 },         { &editor->sidechainListen, 2 },   { &editor->sidechainSlope, 2 },
            { &editor->driveComp, 3 },          { &editor->windowSizeChoice, 5 },  { editor->helpLinks[0].get(), 5 },
            { editor->helpLinks[1].get(), 5 },  { editor->helpLinks[2].get(), 5 },
        };
        for (int page = 0; page < 7; ++page)
        {
            editor->setPage (page);
            for (const auto& [widget, shownOn] : widgets)
                EXPECT_EQ (widget->isVisible(), page == shownOn) << widget->getName() << " on page " << page;
            EXPECT_TRUE (editor->screenLock.isVisible());
            // Children paint in index order, so the lock must have a higher index than every
            // widget to stay on top.
            const int lock = editor->getIndexOfChildComponent (&editor->screenLock);
            for (const auto& [widget, shownOn] : widgets)
                EXPECT_LT (editor->getIndexOfChildComponent (widget), lock) << "the lock stays on top of " << widget->getName();
        }
    }

    // With the lock on, a knob drag, a right-click and the sidechain switch change values and the
    // readout, but not the page. Arrows, marks and icons still navigate, and the lock is mirrored
    // in the processor's flag.
    TEST_F (Pages, LockKeepsThePageOnGesturesWhileNavigationStillWorks)
    {
        editor->setPage (0);
        click (editor->screenLock);
        ASSERT_TRUE (editor->isScreenLocked());
        EXPECT_TRUE (processor.editorPageLocked.load());

        drag (editor->knobs[0], -30.0f);             // threshold follows DYNAMICS when unlocked
        rightClick (editor->knobs[7]);               // drive: CHARACTER
        // Closes the value entry that the right-click opened and discards what it holds, so it
        // cannot catch the next click.
        editor->valueEntry.hideEditor (true);
        clickAt (editor->sidechainSwitch, { 29.0f, 50.0f }); // lower half: EXT, would follow SIDECHAIN
        EXPECT_EQ (editor->currentPage(), 0);
        EXPECT_EQ (editor->readoutText(), "SIDECHAIN   EXT");
        EXPECT_GE (valueOf ("sidechainSource"), 0.5f);

        click (editor->nextPage);
        EXPECT_EQ (editor->currentPage(), 1);
        click (*editor->pageMarks[3]);
        EXPECT_EQ (editor->currentPage(), 3);
        click (editor->aboutButton);
        EXPECT_EQ (editor->currentPage(), 5);

        // Unlocked, the same gesture brings its page up.
        click (editor->screenLock);
        EXPECT_FALSE (processor.editorPageLocked.load());
        // With the lock off, the same kind of drag on knob 10 brings up page 2.
        drag (editor->knobs[10], -30.0f);
        EXPECT_EQ (editor->currentPage(), 2);
    }

    // Builds saved state with page 2 locked in a second processor; after restoreState, a single
    // timer pass must apply both the page and the lock.
    TEST_F (Pages, TheTimerFollowsARestoredPageAndLock)
    {
        KL24Processor other;
        other.editorPage.store (2);
        other.editorPageLocked.store (true);
        juce::MemoryBlock state;
        other.getStateInformation (state);

        editor->setPage (1);
        ASSERT_TRUE (processor.restoreState (state.getData(), (int) state.getSize()));
        timerPass (*editor);
        EXPECT_EQ (editor->currentPage(), 2);
        EXPECT_TRUE (editor->isScreenLocked());

        // On the presets page a restored page waits until a main page is shown again.
        editor->setPage (4);
        // While page 4 shows, a stored page 1 is ignored. The arrow returns to page 2, the last
        // main page shown, and stores it, so the next timer pass keeps page 2.
        processor.editorPage.store (1);
        timerPass (*editor);
        EXPECT_EQ (editor->currentPage(), 4);
        click (editor->nextPage);
        EXPECT_EQ (editor->currentPage(), 2) << "the arrow returns to the last main page shown";
        timerPass (*editor);
        EXPECT_EQ (editor->currentPage(), 2) << "a main page shown by the editor is stored at once";
    }

    // Destroying the editor clears the processor's listen flag; a new editor takes its toggle
    // state from that flag.
    TEST_F (Pages, ClosingTheWindowEndsSidechainListening)
    {
        editor->setPage (2);
        click (editor->sidechainListen);
        EXPECT_TRUE (processor.sidechainListen.load());
        EXPECT_EQ (editor->readoutText(), "SIDECHAIN LISTEN   ON");
        editor.reset();
        EXPECT_FALSE (processor.sidechainListen.load());

        // A new window starts from the processor's flag.
        processor.sidechainListen.store (true);
        open();
        EXPECT_TRUE (editor->sidechainListen.getToggleState());
    }

    // The cache is created once; the handle stays the same pointer after the editor is closed and
    // reopened.
    TEST_F (Pages, TheBodyCacheOutlivesTheWindow)
    {
        ASSERT_NE (processor.knobBodyCache, nullptr);
        const auto handle = processor.knobBodyCache;
        editor.reset();
        open();
        EXPECT_EQ (processor.knobBodyCache, handle) << "the first editor fills the handle, later ones keep it";
    }
} // namespace
} // namespace kl24::test
