// The editor inside a host's X window, as the plug-in wrappers put it there: it rests while the
// host hides that window (hosts unmap their own window rather than closing the editor) and catches
// up before the first frame when shown again; and a click in it leaves the keyboard with the host,
// which gets it back once a typed entry ends.
#include "EditorFixture.h"
#include "HostWindow.h"
#include "render/BodyCache.h"

#include <X11/keysym.h>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace kl24::test
{
namespace
{
    /** What the plug-in wrappers put in the host's window: a component around the editor that
        comes to the front on a click and follows the editor's size. */
    class Wrapper : public juce::Component
    {
    public:
        Wrapper (KL24Editor& e, HostWindow::Id parent) : editor (e)
        {
            setBroughtToFrontOnMouseClick (true);
            setOpaque (true);
            addAndMakeVisible (editor);
            childBoundsChanged (&editor);
            addToDesktop (0, reinterpret_cast<void*> (parent));
            setVisible (true);
        }

        ~Wrapper() override { removeChildComponent (&editor); }

        void childBoundsChanged (juce::Component*) override { setSize (editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight()); }

        /** Where a point of a component lies in the window, in the window's pixels. */
        juce::Point<int> inWindow (juce::Component& component, juce::Point<int> point)
        {
            return (getLocalPoint (&component, point.toFloat()) * (float) getDesktopScaleFactor()).roundToInt();
        }

    private:
        KL24Editor& editor;
    };

    /** Dispatches messages one at a time until the condition holds or the time is up. */
    template <typename Condition>
    bool within (int milliseconds, Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return condition();
    }

    class InHostWindow : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            // Room for the editor at any size that fits the screen, so that no size changes the test.
            host = std::make_unique<HostWindow> (2400, 700);
            wrapper = std::make_unique<Wrapper> (*editor, host->inner());
            ASSERT_TRUE (within (2000, [this] { return editor->displayOnFrameClock(); })) << "the editor ticks on its window";
        }

        void TearDown() override
        {
            wrapper.reset();
            host.reset();
            EditorTest::TearDown();
        }

        juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

        /** The X window of the editor (the wrapper's). */
        HostWindow::Id editorWindow() const { return reinterpret_cast<HostWindow::Id> (wrapper->getWindowHandle()); }

        std::unique_ptr<HostWindow> host;
        std::unique_ptr<Wrapper> wrapper;
    };

    TEST_F (InHostWindow, RestsWhileTheHostHidesItsWindowAndCatchesUpWhenShown)
    {
        auto& bodies = **processor.knobBodyCache;
        const std::pair<const char*, HostWindow::Id> hidden[] { { "the window it is in", host->inner() },
                                                                { "the host's top-level window", host->top() } };
        for (const auto& [name, window] : hidden)
        {
            SCOPED_TRACE (name);
            EXPECT_FALSE (editor->restingHidden());
            EXPECT_FALSE (bodies.paused()) << "bodies are made while the editor shows";

            host->show (window, false);
            EXPECT_TRUE (within (2000, [this] { return editor->restingHidden(); })) << "the editor sees its window hidden";
            EXPECT_FALSE (editor->displayOnFrameClock()) << "no frame clock";
            EXPECT_FALSE (editor->displayResting()) << "and no resting timer";
            EXPECT_TRUE (bodies.paused()) << "no knob bodies made for a hidden editor";
            EXPECT_FALSE (editor->isShowing());

            // Nothing ticks while hidden: a page stored meanwhile is not followed.
            const int page = (editor->currentPage() + 2) % PageModel::mainPageCount;
            processor.editorPage.store (page);
            kl24::test::pumpMessages (300);
            EXPECT_NE (editor->currentPage(), page);

            // Shown again: a whole display pass before the window's first frame, so that it shows
            // the present.
            host->show (window, true);
            bool caughtUp = false;
            EXPECT_TRUE (within (2000, [&]
                                 {
                                     if (editor->restingHidden())
                                         return false;
                                     caughtUp = editor->currentPage() == page;
                                     return true;
                                 }));
            EXPECT_TRUE (caughtUp) << "the stored page shows from the first frame";
            EXPECT_TRUE (editor->displayOnFrameClock()) << "ticking again";
            EXPECT_FALSE (bodies.paused());
            EXPECT_TRUE (editor->isShowing());
        }
    }

    TEST_F (InHostWindow, AClickLeavesTheKeysWithTheHost)
    {
        struct Target
        {
            juce::Component* component;
            juce::Point<int> at;
        };
        const auto centre = [] (juce::Component& c) { return Target { &c, c.getLocalBounds().getCentre() }; };
        const Target targets[] { centre (editor->knobs[0]),        centre (editor->knobs[13]),      centre (editor->sidechainSwitch),
                                 centre (editor->adaptiveSwitch),  centre (editor->powerButton),    centre (*editor->inputTrim),
                                 centre (editor->nextPage),        centre (editor->undoButton),     centre (editor->abButton),
                                 centre (editor->screenLock),      centre (*editor->pageMarks[1]), centre (editor->safetyClip),
                                 centre (editor->valueReadout),    { editor.get(), { 20, 160 } } }; // the bare panel
        for (const auto& [component, at] : targets)
        {
            SCOPED_TRACE (component->getName().toStdString());
            editor->setPage (PageModel::meter);
            host->takeFocus();
            ASSERT_EQ (host->focus(), host->top());

            const auto inWindow = wrapper->inWindow (*component, at);
            host->click (editorWindow(), inWindow.x, inWindow.y);
            kl24::test::pumpMessages (100);
            EXPECT_EQ (host->focus(), host->top()) << "the X keyboard focus stays with the host";
            EXPECT_EQ (focused(), nullptr) << "nothing in the editor takes the keyboard";
            EXPECT_FALSE (host->asksForKeys (editorWindow())) << "the editor's window leaves the keys to the windows around it";

            host->pressKey (XK_space, editorWindow());
            EXPECT_EQ (host->keyPressesReceived(), 1) << "Space with the pointer over the editor reaches the host";
        }
    }

    TEST_F (InHostWindow, TypingTakesTheKeysAndGivesThemBack)
    {
        host->takeFocus();
        editor->showValue (0);
        editor->openReadoutEntry();
        EXPECT_TRUE (within (3000, [this] { return host->isInside (host->focus(), editorWindow()); })) << "typing takes the X focus";
        ASSERT_TRUE (editor->valueEntry.isBeingEdited());
        EXPECT_TRUE (editor->valueEntry.isParentOf (focused()));
        host->pressKey (XK_1, editorWindow());
        EXPECT_EQ (host->keyPressesReceived(), 0) << "while typing, the keys are the editor's";

        // Return ends the entry: the host has its keys back, and nothing in the editor keeps them.
        host->pressKey (XK_Return);
        EXPECT_TRUE (within (3000, [this] { return ! editor->valueEntry.isBeingEdited(); }));
        EXPECT_TRUE (within (3000, [this] { return host->focus() == host->top(); })) << "the host's window has the X focus again";
        EXPECT_EQ (focused(), nullptr);
        host->pressKey (XK_space, editorWindow());
        EXPECT_EQ (host->keyPressesReceived(), 1) << "Space over the editor reaches the host again";

        // The save form's name field takes the keys while it is shown and gives them back with it.
        editor->openSaveForm();
        EXPECT_TRUE (within (3000, [this] { return host->isInside (host->focus(), editorWindow()); }));
        editor->setPage (PageModel::meter);
        editor->timerCallback();
        editor->timerCallback();
        EXPECT_TRUE (within (3000, [this] { return host->focus() == host->top(); }));
        EXPECT_EQ (focused(), nullptr);
    }
} // namespace
} // namespace kl24::test
