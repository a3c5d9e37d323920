// Keyboard focus inside the editor: a click never takes it (the keys stay with the host), the
// value entry and the save form's fields take it while they are typed into and let it go after,
// and Tab moves it on from there to the controls that want it.
#include "EditorFixture.h"

#include <set>

namespace kl24::test
{
namespace
{
    class Focus : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpMessages (100);
        }

        void TearDown() override
        {
            editor->removeFromDesktop();
            EditorTest::TearDown();
        }

        static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

        /** A click as the window delivers it, through the framework's own mouse handling. */
        void clickThroughWindow (juce::Component& component)
        {
            auto* peer = editor->getPeer();
            const auto at = peer->getComponent().getLocalPoint (&component, component.getLocalBounds().getCentre().toFloat());
            const auto time = juce::Time::getCurrentTime().toMilliseconds();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time + 20);
            pumpMessages (30);
        }

        /** A key as the window delivers it; the text editors answer Return and Escape by a message. */
        void pressKey (const juce::KeyPress& key)
        {
            editor->getPeer()->handleKeyPress (key);
            pumpMessages (30);
        }
    };

    TEST_F (Focus, AClickOnAControlTakesNoFocusYetTheControlsStayReachableByTab)
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &editor->nextPage, &editor->previousPage, &editor->saveButton,
                                                                           &editor->presetsButton, &editor->aboutButton, &editor->abButton,
                                                                           &editor->screenLock, &editor->sidechainSwitch, &editor->adaptiveSwitch,
                                                                           editor->inputTrim.get(), &editor->safetyClip })
        {
            EXPECT_TRUE (c->getWantsKeyboardFocus()) << c->getName() << " stays focusable";
        }

        editor->setPage (PageModel::meter);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &editor->knobs[0], &editor->nextPage, &editor->undoButton,
                                                                           &editor->abButton, &editor->screenLock, &editor->sidechainSwitch,
                                                                           editor->inputTrim.get(), &editor->safetyClip, editor->pageMarks[2].get() })
        {
            editor->setPage (PageModel::meter);
            clickThroughWindow (*c);
            EXPECT_EQ (focused(), nullptr) << "a click on " << c->getName() << " takes the keyboard";
        }

        // From a field being typed into, Tab goes on to the controls and on around them.
        editor->openSaveForm();
        auto& form = editor->saveForm();
        ASSERT_EQ (focused(), &form.nameField);
        std::set<juce::Component*> reached;
        for (int i = 0; i < 40 && focused() != nullptr; ++i)
        {
            pressKey (juce::KeyPress (juce::KeyPress::tabKey));
            reached.insert (focused());
        }
        for (auto* c : { static_cast<juce::Component*> (&editor->nextPage), static_cast<juce::Component*> (&editor->abButton),
                         static_cast<juce::Component*> (&form.folderChoice), static_cast<juce::Component*> (&editor->sidechainSwitch) })
            EXPECT_EQ (reached.count (c), 1u) << c->getName() << " is reached by Tab";
        EXPECT_EQ (reached.count (nullptr), 0u) << "Tab never drops the focus";
    }

    TEST_F (Focus, TheEntryAndTheFieldsTakeTheKeysWhileTypedIntoAndLetThemGo)
    {
        // The value entry: opened on the readout, closed by Return or Escape; the keys go nowhere
        // in the editor after (no control takes them on the way out).
        for (const int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
        {
            editor->showValue (3);
            editor->openReadoutEntry();
            ASSERT_TRUE (editor->valueEntry.isBeingEdited());
            EXPECT_TRUE (editor->valueEntry.isParentOf (focused())) << "the entry has the keyboard";
            pressKey (juce::KeyPress (key));
            EXPECT_FALSE (editor->valueEntry.isBeingEdited());
            EXPECT_EQ (focused(), nullptr) << "nothing keeps the keyboard after the entry (key " << key << ")";
        }

        // A click elsewhere ends the entry as Return does, and takes nothing either.
        editor->openReadoutEntry();
        ASSERT_TRUE (editor->valueEntry.isBeingEdited());
        clickThroughWindow (editor->knobs[5]);
        EXPECT_FALSE (editor->valueEntry.isBeingEdited());
        EXPECT_EQ (focused(), nullptr);

        // The save form: its name field has the keyboard while the page shows; leaving the page lets it go.
        editor->openSaveForm();
        EXPECT_EQ (focused(), &editor->saveForm().nameField);
        clickThroughWindow (editor->screenLock);
        EXPECT_EQ (focused(), &editor->saveForm().nameField) << "a click on a button leaves the field typing";
        editor->setPage (PageModel::meter);
        timerPass (*editor);
        EXPECT_FALSE (editor->hasSaveForm());
        EXPECT_EQ (focused(), nullptr);
    }
} // namespace
} // namespace kl24::test
