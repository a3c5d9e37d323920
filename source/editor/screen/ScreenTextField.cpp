#include "editor/screen/ScreenTextField.h"

#include "editor/screen/Ink.h"

namespace kl24::screen
{
juce::String ScreenTextField::FileNameFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    static const juce::String forbidden ("\\/:*?\"<>|");

    juce::String text;
    text.preallocateBytes (newInput.getNumBytesAsUTF8());
    for (auto p = newInput.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\t' || c == '\r' || c == '\n')
            text += ' ';
        // Other control characters would make names that some file systems refuse.
        else if (c >= 0x20 && c != 0x7f && ! forbidden.containsChar (c))
            text += c;
    }

    // The selection is replaced by the new text, so it does not count against the limit.
    const int kept = editor.getTotalNumChars() - editor.getHighlightedRegion().getLength();
    // The cut is the limit less the characters that remain: with 58 characters, 3 of them
    // selected, 55 remain and at most 5 new characters pass. jmax gives 0 rather than a negative
    // length when more than the limit already remain.
    return text.substring (0, juce::jmax (maxLength - kept, 0));
}

ScreenTextField::ScreenTextField (const juce::String& name)
    : juce::TextEditor (name)
{
    setTitle (name);
    setMultiLine (false, true);
    setReturnKeyStartsNewLine (false);
    setScrollbarsShown (false);
    setIndents (2, 1);
    setBorder (juce::BorderSize<int> (0));
    setColour (backgroundColourId, juce::Colours::transparentBlack);
    setColour (outlineColourId, juce::Colours::transparentBlack);
    setColour (focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (textColourId, ink);
    setColour (highlightedTextColourId, ink);
    setColour (highlightColourId, ink.withAlpha (0.2f));
    setColour (juce::CaretComponent::caretColourId, ink);
    // The filter is a member and not handed over to the editor (false), so it must stay registered
    // only while this object lives.
    setInputFilter (&filter, false);
}

ScreenTextField::~ScreenTextField()
{
    // Clears the editor's pointer to the member filter before the members are destroyed.
    setInputFilter (nullptr, false);
}

void ScreenTextField::enablementChanged()
{
    juce::TextEditor::enablementChanged();
    setColour (textColourId, inkFor (*this, 1.0f));
    // Text already in the field keeps the colour it was typed in, so the new ink is applied to all
    // of it as well as set for later text.
    applyColourToAllText (inkFor (*this, 1.0f));
}

void ScreenTextField::paintOverChildren (juce::Graphics& g)
{
    paintRule (g, hasKeyboardFocus (true));
}

void ScreenTextField::paintRule (juce::Graphics& g, bool focused)
{
    g.setColour (inkFor (*this, focused ? 0.8f : 0.4f));
    g.fillRect (0.0f, (float) getHeight() - 1.0f, (float) getWidth(), 1.0f);
}
} // namespace kl24::screen
