#include "editor/screen/ScreenTextField.h"

#include <gtest/gtest.h>

namespace
{
using kl24::screen::ScreenTextField;

/** Types or pastes into the field the way the editor's key and clipboard handling do. */
juce::String paste (ScreenTextField& field, const juce::String& text)
{
    field.insertTextAtCaret (text);
    return field.getText();
}

TEST (ScreenTextField, PastedTextLosesCharactersThatCannotBeInAFileName)
{
    ScreenTextField field ("Preset name");
    EXPECT_EQ (field.getTitle(), "Preset name");
    EXPECT_EQ (paste (field, "a/b:c"), "abc");

    field.clear();
    EXPECT_EQ (paste (field, "1\\2/3:4*5?6\"7<8>9|0"), "1234567890");

    // Control characters other than line breaks and tabs are dropped too.
    field.clear();
    EXPECT_EQ (paste (field, juce::String ("Bus") + juce::String::charToString (1) + "Glue" + juce::String::charToString (0x7f)), "BusGlue");
}

TEST (ScreenTextField, LineBreaksAndTabsBecomeSpaces)
{
    ScreenTextField field ("Preset name");
    EXPECT_EQ (paste (field, "Kick\nBus"), "Kick Bus");

    field.clear();
    EXPECT_EQ (paste (field, "Lead\tVox\r\nWide"), "Lead Vox  Wide");
}

TEST (ScreenTextField, SelectedTextDoesNotCountAgainstTheLimit)
{
    ScreenTextField field ("Preset name");
    const juce::String start = juce::String::repeatedString ("x", 58);
    paste (field, start);
    ASSERT_EQ (field.getTotalNumChars(), 58);

    field.setHighlightedRegion ({ 56, 58 });
    EXPECT_EQ (paste (field, "0123456789"), start.substring (0, 56) + "0123");
    EXPECT_EQ (field.getTotalNumChars(), ScreenTextField::FileNameFilter::maxLength);
}

TEST (ScreenTextField, NeverHoldsMoreThanSixtyCharacters)
{
    ScreenTextField field ("New folder name");
    const juce::String chunk ("abcdefghijklmnopqrstuvwxy"); // 25 characters

    for (int i = 0; i < 4; ++i)
        paste (field, chunk);
    EXPECT_EQ (field.getTotalNumChars(), 60);
    EXPECT_EQ (field.getText(), (chunk + chunk + chunk).substring (0, 60));

    paste (field, "z");
    EXPECT_EQ (field.getTotalNumChars(), 60);

    // A name set by the program can be longer; typing into it then adds nothing.
    field.setText (juce::String::repeatedString ("n", 70), false);
    field.moveCaretToEnd();
    EXPECT_EQ (paste (field, "more"), juce::String::repeatedString ("n", 70));
}

TEST (ScreenTextField, CountsCharactersNotBytes)
{
    ScreenTextField field ("Preset name");
    const auto accented = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")); // one character, two bytes in UTF-8
    paste (field, juce::String::repeatedString (accented, 70));
    EXPECT_EQ (field.getTotalNumChars(), 60);
}
} // namespace
