#pragma once

#include "PluginProcessor.h"
#include "files/UserFolders.h"

#include <gtest/gtest.h>

#include <locale>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

// A processor whose user folders (presets, settings) live in a scratch folder of its own.
class SessionFixture : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile scratch { "kl24-session" };
    bool scratchMade = scratch.getFile().createDirectory().wasOk();
    kl24::UserFolders::ScopedOverride folders { scratch.getFile() };
    KL24Processor processor;

    ~SessionFixture() override
    {
        scratch.getFile().setReadOnly (false, true);
        scratch.getFile().deleteRecursively();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    /** The parameter's value in its own units. */
    float value (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    /** Sets a value as the host would, outside any gesture. */
    void set (const juce::String& id, float v) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v)); }

    /** A completed user gesture on the message thread, as a knob drag makes it. */
    void drag (const juce::String& id, float v)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (v));
        p.endChangeGesture();
    }

    /** Every parameter's value, by identifier. */
    std::map<std::string, float> allValues()
    {
        std::map<std::string, float> values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->paramID.toStdString()] = ranged->convertFrom0to1 (ranged->getValue());
        return values;
    }

    juce::File userFolder() const { return KL24Processor::userPresetFolder(); }

    /** A comma-decimal, digit-grouping locale that a host may install for its whole process. */
    static std::optional<std::locale> germanLocale()
    {
        try
        {
            return std::locale ("de_DE.UTF-8");
        }
        catch (const std::runtime_error&)
        {
            return std::nullopt;
        }
    }

    /** Writes a file (and its folders) below the user preset folder. */
    juce::File writeUserFile (const juce::String& relativePath, const juce::String& text)
    {
        auto file = userFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\r\n");
        return file;
    }
};
