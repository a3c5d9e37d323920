/*
 * Checks the tooltip table. Lookup matches a whole key regardless of case and gives an empty
 * string for anything else. Keys must stay distinct ignoring case. Every key the editor names, and
 * every control's display name, must have text. Some entries are compared byte for byte, so line
 * breaks and non-ASCII characters survive. Knob tips must end with the shared reset and
 * typed-entry paragraph.
 */
#include "Parameters.h"
#include "editor/Tips.h"

#include <gtest/gtest.h>

namespace
{
// Reads the bytes as UTF-8, so the multibyte escapes in the expected texts become the same
// characters the table holds.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A blank line, then the reset and entry instructions, each on its own line.
const juce::String knobEnding ("\n\nDouble-click to reset;\nright-click to enter a value.");

TEST (Tips, LookUpIgnoresCaseAndUnknownKeysGiveNothing)
{
    const auto tip = kl24::tips::lookup ("Threshold");
    EXPECT_TRUE (tip.startsWith ("Threshold: sets where compression begins."));
    EXPECT_EQ (kl24::tips::lookup ("threshold"), tip);
    EXPECT_EQ (kl24::tips::lookup ("THRESHOLD"), tip);
    // Case folding applies to the whole key, including multiword and abbreviated ones.
    EXPECT_EQ (kl24::tips::lookup ("sc hpf slope"), kl24::tips::lookup ("SC HPF slope"));

    // A key with extra words, a prefix, or an empty key finds nothing, so matching is exact rather
    // than by substring.
    EXPECT_TRUE (kl24::tips::lookup ("Threshold knob").isEmpty());
    EXPECT_TRUE (kl24::tips::lookup ("Thresh").isEmpty());
    EXPECT_TRUE (kl24::tips::lookup ("").isEmpty());
}

// Every pair is compared once, case-insensitively, since lookup ignores case and two keys
// differing only in case would collide.
TEST (Tips, KeysAreUniqueSoNoEntryIsShadowed)
{
    for (size_t i = 0; i < kl24::tips::entries.size(); ++i)
        for (size_t j = i + 1; j < kl24::tips::entries.size(); ++j)
            EXPECT_FALSE (juce::String (kl24::tips::entries[i].key).equalsIgnoreCase (kl24::tips::entries[j].key))
                << kl24::tips::entries[i].key;
}

TEST (Tips, EveryKeyTheEditorUsesHasAText)
{
    // Keys named by the editor's component inventory, its screen regions and the two page views.
    const char* const keys[] = {
        "Input trim", "ADAPTIVE switch", "SIDECHAIN switch", "Power", "Undo", "Redo", "Save", "Presets", "About",
        "A/B", "Screen lock", "Value readout", "Safety clip", "VU reference", "Stereo link", "Smooth peak",
        "Sidechain listen", "SC HPF slope", "Drive comp", "Previous preset", "Next preset", "Window size",
        "Manual", "Notices", "Support", "Preset name", "New folder name", "Preset folder", "Save confirmation",
        "Save cancellation", "IN meter", "OUT meter", "Sidechain page", "Gain-reduction bar", "VU face",
        "Dynamics page", "Character page", "Character AMOUNT readout", "Previous page", "Next page",
    };
    // Only presence is required here; the wording of most entries is free to change.
    for (const auto* key : keys)
        EXPECT_TRUE (kl24::tips::lookup (key).isNotEmpty()) << key;

    // Knobs use their display names, and every knob tip explains reset and typed entry.
    for (const auto& control : kl24::controls)
    {
        const auto tip = kl24::tips::lookup (control.name);
        // The length check rules out a tip that is only the shared ending.
        EXPECT_TRUE (tip.endsWith (knobEnding)) << control.name;
        EXPECT_GT (tip.length(), knobEnding.length()) << control.name;
    }
}

TEST (Tips, TextsKeepTheirLineBreaksAndTypographicCharacters)
{
    struct Case
    {
        const char* key;
        const char* text;
    };
    // The expected texts are copied exactly, with embedded newlines; "Contour" shows a knob tip
    // ending with the shared paragraph.
    const Case cases[] = {
        { "Power", "Bypass." },
        { "Undo", "Undo: restore the previous parameter\nedit or preset selection." },
        { "Stereo link", "Stereo link: at 100 %, both channels receive the same compression. Lower values let each "
                         "respond more to its own level. External keys remain linked.\n\nDouble-click to reset to 100 %." },
        { "IN meter", "Input: shows the peak level after Input Trim, in dBFS. Amber begins at \xe2\x88\x92"
                      "6 dBFS; red at \xe2\x88\x92" "1 dBFS." },
        { "SIDECHAIN switch", "Sidechain source: INT listens to this track. EXT listens to the signal routed to "
                              "KL-24\xe2\x80\x99s sidechain input in your host." },
        { "ADAPTIVE switch", "Adaptive recovery: extends release after\nsustained compression, up to 3\xc3\x97.\n"
                             "Active only with the INT source." },
        { "Contour", "Contour: adjusts timing, knee and detector response together - left for tight/fast compression, "
                     "right for smooth/slow compression.\n\nDouble-click to reset;\nright-click to enter a value." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kl24::tips::lookup (c.key), utf8 (c.text)) << c.key;
}

TEST (Tips, HelpTipsNameTheMakersSiteAndSupportAddress)
{
    EXPECT_EQ (kl24::tips::lookup ("Manual"), "Manual: open the user manual\non tolvane.audio.");
    EXPECT_EQ (kl24::tips::lookup ("Support"), "Support: open the support page.\nEmail support@tolvane.audio.");

    const auto about = kl24::tips::lookup ("About");
    EXPECT_TRUE (about.startsWith ("About: "));
    // The About tip must stay exactly two lines.
    EXPECT_EQ (juce::StringArray::fromLines (about).size(), 2);
}
} // namespace
