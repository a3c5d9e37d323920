#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kl24::screen
{
/** A one-line text field on the screen for preset and folder names, underlined by a rule. */
class ScreenTextField : public juce::TextEditor
{
public:
    /** Keeps typed and pasted text usable as a file name of at most maxLength characters. */
    class FileNameFilter : public juce::TextEditor::InputFilter
    {
    public:
        /** The most characters a field holds. */
        static constexpr int maxLength = 60;

        juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;
    };

    explicit ScreenTextField (const juce::String& name);
    ~ScreenTextField() override;

    void paintOverChildren (juce::Graphics& g) override;
    void enablementChanged() override;

    /** Draws the rule under the text, strong while the field has the keyboard focus. */
    void paintRule (juce::Graphics& g, bool focused);

private:
    FileNameFilter filter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenTextField)
};
} // namespace kl24::screen
