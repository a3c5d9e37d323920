// The readout line: knob value lines, hover save and restore, drags, typed entry and its flash.
#include "EditorFixture.h"

#include "editor/screen/Ink.h"
#include "ValueText.h"

#include <cmath>

namespace kl24::test
{
namespace
{
    using Readout = EditorTest;

    // Indices into both controls and editor->knobs, so each name picks the same knob in either
    // array.
    constexpr size_t threshold = 0, attack = 2, release = 3, contour = 8, scGain = 10;

    TEST_F (Readout, AttackAndReleaseShowTheTimingAfterTheContour)
    {
        // One knob setting with the contour it is read under, and the timing expected at the end
        // of the line.
        struct Case
        {
            size_t knob;
            float value;
            float contourPercent;
            const char* ending; // empty: no second value
        };
        // attack × 2^c and release × 2.5^c with c = contour / 100; below |c| = 0.0005 nothing is added.
        const Case cases[] { { attack, 10.0f, 100.0f, "  >  20.0 ms" }, { release, 100.0f, -100.0f, "  >  40 ms" },
                             { attack, 10.0f, -100.0f, "  >  5.0 ms" }, { release, 100.0f, 100.0f, "  >  250 ms" },
                             { attack, 10.0f, 0.04f, "" },               { release, 100.0f, 0.0f, "" } };
        // Worked through the formula above: 10 ms at contour -100 gives 10 × 2^-1 = 5.0 ms, and
        // 0.04 % gives c = 0.0004, under the 0.0005 cutoff, so that line ends with the knob value
        // alone.
        for (const auto& c : cases)
        {
            // Both the knob and the contour are set before showValue, because the line is built
            // from both at that moment.
            setValue (controls[c.knob].id, c.value);
            setValue ("contour", c.contourPercent);
            editor->showValue (c.knob);
            const auto line = editor->readoutText();
            // The uppercased control name and three spaces always open a knob line, whatever
            // follows.
            EXPECT_TRUE (line.startsWith (juce::String (controls[c.knob].name).toUpperCase() + "   ")) << line;
            // An empty ending means the line may not hold a '>' anywhere.
            if (*c.ending != 0)
                EXPECT_TRUE (line.endsWith (c.ending)) << line;
            else
                EXPECT_FALSE (line.contains (">")) << line;
            // After showValue the readout reports the index of the knob it shows.
            EXPECT_EQ (editor->readoutKind(), c.knob);
        }
    }

    TEST_F (Readout, EveryKnobLineReadsWholeBesideTheCompareButton)
    {
        const auto& readout = editor->valueReadout;
        // The text may only use the bounds minus the label's border.
        const auto textArea = readout.getBorderSize().subtractedFrom (readout.getBounds());
        EXPECT_LE (textArea.getRight(), editor->abButton.getX() - 6);
        // Six lines per knob: its minimum and maximum, each under contour -100, 0 and 100.
        for (size_t knob = 0; knob < controls.size(); ++knob)
            for (const bool top : { false, true })
                for (const float contourPercent : { -100.0f, 0.0f, 100.0f })
                {
                    setValue ("contour", contourPercent);
                    setValue (controls[knob].id, top ? controls[knob].maximum : controls[knob].minimum);
                    editor->showValue (knob);
                    const auto line = editor->readoutText();
                    // Squeezed no narrower than 90 %, so never cut.
                    EXPECT_LE (screen::textWidth (readout.getFont(), line) * 0.9f, (float) textArea.getWidth()) << line;
                }
    }

    // Hovering saves the current message, and leaving the knob puts it back.
    TEST_F (Readout, LeavingAHoveredKnobBringsTheMessageBack)
    {
        editor->showMessage ("COMPARE   B");
        hover (editor->knobs[threshold], true);
        EXPECT_EQ (editor->readoutKind(), threshold);
        EXPECT_TRUE (editor->readoutText().startsWith ("THRESHOLD   "));
        // Moving straight to another knob still keeps the first saved line.
        hover (editor->knobs[threshold], false);
        hover (editor->knobs[scGain], true);
        hover (editor->knobs[scGain], false);
        EXPECT_EQ (editor->readoutKind(), 17u);
        EXPECT_EQ (editor->readoutText(), "COMPARE   B");
    }

    // Once a drag changes the value, leaving the knob keeps the knob's line instead of restoring
    // the message.
    TEST_F (Readout, ADragForgetsTheHover)
    {
        editor->showMessage ("COMPARE   A");
        auto& knob = editor->knobs[scGain];
        hover (knob, true);
        drag (knob, -40.0f);
        hover (knob, false);
        EXPECT_EQ (editor->readoutKind(), scGain);
        // The expected line is built with the same formatter the editor uses, from the value the
        // drag left.
        EXPECT_EQ (editor->readoutText(), "SC GAIN   " + formatValue (controls[scGain], valueOf ("sidechainGain")));
        EXPECT_GT (valueOf ("sidechainGain"), 0.0f) << "the drag moved the knob";
    }

    // Records the host's view of one parameter: gesture starts, values and gesture ends.
    struct HostRecorder : juce::AudioProcessorParameter::Listener
    {
        // The listener is added on construction and removed on destruction, so a recorder must not
        // outlive its parameter.
        explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~HostRecorder() override { parameter.removeListener (this); }
        // The index and new value are ignored; only the order of calls is kept.
        void parameterValueChanged (int, float) override { events.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
        juce::AudioProcessorParameter& parameter;
        juce::StringArray events;
    };

    // Commits text to the open entry the way a user would, by setting it and pressing return.
    void typeAndReturn (ValueEntry& entry, const juce::String& text)
    {
        auto* field = entry.getCurrentTextEditor();
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_NE (field, nullptr) << "the entry is open";
        field->setText (text, true);
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (30); // the text editor reports the return key through a posted message
    }

    TEST_F (Readout, ATypedValueReachesTheHostAsOneGesture)
    {
        // Starting on page 0 shows that opening the entry switches to the page holding the knob.
        editor->setPage (0);
        HostRecorder host (parameter ("threshold"));
        rightClick (editor->knobs[threshold]);
        EXPECT_EQ (editor->currentPage(), 1) << "the threshold follows DYNAMICS";
        ASSERT_TRUE (editor->valueEntry.isVisible());
        EXPECT_EQ (editor->valueEntry.getText(), "0.00") << "the value with two decimals";

        typeAndReturn (editor->valueEntry, "-12");
        EXPECT_FLOAT_EQ (valueOf ("threshold"), -12.0f);
        // Exactly one begin, one value change and one end, in that order.
        EXPECT_EQ (host.events.joinIntoString (" "), "begin value end");
        EXPECT_FALSE (editor->valueEntry.isVisible());
        // After the commit the entry shows the new value reformatted to two decimals.
        EXPECT_EQ (editor->valueEntry.getText(), "-12.00");
    }

    TEST_F (Readout, OutOfRangeEntriesAreLimitedNotRejected)
    {
        // Each case gives a knob, the typed text and the limit it is clamped to, e.g. -75 for the
        // threshold ends at -60.
        const std::tuple<size_t, const char*, float> cases[] { { threshold, "-75", -60.0f }, { attack, "1000", 100.0f },
                                                               { contour, "-250", -100.0f } };
        for (const auto& [knob, text, expected] : cases)
        {
            rightClick (editor->knobs[knob]);
            typeAndReturn (editor->valueEntry, text);
            EXPECT_FLOAT_EQ (valueOf (controls[knob].id), expected) << text;
        }
    }

    TEST_F (Readout, AnInvalidTrimEntryFlashesThenShowsTheTrimLine)
    {
        rightClick (*editor->inputTrim);
        // Right-clicking the trim makes the readout report kind 18 while its entry is open.
        EXPECT_EQ (editor->readoutKind(), 18u);
        // The recorder starts after the entry opens, so any event it sees comes from the commit
        // alone.
        HostRecorder host (parameter ("inputTrim"));
        typeAndReturn (editor->valueEntry, "loud");
        EXPECT_EQ (editor->readoutText(), "INPUT TRIM   INVALID ENTRY");
        EXPECT_EQ (editor->readoutKind(), 17u);
        EXPECT_TRUE (host.events.isEmpty()) << "nothing reaches the host";
        // The rejected text is dropped and the entry falls back to the unchanged value.
        EXPECT_EQ (editor->valueEntry.getText(), "0.00");

        // The flash is timed from here, just after it appeared.
        const auto flashed = juce::Time::getMillisecondCounterHiRes();
        pumpMessages (600);
        // On a busy machine the pumping may overrun; the check holds only while 1.2 s have not passed.
        if (juce::Time::getMillisecondCounterHiRes() - flashed < 1100.0)
        {
            EXPECT_EQ (editor->readoutText(), "INPUT TRIM   INVALID ENTRY") << "still flashing before 1.2 s";
        }
        // Pumps until 1.5 s after the flash, but at least 100 ms: with 700 ms already gone it
        // pumps 800 ms more.
        pumpMessages (juce::jmax (100, (int) (flashed + 1500.0 - juce::Time::getMillisecondCounterHiRes())));
        // Once the flash ends, the trim line and its kind come back.
        EXPECT_EQ (editor->readoutKind(), 18u);
        EXPECT_EQ (editor->readoutText(), "INPUT TRIM   0.0 dB");
    }

    TEST_F (Readout, AnotherMessageOutlivesTheFlash)
    {
        rightClick (editor->knobs[attack]);
        typeAndReturn (editor->valueEntry, "fast");
        EXPECT_EQ (editor->readoutText(), "ATTACK   INVALID ENTRY");
        // A message shown during the flash replaces it, and the flash's end must not overwrite it.
        editor->showMessage ("COMPARE   B");
        pumpMessages (1400);
        EXPECT_EQ (editor->readoutText(), "COMPARE   B");

        // A flash whose window has closed does nothing.
        rightClick (editor->knobs[attack]);
        typeAndReturn (editor->valueEntry, "slow");
        // The editor is destroyed while the flash is still running; pumping past its end must not
        // touch it.
        editor.reset();
        pumpMessages (1400);
    }

    TEST_F (Readout, DoubleClickOnTheReadoutOpensTheEntryOfWhatItShows)
    {
        editor->setPage (0);
        editor->showValue (release);
        // The click count of 2 makes this event a double click.
        editor->readoutDoubleClick.mouseDoubleClick (mouseEvent (editor->valueReadout, {}, 2));
        ASSERT_TRUE (editor->valueEntry.isVisible());
        // The entry opened is for the knob the readout showed, not for the trim.
        EXPECT_FALSE (editor->valueEntry.isTrim);
        EXPECT_EQ (editor->valueEntry.knob, release);
        EXPECT_EQ (editor->currentPage(), 1);
        editor->valueEntry.hideEditor (true);

        // The SIDECHAIN line and messages offer no entry.
        clickAt (editor->sidechainSwitch, { 29.0f, 50.0f });
        editor->readoutDoubleClick.mouseDoubleClick (mouseEvent (editor->valueReadout, {}, 2));
        EXPECT_FALSE (editor->valueEntry.isVisible());
        editor->showMessage ("COMPARE   A");
        editor->readoutDoubleClick.mouseDoubleClick (mouseEvent (editor->valueReadout, {}, 2));
        EXPECT_FALSE (editor->valueEntry.isVisible());
    }

    TEST_F (Readout, AltClickAndDoubleClickReturnKnobsToTheirDefaults)
    {
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const auto& spec = controls[i];
            // Every control is moved to 30 % of its range, e.g. 30 on a range of 0 to 100, so the
            // reset is visible.
            const float moved = spec.minimum + 0.3f * (spec.maximum - spec.minimum);
            setValue (spec.id, moved);
            auto& knob = editor->knobs[i];
            // The mouse-up carries only alt because the button has been released.
            knob.mouseDown (mouseEvent (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
            knob.mouseUp (mouseEvent (knob, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
            // The tolerance is one ten-thousandth of the control's range, so it scales with each
            // control.
            EXPECT_NEAR (valueOf (spec.id), spec.defaultValue, 1e-4f * (spec.maximum - spec.minimum)) << spec.id << " alt-click";

            setValue (spec.id, moved);
            knob.mouseDoubleClick (mouseEvent (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
            EXPECT_NEAR (valueOf (spec.id), spec.defaultValue, 1e-4f * (spec.maximum - spec.minimum)) << spec.id << " double-click";
        }
    }
} // namespace
} // namespace kl24::test
