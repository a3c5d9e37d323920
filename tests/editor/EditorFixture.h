#pragma once

#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace kl24::test
{
/** Runs the message loop for a while (timers, asynchronous callbacks). */
void pumpMessages (int milliseconds);

/** A mouse event on a component, at its centre unless a position is given. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods, int clicks = 1);
juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods, int clicks, juce::Point<float> position);

/** A left click (down and up) at the component's centre, with extra modifiers. */
void click (juce::Component& component, juce::ModifierKeys mods = {});

/** A left click at a point of the component. */
void clickAt (juce::Component& component, juce::Point<float> position);

/** A right-button press and release. */
void rightClick (juce::Component& component);

/** Press, move down by dy in four steps, release. */
void drag (juce::Component& component, float dy);

/** The pointer entering or leaving a component. */
void hover (juce::Component& component, bool entered);

/** Enough timer ticks for one half-rate pass. */
void timerPass (KL24Editor& editor);

/** The per-user settings file (inside the tests' scratch folder). */
juce::File settingsFile();

/** A real processor with its real editor open. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }
    void TearDown() override { editor.reset(); }

    void open() { editor.reset (static_cast<KL24Editor*> (processor.createEditor())); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    /** The parameter's value in its own units. */
    float valueOf (const char* id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void setValue (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    KL24Processor processor;
    std::unique_ptr<KL24Editor> editor;
};
} // namespace kl24::test
