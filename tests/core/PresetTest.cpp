/*
 * Tests how the processor loads, saves, lists and steps through presets, and how hosts hand preset
 * text over as state. A table of the factory set is compared value by value with what each factory
 * preset loads; presetText builds preset files of any schema version from a map of id to text,
 * which the Presets fixture writes into a scratch folder and loads. Values are set and read
 * through SessionFixture's helpers. Failing loads and saves are checked to leave the parameter
 * values, the current preset's name and the undo history as they were.
 */
#include "BinaryData.h"
#include "presets/PresetCatalogue.h"
#include "SessionFixture.h"

#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

#include <array>
#include <clocale>
#include <locale>
#include <vector>

namespace
{
// The factory set as published: category, name and the twenty stored values.
struct FactoryRow
{
    // Category and name as the catalogue reports them, compared exactly.
    const char* category;
    const char* name;
    // Real-unit values in the order of factoryColumns; sidechainSlope, bypass and safetyClip have
    // no column.
    std::array<float, 20> values;
};

// The twenty ids a schema-9 factory preset stores: all 23 parameters but bypass, safetyClip and
// sidechainSlope.
const std::array<const char*, 20> factoryColumns { "threshold", "ratio",     "attack",  "release",       "knee",
                                                   "makeup",    "sidechainHPF", "drive", "contour",      "air",
                                                   "sidechainGain", "warmth", "output", "mix",           "sidechainSource",
                                                   "adaptiveRecovery", "inputTrim", "link", "smoothPeak", "driveComp" };

// Rows in the order factoryPresets() returns them; other tests rely on positions such as 0 Lead
// Level, 3 Tight Pop, 4 Bus Glue and 25 Init.
const std::vector<FactoryRow> factoryTable {
    { "Vocals", "Lead Level", { -24, 3, 8, 120, 8, 4, 80, 10, 20, 15, 0, 20, 0, 100, 0, 1, 0, 100, 1, 1 } },
    { "Vocals", "Rap Upfront", { -28, 6, 2, 60, 3, 7, 120, 30, -20, 25, 0, 30, -0.1f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Vocals", "Smooth Ballad", { -22, 2.5f, 15, 250, 12, 3, 60, 5, 60, 20, 0, 30, 0, 100, 0, 1, 0, 100, 1, 1 } },
    { "Vocals", "Tight Pop", { -26, 5, 3, 70, 4, 6, 100, 20, -30, 30, 0, 25, -0.1f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Drums", "Bus Glue", { -20, 2, 30, 200, 6, 2, 60, 15, 30, 10, 0, 20, 0, 100, 0, 1, 0, 100, 1, 1 } },
    { "Drums", "Kick Control", { -16, 4, 10, 60, 6, 3, 0, 10, -20, 0, 0, 30, 0, 100, 0, 0, 0, 100, 1, 1 } },
    { "Drums", "Overheads Gentle", { -20, 2, 25, 150, 10, 2, 120, 0, 40, 25, 0, 0, 0, 100, 0, 0, 0, 100, 1, 1 } },
    { "Drums", "Room Crush", { -36, 12, 1, 120, 2, 12, 0, 50, -50, 30, 0, 40, -2.3f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Drums", "Snare Snap", { -18, 4, 15, 80, 4, 4, 0, 25, -40, 20, 0, 15, -0.1f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Bass", "Even Bass", { -22, 4, 20, 150, 8, 4, 0, 10, 30, 0, 0, 30, 0, 100, 0, 1, 0, 100, 1, 1 } },
    { "Bass", "Tight Pick", { -20, 5, 5, 80, 4, 4, 0, 20, -30, 15, 0, 20, -0.1f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Bass", "Warm DI", { -20, 3, 15, 120, 10, 3, 0, 35, 20, 0, 0, 60, -0.2f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Guitars & Keys", "Acoustic Even", { -22, 3, 12, 120, 8, 3, 80, 0, 20, 25, 0, 10, 0, 100, 0, 0, 0, 100, 1, 1 } },
    { "Guitars & Keys", "Electric Body", { -18, 3, 20, 150, 8, 2, 100, 20, 0, 10, 0, 30, -0.1f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Guitars & Keys", "Piano Gentle", { -18, 2, 25, 200, 12, 2, 0, 0, 50, 10, 0, 0, 0, 100, 0, 1, 0, 100, 1, 1 } },
    { "Mix Bus", "Dense Modern", { -20, 3, 10, 120, 6, 3, 80, 15, 0, 15, 0, 20, 0, 100, 0, 0, 0, 100, 1, 1 } },
    { "Mix Bus", "Gentle Glue", { -14, 1.5f, 30, 300, 12, 1, 60, 0, 40, 0, 0, 0, 0, 100, 0, 1, 0, 100, 1, 1 } },
    { "Mix Bus", "Stereo Width-Safe", { -16, 2, 20, 200, 10, 1.5f, 80, 0, 30, 0, 0, 0, 0, 100, 0, 0, 0, 60, 1, 1 } },
    { "Parallel", "Bass Weight", { -34, 8, 5, 150, 4, 8, 0, 25, 20, 0, 0, 40, -0.1f, 40, 0, 0, 0, 100, 1, 1 } },
    { "Parallel", "NY Drums", { -40, 10, 1, 100, 0, 10, 0, 30, -30, 20, 0, 30, -0.1f, 40, 0, 0, 0, 100, 1, 1 } },
    { "Parallel", "Vocal Lift", { -36, 6, 3, 120, 6, 8, 120, 20, 0, 30, 0, 20, -0.1f, 35, 0, 0, 0, 100, 1, 1 } },
    { "Sidechain", "Kick Duck Fast", { -24, 6, 1, 120, 6, 0, 0, 0, -25, 0, 0, 0, 0, 100, 1, 0, 0, 100, 1, 1 } },
    { "Sidechain", "Kick Duck Smooth", { -24, 4, 5, 300, 10, 0, 0, 0, 20, 0, 0, 0, 0, 100, 1, 0, 0, 100, 1, 1 } },
    { "Character", "Air & Drive Showcase", { -20, 3, 10, 120, 8, 2, 0, 75, 0, 60, 0, 40, -1, 100, 0, 0, 0, 100, 1, 1 } },
    { "Character", "Warm Tape-ish", { -18, 2, 20, 150, 12, 1, 0, 55, 30, 10, 0, 70, -0.4f, 100, 0, 0, 0, 100, 1, 1 } },
    { "Utility", "Init", { 0, 4, 10, 100, 6, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 1, 1 } },
};

// Builds text laid out like a saved file: XML declaration, CRLF line ends and two-space indented
// PARAM elements; std::map emits them sorted by id, not in host order.
juce::String presetText (int schema, const std::map<std::string, juce::String>& values)
{
    // The schema number is the root's only attribute; the schema-1 case strips it afterwards.
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KL24State schemaVersion=\"" + juce::String (schema) + "\">\r\n");
    for (const auto& [id, v] : values)
        text << "  <PARAM id=\"" << id << "\" value=\"" << v << "\"/>\r\n";
    return text + "</KL24State>\r\n";
}

// Every stored parameter of a complete schema-10 preset.
std::map<std::string, juce::String> completeValues()
{
    // All values lie in range and most differ from their defaults, e.g. mix 90 and link 80 against
    // 100, so a load that took effect can be seen.
    return { { "threshold", "-20" }, { "ratio", "3" },       { "attack", "12" },         { "release", "150" },
             { "knee", "8" },        { "makeup", "2" },      { "sidechainHPF", "90" },   { "drive", "20" },
             { "contour", "10" },    { "air", "5" },         { "sidechainGain", "3" },   { "sidechainSource", "1" },
             { "warmth", "25" },     { "output", "-1" },     { "adaptiveRecovery", "1" }, { "inputTrim", "-2" },
             { "mix", "90" },        { "link", "80" },       { "smoothPeak", "1" },      { "driveComp", "1" },
             { "sidechainSlope", "1" } };
}

class Presets : public SessionFixture
{
protected:
    // Sets clamped to -1 first, so a test can tell a count that loadPreset wrote from one it left
    // alone.
    bool load (const juce::File& file, juce::String& error, int& clamped)
    {
        clamped = -1;
        return processor.loadPreset (file, error, &clamped);
    }

    juce::File presetFile (const juce::String& name, const juce::String& text)
    {
        // Files written here lie outside the user folder, so their category is User, as
        // UserCategoriesFollowTheFolders shows.
        auto file = scratch.getFile().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }
};

TEST_F (Presets, EveryFactoryPresetLoadsTheValuesOfTheTable)
{
    const auto& factory = processor.factoryPresets();
    ASSERT_EQ (factory.size(), static_cast<int> (factoryTable.size()));

    // Starting with bypass, safety clip and slope on shows below that a preset leaves the first
    // two alone and sets the slope back to 0.
    set ("bypass", 1.0f);
    set ("safetyClip", 1.0f);
    set ("sidechainSlope", 1.0f);

    for (size_t i = 0; i < factoryTable.size(); ++i)
    {
        const auto& row = factoryTable[i];
        const auto& info = factory[static_cast<int> (i)];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (info.category, row.category);
        EXPECT_EQ (info.name, row.name);
        EXPECT_TRUE (info.isFactory);
        // The embedded text keeps the saved-file layout, so it can also be handed to the processor
        // as host state.
        EXPECT_TRUE (info.embeddedXml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

        juce::String error;
        int clamped = -1;
        ASSERT_TRUE (processor.loadPreset (info, error, &clamped)) << error;
        // Factory values lie inside their ranges, so nothing may be counted as clamped.
        EXPECT_EQ (clamped, 0);
        for (size_t c = 0; c < factoryColumns.size(); ++c)
            EXPECT_NEAR (value (factoryColumns[c]), row.values[c], 1.0e-4f) << factoryColumns[c];

        // Schema 9 predates the slope; bypass and the safety clip are never taken from a preset.
        EXPECT_FLOAT_EQ (value ("sidechainSlope"), 0.0f);
        EXPECT_FLOAT_EQ (value ("bypass"), 1.0f);
        EXPECT_FLOAT_EQ (value ("safetyClip"), 1.0f);
        EXPECT_EQ (processor.presetName(), row.name);
        EXPECT_EQ (processor.presetCategory(), row.category);
        EXPECT_TRUE (processor.presetIsFactory());
        EXPECT_FALSE (processor.presetModified());
        // Each load is recorded as one undo step with this description.
        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Load preset");
    }
}

TEST_F (Presets, InitHoldsTheParameterDefaults)
{
    // Init is the last factory preset.
    const auto& init = processor.factoryPresets().getLast();
    ASSERT_EQ (init.name, "Init");
    // A second processor serves only as the source of the parameter list and of untouched
    // defaults.
    KL24Processor fresh;
    juce::String error;
    for (auto* p : fresh.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged->paramID != "bypass" && ranged->paramID != "safetyClip")
            set (ranged->paramID, ranged->getNormalisableRange().end); // away from every default
    // Every stored parameter was moved to its range's end first, so any value Init leaves unset
    // fails the check below.
    ASSERT_TRUE (processor.loadPreset (init, error, nullptr)) << error;
    for (auto* p : fresh.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged->paramID == "sidechainSlope") // not stored by schema 9: off, which is also its default
            continue;
        // bypass and safetyClip were never moved, so they pass at their defaults too.
        EXPECT_NEAR (value (ranged->paramID), ranged->convertFrom0to1 (ranged->getDefaultValue()), 1.0e-4f) << ranged->paramID;
    }
}

TEST_F (Presets, FactoryResourcesAreNamedAfterTheirPresets)
{
    juce::StringArray names;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        names.add (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]));

    // Resources are named after the preset with & spelled out, e.g. Air & Drive Showcase becomes
    // Air and Drive Showcase.kl24preset.
    for (const auto& row : factoryTable)
        EXPECT_TRUE (names.contains (juce::String (row.name).replace ("&", "and") + ".kl24preset")) << row.name;
}

TEST_F (Presets, OlderSchemasLoadWithTheSoundTheyHad)
{
    auto values = completeValues();
    // Schema 9 has no slope; setting it to 1 first shows the load resets it to 0 instead of
    // keeping it.
    values.erase ("sidechainSlope");
    set ("sidechainSlope", 1.0f);

    juce::String error;
    int clamped = 0;
    ASSERT_TRUE (load (presetFile ("nine.kl24preset", presetText (9, values)), error, clamped)) << error;
    EXPECT_FLOAT_EQ (value ("sidechainSlope"), 0.0f);
    EXPECT_FLOAT_EQ (value ("link"), 80.0f);

    // Schema 6 also lacks link, smoothPeak and driveComp, which load as 100, 0 and 0; the last two
    // thus differ from their default of 1, keeping the sound older presets had.
    for (auto id : { "link", "smoothPeak", "driveComp" })
        values.erase (id);
    ASSERT_TRUE (load (presetFile ("six.kl24preset", presetText (6, values)), error, clamped)) << error;
    EXPECT_FLOAT_EQ (value ("link"), 100.0f);
    EXPECT_FLOAT_EQ (value ("smoothPeak"), 0.0f);
    EXPECT_FLOAT_EQ (value ("driveComp"), 0.0f);
    EXPECT_FLOAT_EQ (value ("mix"), 90.0f);
    // Name from the file name; category User because the scratch folder is outside the user
    // folder.
    EXPECT_EQ (processor.presetName(), "six");
    EXPECT_EQ (processor.presetCategory(), "User");
    EXPECT_FALSE (processor.presetIsFactory());

    // Schema 1 keeps only the first seven controls.
    ASSERT_TRUE (load (presetFile ("one.kl24preset", presetText (1, completeValues()).replace (" schemaVersion=\"1\"", "")), error, clamped)) << error;
    // The file holds drive 20, mix 90 and source 1, yet with the schema attribute gone only the
    // first seven controls are read, and these three come out at 0, 100 and 0 rather than the
    // previous load's values.
    EXPECT_FLOAT_EQ (value ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (value ("drive"), 0.0f);
    EXPECT_FLOAT_EQ (value ("mix"), 100.0f);
    EXPECT_FLOAT_EQ (value ("sidechainSource"), 0.0f);
}

TEST_F (Presets, OutOfRangeValuesAreClampedAndCounted)
{
    auto values = completeValues();
    values["threshold"] = "-80";
    values["ratio"] = "50";
    values["link"] = "100";
    juce::String error;
    int clamped = 0;
    ASSERT_TRUE (load (presetFile ("loud.kl24preset", presetText (10, values)), error, clamped)) << error;
    // threshold -80 clamps to -60 and ratio 50 to 20; link 100 is its own maximum and is not
    // counted, giving 2.
    EXPECT_EQ (clamped, 2);
    EXPECT_FLOAT_EQ (value ("threshold"), -60.0f);
    EXPECT_FLOAT_EQ (value ("ratio"), 20.0f);
}

TEST_F (Presets, OneUnreadableValueFailsTheWholeLoad)
{
    juce::String error;
    // factory[4] is Bus Glue; its state is the baseline every failed load must leave intact.
    ASSERT_TRUE (processor.loadPreset (processor.factoryPresets()[4], error, nullptr));
    const auto before = allValues();
    const auto historyBefore = processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands();

    // A word, an empty value and exponent notation for 1 are each refused, the last although it
    // reads as a number.
    const std::vector<std::pair<std::string, juce::String>> damage { { "threshold", "abc" },
                                                                     { "mix", "" },
                                                                     { "driveComp", "1e0" } };
    for (const auto& [id, text] : damage)
    {
        SCOPED_TRACE (id);
        auto values = completeValues();
        values[id] = text;
        int clamped = 7;
        EXPECT_FALSE (load (presetFile ("bad.kl24preset", presetText (10, values)), error, clamped));
        // The error names the offending id.
        EXPECT_EQ (error, "Incomplete or invalid preset: " + juce::String (id));
        EXPECT_EQ (allValues(), before);
        EXPECT_EQ (processor.presetName(), "Bus Glue");
        // A refused load adds no undo step.
        EXPECT_EQ (processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), historyBefore);
    }

    auto values = completeValues();
    values.erase ("sidechainSlope");
    int clamped = 0;
    // A schema-10 file must carry the slope; leaving it out is an error, where schema 9 set it to
    // 0.
    EXPECT_FALSE (load (presetFile ("short.kl24preset", presetText (10, values)), error, clamped));
    EXPECT_EQ (error, "Incomplete or invalid preset: sidechainSlope");
    EXPECT_EQ (allValues(), before);
}

TEST_F (Presets, FilesThatAreNoPresetsAreRefused)
{
    const auto good = presetText (10, completeValues());
    // A well-formed preset padded with a comment of 200000 × 8 = 1.6 million characters, still
    // refused.
    juce::String huge = good.replace ("</KL24State>", "<!-- " + juce::String::repeatedString ("padding ", 200000) + "--></KL24State>");
    juce::MemoryBlock binary (2048);
    // Seeded random bytes, so the binary file is the same on every run.
    juce::Random (7).fillBitsRandomly (binary.getData(), binary.getSize());

    // The cut after indexOf("schemaVersion") + 17 keeps schemaVersion="10 and stops before the
    // closing quote; versions 11, 0 and 9.5 are readable files with an unsupported number.
    const std::vector<std::tuple<const char*, juce::String, juce::String>> texts {
        { "huge", huge, "This is not an KL-24 preset." },
        { "truncated", good.substring (0, good.length() / 2), "This is not an KL-24 preset." },
        { "cut inside the root tag", good.substring (0, good.indexOf ("schemaVersion") + 17), "This is not an KL-24 preset." },
        { "other root", good.replace ("KL24State", "Preset"), "This is not an KL-24 preset." },
        { "empty", "", "This is not an KL-24 preset." },
        { "plain text", "threshold = -20", "This is not an KL-24 preset." },
        { "entities", "<!DOCTYPE KL24State [<!ENTITY x \"1\">]>" + good.fromFirstOccurrenceOf ("?>", false, false), "This is not an KL-24 preset." },
        { "schema 11", good.replace ("schemaVersion=\"10\"", "schemaVersion=\"11\""), "Unsupported preset version." },
        { "schema 0", good.replace ("schemaVersion=\"10\"", "schemaVersion=\"0\""), "Unsupported preset version." },
        { "schema 9.5", good.replace ("schemaVersion=\"10\"", "schemaVersion=\"9.5\""), "Unsupported preset version." },
    };

    // A value off its default, so the unchanged check below would catch a load that reset it.
    set ("threshold", -7.0f);
    const auto before = allValues();
    juce::String error;
    int clamped = 0;

    for (const auto& [name, text, message] : texts)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (load (presetFile ("x.kl24preset", text), error, clamped));
        EXPECT_EQ (error, message);
    }

    const auto binaryFile = scratch.getFile().getChildFile ("binary.kl24preset");
    binaryFile.replaceWithData (binary.getData(), binary.getSize());
    EXPECT_FALSE (load (binaryFile, error, clamped));
    EXPECT_EQ (error, "This is not an KL-24 preset.");
    // A file that does not exist gets the same message as one that is no preset.
    EXPECT_FALSE (load (scratch.getFile().getChildFile ("missing.kl24preset"), error, clamped));
    EXPECT_EQ (error, "This is not an KL-24 preset.");
    // Loading the scratch folder itself must fail too; its message is not checked.
    EXPECT_FALSE (load (scratch.getFile(), error, clamped));

    EXPECT_EQ (allValues(), before);
    // No refused load left an undo step behind.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (Presets, SavingWritesTheFileFormatAndBecomesTheCurrentPreset)
{
    set ("threshold", -21.5f);
    set ("bypass", 1.0f);
    set ("safetyClip", 1.0f);
    processor.switchAB();
    juce::String error;
    ASSERT_TRUE (processor.loadPreset (processor.factoryPresets()[0], error, nullptr));
    // Changing threshold after the load makes the preset modified; saving must clear that and make
    // the new file the current preset.
    set ("threshold", -21.5f);

    // Saved two folders deep, so the category becomes the relative path Drums/Kicks.
    const auto file = userFolder().getChildFile ("Drums/Kicks/Punch.kl24preset");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (processor.savePreset (file, error)) << error;
    // Saving is recorded in the undo history under its own description.
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Save preset");
    EXPECT_EQ (processor.presetName(), "Punch");
    EXPECT_EQ (processor.presetCategory(), "Drums/Kicks");
    EXPECT_FALSE (processor.presetIsFactory());
    EXPECT_EQ (processor.presetFile(), file);
    EXPECT_FALSE (processor.presetModified());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Once every CRLF is removed no lone LF or CR remains, so the file uses CRLF throughout.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"threshold\" value=\""));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KL24State");
    EXPECT_EQ (xml->getStringAttribute ("schemaVersion"), "10");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    // Schema 10 stores 21 parameters: all 23 but bypass and safetyClip, whose absence the loop
    // checks.
    EXPECT_EQ (xml->getNumChildElements(), 21);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_NE (child->getStringAttribute ("id"), "bypass");
        EXPECT_NE (child->getStringAttribute ("id"), "safetyClip");
    }

    // Nothing but the preset itself is left in its folder.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // Loading it back gives the same sound.
    const auto saved = allValues();
    // Moved away so that the reload has to restore it.
    set ("threshold", 0.0f);
    int clamped = -1;
    ASSERT_TRUE (load (file, error, clamped)) << error;
    EXPECT_EQ (clamped, 0);
    EXPECT_EQ (allValues(), saved);
}

// A host application may install a C++ locale with a comma decimal and a thousands separator.
TEST_F (Presets, APresetSavedUnderTheHostsCppLocaleLoadsAnywhere)
{
    // The German locale uses a comma decimal and a dot thousands separator, so release 1234 and
    // threshold -21.5 exercise both.
    const auto german = germanLocale();
    if (! german)
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    set ("release", 1234.0f);
    set ("threshold", -21.5f);
    const auto file = userFolder().getChildFile ("Localised.kl24preset");
    file.getParentDirectory().createDirectory();
    juce::String error;
    // std::locale::global also sets the C locale when the locale has a name, so after restoring
    // the C++ locale the C locale is set back to C as well.
    const auto previous = std::locale::global (*german);
    const bool written = processor.savePreset (file, error);
    std::locale::global (previous);
    std::setlocale (LC_ALL, "C");
    ASSERT_TRUE (written) << error;

    const auto saved = allValues();
    // Moved away so the reload has to bring back 1234.
    set ("release", 100.0f);
    int clamped = -1;
    ASSERT_TRUE (load (file, error, clamped)) << error;
    EXPECT_EQ (allValues(), saved);
}

TEST_F (Presets, AFolderThatCannotBeWrittenChangesNothing)
{
    juce::String error;
    // A valid preset in a folder that is then made read-only, to try both replacing a file and
    // creating one.
    const auto existing = writeUserFile ("Locked/Keep.kl24preset", presetText (10, completeValues()));
    const auto original = existing.loadFileAsString();
    ASSERT_TRUE (processor.loadPreset (processor.factoryPresets()[3], error, nullptr));
    set ("threshold", -33.0f);
    const auto history = processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands();

    const auto locked = existing.getParentDirectory();
    ASSERT_TRUE (locked.setReadOnly (true));

    // Permissions do not bind the superuser; test as an ordinary user then.
    const bool asRoot = geteuid() == 0;
    if (asRoot)
    {
        // Switch the effective user away from the superuser so the read-only bit applies; it is
        // switched back before the folder is made writable again.
        ASSERT_EQ (seteuid (65534), 0);
    }

    const bool replaced = processor.savePreset (existing, error);
    const bool created = processor.savePreset (locked.getChildFile ("New.kl24preset"), error);

    if (asRoot)
    {
        ASSERT_EQ (seteuid (0), 0);
    }
    locked.setReadOnly (false);

    EXPECT_FALSE (replaced);
    EXPECT_FALSE (created);
    EXPECT_EQ (error, "Could not write preset file.");
    EXPECT_EQ (existing.loadFileAsString(), original);
    // Only the original file remains, so a failed save leaves no temporary file behind.
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    // factory[3] is Tight Pop; a failed save must not change the current preset.
    EXPECT_EQ (processor.presetName(), "Tight Pop");
    EXPECT_EQ (processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), history);

    // A missing folder and an empty File are both refused.
    EXPECT_FALSE (processor.savePreset (userFolder().getChildFile ("No Such Folder/x.kl24preset"), error));
    EXPECT_FALSE (processor.savePreset (juce::File(), error));
}

TEST_F (Presets, AWriteCutShortLeavesTheOldFileWhole)
{
    juce::String error;
    const auto existing = writeUserFile ("Keep.kl24preset", presetText (10, completeValues()));
    const auto original = existing.loadFileAsString();

    // A file-size limit makes the write fail part-way, as a full disk does.
    std::signal (SIGXFSZ, SIG_IGN);
    // The signal for exceeding the file-size limit would otherwise end the process; ignored, the
    // write just fails.
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit tiny = previous;
    // 64 bytes is less than the preset text, so the write stops part-way.
    tiny.rlim_cur = 64;
    setrlimit (RLIMIT_FSIZE, &tiny);
    const bool saved = processor.savePreset (existing, error);
    // Limit and signal handler are put back at once, so later tests run under the normal ones.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, SIG_DFL);

    EXPECT_FALSE (saved);
    EXPECT_EQ (error, "Could not write preset file.");
    // The original text is intact and no partial or temporary file sits beside it.
    EXPECT_EQ (existing.loadFileAsString(), original);
    EXPECT_EQ (existing.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (Presets, TheCatalogueListsFactoryThenUserPresetsInOrder)
{
    const auto text = presetText (10, completeValues());
    // Mixed case, numbers inside names and nested folders; notes.txt is not a preset and must not
    // be listed.
    for (auto path : { "Zeta.kl24preset", "alpha.kl24preset", "Kicks/Tight.kl24preset", "Drums/Kicks/b.kl24preset",
                       "Drums/Kicks/a 10.kl24preset", "Drums/Kicks/a 9.kl24preset", "drums/Low.kl24preset",
                       "Drums/High.kl24preset", "Kicks/notes.txt" })
        writeUserFile (path, text);
    // A link back up the tree must neither hang the search nor list presets twice over.
    userFolder().getChildFile ("Kicks/loop").createSymbolicLink (userFolder(), true);

    // Expected: the user folder's own presets first as User, then folders by path, with Drums and
    // drums alike so High precedes Low, names in number order so a 9 precedes a 10, and the
    // symbolic link adding nothing.
    const auto catalogue = processor.presetCatalogue();
    juce::StringArray users;
    for (int i = 0; i < catalogue.size(); ++i)
    {
        if (i < static_cast<int> (factoryTable.size()))
            EXPECT_TRUE (catalogue[i].isFactory);
        else
            users.add (catalogue[i].category + "|" + catalogue[i].name);
    }

    const juce::StringArray expected { "User|alpha", "User|Zeta", "Drums|High", "drums|Low",
                                       "Drums/Kicks|a 9", "Drums/Kicks|a 10", "Drums/Kicks|b", "Kicks|Tight" };
    EXPECT_EQ (users.joinIntoString (", "), expected.joinIntoString (", "));
    // The last entry keeps the file it came from.
    EXPECT_EQ (catalogue.getLast().file, userFolder().getChildFile ("Kicks/Tight.kl24preset"));
}

TEST_F (Presets, UserCategoriesFollowTheFolders)
{
    // Top-level presets and those outside the user folder are both in User; subfolders give their
    // path with forward slashes.
    EXPECT_EQ (KL24Processor::userCategory (userFolder().getChildFile ("a.kl24preset")), "User");
    EXPECT_EQ (KL24Processor::userCategory (userFolder().getChildFile ("Drums/Kicks/a.kl24preset")), "Drums/Kicks");
    EXPECT_EQ (KL24Processor::userCategory (scratch.getFile().getChildFile ("elsewhere/a.kl24preset")), "User");
    // The user folder sits under the application-data folder.
    EXPECT_EQ (userFolder(), kl24::UserFolders::applicationData().getChildFile ("Tolvane Audio/KL-24/Presets"));
}

TEST_F (Presets, SteppingWrapsAtBothEnds)
{
    writeUserFile ("Last.kl24preset", presetText (10, completeValues()));
    const int count = processor.presetCatalogue().size();
    juce::String error;

    // With no current preset a backward step lands on the last entry, here the one user file, and
    // a forward step from there wraps to the first factory preset.
    EXPECT_EQ (processor.stepPreset (-1, error), count - 1); // no current preset: the last entry
    EXPECT_EQ (processor.presetName(), "Last");
    EXPECT_EQ (processor.stepPreset (1, error), 0);          // past the end: the first factory preset
    EXPECT_EQ (processor.presetName(), "Lead Level");
    EXPECT_EQ (processor.stepPreset (0, error), count - 1);
    EXPECT_EQ (processor.stepPreset (1, error), 0);
    EXPECT_EQ (processor.stepPreset (1, error), 1);
    EXPECT_EQ (processor.presetName(), "Rap Upfront");

    KL24Processor fresh;
    // A processor with nothing loaded steps forward to the first entry.
    EXPECT_EQ (fresh.stepPreset (1, error), 0);
}

TEST_F (Presets, ModifiedMeansMovedBeyondTheTolerance)
{
    EXPECT_FALSE (processor.presetModified());
    set ("threshold", -5.0f);
    // Without a loaded preset there is nothing to differ from.
    EXPECT_FALSE (processor.presetModified()); // no preset loaded

    juce::String error;
    ASSERT_TRUE (processor.loadPresetNamed ("Drums/Bus Glue", error, nullptr)) << error;
    EXPECT_FALSE (processor.presetModified());
    // Bus Glue stores -20, so -20.1 already counts as modified; going back to -20 clears it, so
    // the state is compared each time, not latched.
    set ("threshold", -20.1f);
    EXPECT_TRUE (processor.presetModified());
    set ("threshold", -20.0f);
    EXPECT_FALSE (processor.presetModified());

    // Bypass and the safety clip are not part of a preset's sound.
    set ("bypass", 1.0f);
    // Bypass and the safety clip leave the preset unmodified, while release 201 against the stored
    // 200 does not.
    set ("safetyClip", 1.0f);
    EXPECT_FALSE (processor.presetModified());
    set ("release", 201.0f);
    EXPECT_TRUE (processor.presetModified());
}

TEST_F (Presets, PresetsCanBeFoundByNameOrCategoryAndName)
{
    // A user preset with a factory preset's name, to show which one is found.
    writeUserFile ("Drums/Bus Glue.kl24preset", presetText (10, completeValues()));
    juce::String error;

    ASSERT_TRUE (processor.loadPresetNamed ("Bus Glue", error, nullptr)) << error;
    EXPECT_TRUE (processor.presetIsFactory()); // factory presets come first
    // Category and name joined by a slash, matched ignoring case.
    ASSERT_TRUE (processor.loadPresetNamed ("guitars & keys/piano gentle", error, nullptr)) << error;
    EXPECT_EQ (processor.presetName(), "Piano Gentle");

    const auto file = scratch.getFile().getChildFile ("Loose.kl24preset");
    file.replaceWithText (presetText (10, completeValues()));
    // A full path loads the file directly, here from outside the user folder.
    ASSERT_TRUE (processor.loadPresetNamed (file.getFullPathName(), error, nullptr)) << error;
    EXPECT_EQ (processor.presetName(), "Loose");

    EXPECT_FALSE (processor.loadPresetNamed ("Nothing Like It", error, nullptr));
    EXPECT_EQ (error, "No preset named Nothing Like It");
}

TEST (HostPrograms, OnlyTheAudioUnitWrapperSeesTheFactoryPresets)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    KL24Processor vst3 (juce::AudioProcessor::wrapperType_VST3);
    // Outside the AudioUnit wrapper there is one program named Default for any index, and program
    // changes are ignored.
    EXPECT_EQ (vst3.getNumPrograms(), 1);
    EXPECT_EQ (vst3.getProgramName (0), "Default");
    EXPECT_EQ (vst3.getProgramName (4), "Default");
    vst3.setCurrentProgram (4);
    EXPECT_EQ (vst3.presetName(), "");
    EXPECT_EQ (vst3.getCurrentProgram(), 0);

    KL24Processor au (juce::AudioProcessor::wrapperType_AudioUnit);
    EXPECT_EQ (au.getNumPrograms(), static_cast<int> (factoryTable.size()));
    // AudioUnit programs are the 26 factory presets as Category: Name; index 26 is past the end
    // and is named Default.
    EXPECT_EQ (au.getProgramName (4), "Drums: Bus Glue");
    EXPECT_EQ (au.getProgramName (25), "Utility: Init");
    EXPECT_EQ (au.getProgramName (26), "Default");
    EXPECT_EQ (au.getCurrentProgram(), 0);
    au.setCurrentProgram (4);
    EXPECT_EQ (au.presetName(), "Bus Glue");
    EXPECT_EQ (au.getCurrentProgram(), 4);
    // -1 and 26 are out of range and leave program 4 selected.
    au.setCurrentProgram (-1);
    au.setCurrentProgram (26);
    EXPECT_EQ (au.getCurrentProgram(), 4);
}

TEST (FactoryList, UsesDefaultsSkipsOthersAndSortsByCategory)
{
    const std::string named = "<KL24State schemaVersion=\"9\" category=\"Drums\" name=\"Zed\"/>";
    const std::string anonymous = "<KL24State schemaVersion=\"9\"/>";
    const std::string unknown = "<KL24State category=\"Zzz Custom\" name=\"A\"/>";
    const std::string vocals = "<KL24State category=\"Vocals\" name=\"B\"/>";
    const std::string broken = "<KL24State";
    // Each entry is a resource file name, its data and its size.
    const auto list = kl24::PresetCatalogue::buildFactoryList ({
        { "Zed.kl24preset", named.data(), static_cast<int> (named.size()) },
        { "Lonely One.KL24PRESET", anonymous.data(), static_cast<int> (anonymous.size()) },
        { "A.kl24preset", unknown.data(), static_cast<int> (unknown.size()) },
        { "B.kl24preset", vocals.data(), static_cast<int> (vocals.size()) },
        { "broken.kl24preset", broken.data(), static_cast<int> (broken.size()) },
        { "font.ttf", named.data(), static_cast<int> (named.size()) },
    });

    juce::StringArray order;
    for (const auto& info : list)
        order.add (info.category + "|" + info.name);
    // Sorted by the factory category order, not alphabetically (Vocals before Drums), the unlisted
    // category last; a missing name comes from the file name, a missing category is Utility, the
    // extension is matched ignoring case, and broken XML or another extension is skipped.
    EXPECT_EQ (order.joinIntoString (", "), "Vocals|B, Drums|Zed, Utility|Lonely One, Zzz Custom|A");
}
} // namespace

// Hosts apply the plug-in's LV2 and VST3 presets by handing their text over as the state.
class HostPresets : public Presets
{
protected:
    void handOver (const juce::String& text)
    {
        // Passes the UTF-8 bytes without a terminator, as a host restoring stored state does.
        processor.setStateInformation (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
    }

    // Messages the processor passes to showRefusedPreset.
    juce::StringArray shown;
};

TEST_F (HostPresets, AFactoryPresetsTextLoadsAsTheEditorLoadsIt)
{
    set ("bypass", 1.0f);
    set ("safetyClip", 1.0f);
    // editorPage belongs to the session; a preset handed over as state must leave it at 2.
    processor.editorPage.store (2);
    const auto& factory = processor.factoryPresets();

    juce::String error;
    // A second processor, also with bypass and safety clip on, loads each preset through
    // loadPreset and gives the values a handover must match exactly.
    KL24Processor reference;
    reference.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    reference.parameters.getParameter ("safetyClip")->setValueNotifyingHost (1.0f);
    // Bus Glue, NY Drums and Air & Drive Showcase.
    for (const auto& preset : { factory[4], factory[19], factory[23] })
    {
        SCOPED_TRACE (preset.name);
        // Cleared each time so the undo description below belongs to this handover.
        processor.undoManager.clearUndoHistory();
        handOver (preset.embeddedXml);
        ASSERT_TRUE (reference.loadPreset (preset, error, nullptr)) << error;

        for (auto* p : processor.getParameters())
            EXPECT_EQ (p->getValue(), reference.getParameters()[p->getParameterIndex()]->getValue()) << p->getName (64);
        EXPECT_EQ (processor.presetName(), preset.name);
        EXPECT_EQ (processor.presetCategory(), preset.category);
        EXPECT_TRUE (processor.presetIsFactory());
        EXPECT_FALSE (processor.presetModified());
        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Load preset");
        EXPECT_EQ (processor.editorPage.load(), 2) << "a preset is no session";
    }
    // Neither was taken from any of the three presets.
    EXPECT_EQ (value ("bypass"), 1.0f);
    EXPECT_EQ (value ("safetyClip"), 1.0f);
}

TEST_F (HostPresets, TextOfAPresetFromElsewhereLoadsUnderItsOwnName)
{
    // The text carries its own category and name, which become the current preset's, not marked as
    // factory.
    auto text = presetText (10, completeValues()).replace ("<KL24State ", "<KL24State category=\"Mine\" name=\"Tight\" ");
    handOver (text);
    EXPECT_EQ (value ("threshold"), -20.0f);
    EXPECT_EQ (value ("mix"), 90.0f);
    EXPECT_EQ (processor.presetName(), "Tight");
    EXPECT_EQ (processor.presetCategory(), "Mine");
    EXPECT_FALSE (processor.presetIsFactory());
}

TEST_F (HostPresets, DamagedOrForeignTextIsRefusedWithItsReasonAndChangesNothing)
{
    juce::String error;
    ASSERT_TRUE (processor.loadPreset (processor.factoryPresets()[4], error, nullptr));
    // Refusals are reported through this callback; it captures the fixture, so it is cleared at
    // the end.
    processor.showRefusedPreset = [this] (const juce::String& text) { shown.add (text); };
    const auto before = allValues();
    const auto historyBefore = processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands();

    auto unreadable = completeValues();
    unreadable["ratio"] = "four";
    const juce::String good = processor.factoryPresets()[0].embeddedXml;
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { presetText (10, unreadable), "Incomplete or invalid preset: ratio" },
        { presetText (11, completeValues()), "Unsupported preset version." },
        { "<?xml version=\"1.0\"?>\n<OtherPluginState><PARAM id=\"threshold\" value=\"-3\"/></OtherPluginState>", "This is not an KL-24 preset." },
        { good.substring (0, good.length() / 2), "This is not an KL-24 preset." },
        { "<not xml at all", "This is not an KL-24 preset." },
    };
    for (const auto& [text, message] : cases)
    {
        shown.clear();
        handOver (text);
        // Exactly one message per refused text, the same one loadPreset gives for that fault.
        EXPECT_EQ (shown, juce::StringArray (message));
        EXPECT_EQ (allValues(), before);
        EXPECT_EQ (processor.presetName(), "Bus Glue");
        EXPECT_EQ (processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), historyBefore);
    }

    shown.clear();
    // Bytes that are not valid UTF-8 inside an attribute make the text no preset.
    const char invalidUtf8[] = "<KL24State name=\"\xff\xfe\"/>";
    processor.setStateInformation (invalidUtf8, static_cast<int> (sizeof (invalidUtf8) - 1));
    EXPECT_EQ (shown, juce::StringArray ("This is not an KL-24 preset."));
    EXPECT_EQ (allValues(), before);
    // Cleared so the processor no longer calls into the fixture.
    processor.showRefusedPreset = nullptr;
}
