#pragma once

#include "files/UserFolders.h"
#include "PluginProcessor.h"
#include "ui/ScreenGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

/** A real processor (with its user folders in a scratch folder) and the helpers the view tests share. */
class ViewFixture : public ::testing::Test
{
protected:
    juce::TemporaryFile scratch { "kl24-views" };
    bool scratchMade = scratch.getFile().createDirectory().wasOk();
    kl24::UserFolders::ScopedOverride folders { scratch.getFile() };
    KL24Processor processor;

    const int viewWidth = kl24::screen::data.getWidth();
    const int viewHeight = kl24::screen::data.getHeight();

    ~ViewFixture() override { scratch.getFile().deleteRecursively(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    /** The parameter's value in its own units. */
    float value (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    /** Sets a value as the host would. */
    void set (const juce::String& id, float v) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v)); }

    /** Meter fields as the processor leaves them right after a block. */
    void freshMeters (float reductionDb, float detectorDb, juce::int32 blockMs = 10)
    {
        processor.gainReductionDb.store (reductionDb);
        processor.detectorLevelDb.store (detectorDb);
        processor.blockMs.store (blockMs);
        processor.lastBlockMs.store (juce::Time::getMillisecondCounter());
    }

    static juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, false };
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys::leftButtonModifier; }
};
