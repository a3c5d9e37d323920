// What the panel's controls and the screen's widgets do, and the readout lines they leave.
#include "EditorFixture.h"

namespace kl24::test
{
namespace
{
    using Wiring = EditorTest;

    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureCounter() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float) override { ++values; }
        // The conditional picks which counter is incremented, so a start and an end are never
        // counted together.
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
        juce::AudioProcessorParameter& parameter;
        int begins = 0, ends = 0, values = 0;
    };

    // Counts one parameter's listener callbacks: begins and ends count gesture starts and ends
    // separately, and values counts value changes. It registers in its constructor and unregisters
    // in its destructor, so it must not outlive the parameter. The tests compare begins and ends
    // with 1 to show that one click gives the host exactly one gesture.
    TEST_F (Wiring, PowerSendsOneGestureAndFollowsTheHostSilently)
    {
        // The button shows on while bypass is still 0, so the click below must turn bypass to 1.
        ASSERT_TRUE (editor->powerButton.getToggleState());
        GestureCounter host (parameter ("bypass"));
        click (editor->powerButton);
        EXPECT_FLOAT_EQ (valueOf ("bypass"), 1.0f);
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);
        EXPECT_EQ (editor->readoutText(), "PROCESSING   BYPASSED");
        EXPECT_EQ (editor->readoutKind(), 16u);

        // A host change made while another message is shown moves the button but must leave that
        // message in place.
        editor->showMessage ("COMPARE   A");
        setValue ("bypass", 0.0f);
        EXPECT_TRUE (editor->powerButton.getToggleState());
        EXPECT_EQ (editor->readoutText(), "COMPARE   A");

        // While the line shows the processing state, the timer keeps it current.
        click (editor->powerButton);
        // After the second click the line shows the processing state again. The host's return to 0
        // reaches it only on the timer pass, which rewrites it from BYPASSED to ON.
        setValue ("bypass", 0.0f);
        timerPass (*editor);
        EXPECT_EQ (editor->readoutText(), "PROCESSING   ON");
    }

    // Each case presses a switch at x 29 and a chosen height. The two switches map their halves
    // oppositely: y 50 gives sidechain EXT (1) but adaptive recovery OFF (0), and y 5 gives INT
    // (0) but ON (1). Each pair of cases sets 1 and then 0, so both directions are exercised.
    TEST_F (Wiring, SwitchesSetTheirParameterShowTheirLineAndFollowTheirPage)
    {
        struct Case
        {
            kl24::ThumbSwitch* control;
            const char* id;
            float y; // where the switch is pressed
            float expected;
            const char* line;
            int page;
        };
        const Case cases[] { { &editor->sidechainSwitch, "sidechainSource", 50.0f, 1.0f, "SIDECHAIN   EXT", 2 },
                             { &editor->sidechainSwitch, "sidechainSource", 5.0f, 0.0f, "SIDECHAIN   INT", 2 },
                             { &editor->adaptiveSwitch, "adaptiveRecovery", 5.0f, 1.0f, "ADAPTIVE RECOVERY   ON", 1 },
                             { &editor->adaptiveSwitch, "adaptiveRecovery", 50.0f, 0.0f, "ADAPTIVE RECOVERY   OFF", 1 } };
        for (const auto& c : cases)
        {
            // Starting every case on page 0 means a page equal to c.page can only have come from
            // the click.
            editor->setPage (0);
            GestureCounter host (parameter (c.id));
            clickAt (*c.control, { 29.0f, c.y });
            EXPECT_FLOAT_EQ (valueOf (c.id), c.expected) << c.line;
            EXPECT_EQ (host.begins, 1) << c.line;
            EXPECT_EQ (host.ends, 1) << c.line;
            // Only at least one value change is required, since a press can report the value more
            // than once within its one gesture.
            EXPECT_GE (host.values, 1) << c.line;
            EXPECT_EQ (editor->readoutText(), c.line);
            EXPECT_EQ (editor->currentPage(), c.page) << c.line;
        }
        // A host change moves the switch and, while its line is shown, the line.
        setValue ("adaptiveRecovery", 1.0f);
        // The last case left adaptive recovery off with its OFF line shown. The host's 1 moves the
        // switch at once, and the line catches up on the timer pass.
        EXPECT_TRUE (editor->adaptiveSwitch.getToggleState());
        timerPass (*editor);
        EXPECT_EQ (editor->readoutText(), "ADAPTIVE RECOVERY   ON");
    }

    // Each toggle is clicked twice on its own page, so both states are reached. The expected
    // suffix comes from the value before the click: a toggle that was off shows its prefix
    // followed by ON.
    TEST_F (Wiring, ScreenTogglesShowTheirNewState)
    {
        const std::tuple<juce::Button*, const char*, const char*, int> cases[] {
            { &editor->safetyClip, "safetyClip", "SAFETY CLIP   ", 0 },
            { &editor->smoothPeak, "smoothPeak", "SMOOTH PEAK   ", 2 },
            { &editor->driveComp, "driveComp", "DRIVE COMP   ", 3 },
        };
        for (const auto& [toggle, id, prefix, page] : cases)
        {
            editor->setPage (page);
            for (int i = 0; i < 2; ++i)
            {
                const bool before = valueOf (id) >= 0.5f;
                click (*toggle);
                EXPECT_EQ (valueOf (id) >= 0.5f, ! before) << id;
                EXPECT_EQ (editor->readoutText(), juce::String (prefix) + (before ? "OFF" : "ON"));
            }
        }
    }

    // A COMPARE message that is shown must survive any change that does not come from the editor's
    // own controls, on each of pages 0, 2 and 3. Buttons must still show the new state. The
    // numeric cases, such as link 30 and threshold -30, pass plain values, not normalised ones.
    TEST_F (Wiring, ChangesFromTheHostUndoOrCompareLeaveTheReadoutAlone)
    {
        struct Case
        {
            const char* id;
            float value;
            juce::Button* follows; // the control that must show the new state, if a button
        };
        const Case cases[] {
            { "safetyClip", 1.0f, &editor->safetyClip },  { "safetyClip", 0.0f, &editor->safetyClip },
            { "smoothPeak", 0.0f, &editor->smoothPeak },  { "smoothPeak", 1.0f, &editor->smoothPeak },
            { "driveComp", 0.0f, &editor->driveComp },    { "driveComp", 1.0f, &editor->driveComp },
            { "sidechainSource", 1.0f, &editor->sidechainSwitch }, { "adaptiveRecovery", 1.0f, &editor->adaptiveSwitch },
            { "bypass", 1.0f, nullptr },                  { "sidechainSlope", 1.0f, nullptr },
            { "link", 30.0f, nullptr },                   { "inputTrim", 3.0f, nullptr },
            { "threshold", -30.0f, nullptr },             { "mix", 50.0f, nullptr },
        };
        for (const auto& c : cases)
        {
            for (const int page : { 0, 2, 3 })
            {
                editor->setPage (page);
                editor->showMessage ("COMPARE   A");
                setValue (c.id, c.value);
                timerPass (*editor);
                EXPECT_EQ (editor->readoutText(), "COMPARE   A") << c.id << " = " << c.value << " on page " << page;
                EXPECT_EQ (editor->readoutKind(), 17u) << c.id;
                if (c.follows != nullptr)
                {
                    EXPECT_EQ (c.follows->getToggleState(), c.value >= 0.5f) << c.id;
                }
                // The parameter is put back at its default before the next page or case, so each
                // starts from the same state. The normalised default is converted to a plain value
                // because setValue takes plain values.
                setValue (c.id, (float) parameter (c.id).convertFrom0to1 (parameter (c.id).getDefaultValue()));
            }
        }

        // Undo of a click brings the old state back silently; so does switching to the other slot.
        for (auto [toggle, page] : { std::pair<juce::Button*, int> { &editor->safetyClip, 0 }, { &editor->smoothPeak, 2 },
                                     { &editor->driveComp, 3 } })
        {
            editor->setPage (page);
            const bool before = toggle->getToggleState();
            click (*toggle);
            ASSERT_NE (toggle->getToggleState(), before);
            editor->showMessage ("COMPARE   B");
            // The undo brings the toggle back without replacing the COMPARE B line shown just
            // before it.
            processor.undoEdit();
            EXPECT_EQ (toggle->getToggleState(), before) << toggle->getName();
            EXPECT_EQ (editor->readoutText(), "COMPARE   B") << toggle->getName() << " after undo";

            // Back from the other slot, where the toggle was clicked, to this one.
            processor.switchAB();
            click (*toggle);
            ASSERT_NE (toggle->getToggleState(), before);
            editor->showMessage ("COMPARE   A");
            processor.switchAB();
            EXPECT_EQ (toggle->getToggleState(), before) << toggle->getName();
            EXPECT_EQ (editor->readoutText(), "COMPARE   A") << toggle->getName() << " after A/B";
        }
    }

    TEST_F (Wiring, AToggleClickIsOneHostGesture)
    {
        const std::tuple<juce::Button*, const char*, int> cases[] { { &editor->safetyClip, "safetyClip", 0 },
                                                                    { &editor->smoothPeak, "smoothPeak", 2 },
                                                                    { &editor->driveComp, "driveComp", 3 } };
        for (const auto& [toggle, id, page] : cases)
        {
            editor->setPage (page);
            GestureCounter host (parameter (id));
            click (*toggle);
            EXPECT_EQ (host.begins, 1) << id;
            EXPECT_EQ (host.ends, 1) << id;
        }
    }

    // With the slope at 0, each click flips it, 0 to 1 and then 1 to 0. The value text and the
    // readout follow each flip, and the first click is one gesture.
    TEST_F (Wiring, TheSlopeChoiceFlipsBetweenSixAndTwelve)
    {
        editor->setPage (2);
        setValue ("sidechainSlope", 0.0f);
        EXPECT_EQ (editor->sidechainSlope.valueText, "6 dB/OCT");
        GestureCounter host (parameter ("sidechainSlope"));
        click (editor->sidechainSlope);
        EXPECT_FLOAT_EQ (valueOf ("sidechainSlope"), 1.0f);
        EXPECT_EQ (editor->sidechainSlope.valueText, "12 dB/OCT");
        EXPECT_EQ (editor->readoutText(), "SC HPF SLOPE   12 dB/OCT");
        EXPECT_EQ (host.begins, 1);
        click (editor->sidechainSlope);
        EXPECT_FLOAT_EQ (valueOf ("sidechainSlope"), 0.0f);
        EXPECT_EQ (editor->readoutText(), "SC HPF SLOPE   6 dB/OCT");
    }

    // Host writes of link stay silent on either side of a drag. The drag of -30 raises the value
    // above 40 and shows it rounded to a whole percent, for example 52.6 is shown as "53 %".
    TEST_F (Wiring, StereoLinkSpeaksOnlyUnderTheHand)
    {
        editor->setPage (2);
        editor->showMessage ("COMPARE   A");
        setValue ("link", 40.0f);
        EXPECT_EQ (editor->readoutText(), "COMPARE   A") << "host changes are silent";
        drag (editor->stereoLink, -30.0f);
        EXPECT_GT (valueOf ("link"), 40.0f);
        EXPECT_EQ (editor->readoutText(), "STEREO LINK   " + juce::String (juce::roundToInt (valueOf ("link"))) + " %");
        editor->showMessage ("COMPARE   B");
        setValue ("link", 10.0f);
        EXPECT_EQ (editor->readoutText(), "COMPARE   B");
    }

    // Threshold -20 is set in A, and the click moves to B. Threshold -30 is then set in B. A menu
    // result of 0 changes nothing, while 1 copies B into A, so back in A the threshold reads -30.
    TEST_F (Wiring, CompareSwitchesAndCopiesSlots)
    {
        setValue ("threshold", -20.0f);
        click (editor->abButton);
        EXPECT_EQ (processor.abSlot(), 1);
        EXPECT_EQ (editor->abButton.shownSlot, 1);
        EXPECT_EQ (editor->readoutText(), "COMPARE   B");

        setValue ("threshold", -30.0f);
        editor->abCopyMenuChosen (0, 1);
        EXPECT_EQ (editor->readoutText(), "COMPARE   B") << "a dismissed menu does nothing";
        editor->abCopyMenuChosen (1, 1);
        EXPECT_EQ (editor->readoutText(), "COPIED   B > A");
        click (editor->abButton);
        EXPECT_EQ (editor->readoutText(), "COMPARE   A");
        EXPECT_FLOAT_EQ (valueOf ("threshold"), -30.0f) << "A holds the copy of B";

        // A slot switched elsewhere (undo, a restored state) reaches the button with the timer.
        processor.switchAB();
        timerPass (*editor);
        EXPECT_EQ (editor->abButton.shownSlot, 1);
    }

    TEST_F (Wiring, UndoAndRedoFollowTheHistory)
    {
        // The undo and redo buttons update their enabled state only on timer passes, so each check
        // of them follows one.
        timerPass (*editor);
        EXPECT_FALSE (editor->undoButton.isEnabled());
        drag (editor->knobs[0], 30.0f);
        timerPass (*editor);
        ASSERT_TRUE (editor->undoButton.isEnabled());
        const float moved = valueOf ("threshold");
        click (editor->undoButton);
        // The drag on the first knob moved threshold, as this undo back to its default of 0 shows.
        EXPECT_FLOAT_EQ (valueOf ("threshold"), 0.0f);
        timerPass (*editor);
        EXPECT_TRUE (editor->redoButton.isEnabled());
        click (editor->redoButton);
        EXPECT_FLOAT_EQ (valueOf ("threshold"), moved);
    }

    // The trim drag starts on page 3 and must bring the meter page 0 forward. The dB value is
    // shown with one decimal.
    TEST_F (Wiring, TheTrimDragShowsItsLineAndFollowsTheMeterPage)
    {
        editor->setPage (3);
        drag (*editor->inputTrim, -20.0f);
        EXPECT_EQ (editor->currentPage(), 0);
        EXPECT_EQ (editor->readoutKind(), 18u);
        EXPECT_EQ (editor->readoutText(), "INPUT TRIM   " + juce::String (valueOf ("inputTrim"), 1) + " dB");
        EXPECT_GT (valueOf ("inputTrim"), 0.0f);
    }
} // namespace
} // namespace kl24::test
