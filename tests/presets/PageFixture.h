#pragma once

#include "PluginProcessor.h"
#include "editor/presets/PresetPage.h"
#include "editor/save/SaveForm.h"
#include "files/UserFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>

/** A real processor whose user folders live in a scratch folder, with the preset page and the save
    form on a plain parent component standing in for the editor. The hooks record what the classes
    ask of the editor and switch pages the way the editor does. */
class PageFixture : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile scratch { "kl24-presets" };
    bool scratchMade = scratch.getFile().createDirectory().wasOk();
    kl24::UserFolders::ScopedOverride redirected { scratch.getFile() };
    KL24Processor processor;
    juce::Component parent;

    juce::StringArray messages;
    int page = 0;
    int shields = 0;

    std::unique_ptr<kl24::PresetPage> presetPage;
    std::unique_ptr<kl24::SaveForm> form;

    PageFixture()
    {
        parent.setBounds (0, 0, 1160, 329);
        presetPage = std::make_unique<kl24::PresetPage> (processor, parent, hooks());
        form = std::make_unique<kl24::SaveForm> (processor, parent, hooks());
    }

    ~PageFixture() override
    {
        form.reset();
        presetPage.reset();
        scratch.getFile().setReadOnly (false, true);
        scratch.getFile().deleteRecursively();
    }

    kl24::EditorHooks hooks()
    {
        kl24::EditorHooks h;
        h.showMessage = [this] (const juce::String& text) { messages.add (text); };
        h.setPage = [this] (int p)
        {
            page = p;
            if (presetPage != nullptr)
            {
                presetPage->setShown (p == kl24::PresetPage::pageIndex);
                if (p == kl24::PresetPage::pageIndex)
                    presetPage->refreshPresets();
            }
            if (form != nullptr)
                form->setShown (p == kl24::SaveForm::pageIndex);
        };
        h.raiseClickShield = [this] { ++shields; };
        h.refreshPresets = [this] { presetPage->refreshPresets(); };
        return h;
    }

    juce::String lastMessage() const { return messages.isEmpty() ? juce::String() : messages[messages.size() - 1]; }

    juce::File userFolder() const { return KL24Processor::userPresetFolder(); }

    /** Writes a file (and its folders) below the user preset folder. */
    juce::File writeUserFile (const juce::String& relativePath, const juce::String& text)
    {
        auto file = userFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\r\n");
        return file;
    }

    /** A complete preset of the current schema with the given threshold and ratio texts. */
    static juce::String presetText (const juce::String& threshold = "-20", const juce::String& ratio = "4")
    {
        juce::XmlElement root ("KL24State");
        root.setAttribute ("schemaVersion", 10);
        const std::pair<const char*, juce::String> values[] = {
            { "threshold", threshold }, { "ratio", ratio }, { "attack", "10" }, { "release", "100" }, { "knee", "6" },
            { "makeup", "0" }, { "sidechainHPF", "0" }, { "drive", "0" }, { "contour", "0" }, { "air", "0" },
            { "sidechainGain", "0" }, { "sidechainSource", "0" }, { "warmth", "0" }, { "output", "0" },
            { "adaptiveRecovery", "0" }, { "inputTrim", "0" }, { "mix", "100" }, { "link", "100" }, { "smoothPeak", "1" },
            { "driveComp", "1" }, { "sidechainSlope", "0" },
        };
        for (const auto& [id, value] : values)
        {
            auto* param = root.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", value);
        }
        return root.toString();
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

    /** A completed user gesture, as a knob drag makes it. */
    void drag (const juce::String& id, float v)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (v));
        p.endChangeGesture();
    }

    /** The catalogue index of a preset, by category and name. */
    int indexOf (const juce::String& category, const juce::String& name) const
    {
        const auto& catalogue = presetPage->catalogue();
        for (int i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].category == category && catalogue[i].name == name)
                return i;
        return -1;
    }

    /** Loads a factory preset by name through the processor. */
    void loadFactory (const juce::String& name)
    {
        for (const auto& info : KL24Processor::factoryPresets())
            if (info.name == name)
            {
                juce::String error;
                if (! processor.loadPreset (info, error, nullptr))
                    throw std::runtime_error (error.toStdString());
                return;
            }
        throw std::runtime_error ("no factory preset " + name.toStdString());
    }
};

/** A mouse event on a component at a point, as JUCE delivers it. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                 int clicks = 1, bool dragged = false, std::optional<juce::Point<float>> downAt = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt.value_or (position), now, clicks, dragged };
}
