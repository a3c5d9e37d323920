/*
 * Tests how a processor writes its session state and reads it back. The cases cover every stored
 * schema, malformed or out-of-range values, editor fields, exact byte round trips, a host-wide C++
 * locale, damaged blobs, state files and the remembered window size. XML text is built from the
 * tables below with paramsXml and asText, packed with blobOf or packRaw, and passed to
 * restoreState or setStateInformation. Most cases call setInstance first, so the processor holds
 * instanceSound plus one undo step. A refused state must leave the saved bytes and that undo step
 * as they were, while an accepted one must leave nothing to undo.
 */
#include "SessionFixture.h"
#include "session/UserSettings.h"

#include <clocale>
#include <cmath>
#include <locale>
#include <optional>
#include <vector>

namespace
{
// Host order of the parameters.
const std::vector<std::string> ids { "threshold", "ratio",         "attack",          "release",  "knee",
                                     "makeup",    "sidechainHPF",  "bypass",          "drive",    "contour",
                                     "air",       "sidechainGain", "sidechainSource", "warmth",   "output",
                                     "adaptiveRecovery", "inputTrim", "mix",          "link",     "safetyClip",
                                     "smoothPeak", "driveComp",    "sidechainSlope" };

// First schema that stores each parameter, and what an older schema leaves in its place.
struct Introduced
{
    // Lowest schema whose states carry this parameter; a state with a lower schema restores
    // olderValue instead of what it stores.
    int since;
    float olderValue;
};

// Example: mix has since 6 and older value 100, so a schema 5 state storing 64 restores mix as
// 100, while a schema 6 state restores 64.
const std::map<std::string, Introduced> introduced {
    { "threshold", { 1, 0 } },  { "ratio", { 1, 0 } },          { "attack", { 1, 0 } },
    { "release", { 1, 0 } },    { "knee", { 1, 0 } },           { "makeup", { 1, 0 } },
    { "sidechainHPF", { 1, 0 } }, { "bypass", { 1, 0 } },       { "drive", { 2, 0 } },
    { "contour", { 2, 0 } },    { "air", { 2, 0 } },            { "sidechainGain", { 3, 0 } },
    { "sidechainSource", { 3, 0 } }, { "warmth", { 4, 0 } },    { "output", { 4, 0 } },
    { "adaptiveRecovery", { 4, 0 } }, { "inputTrim", { 5, 0 } }, { "mix", { 6, 100 } },
    { "link", { 7, 100 } },     { "safetyClip", { 7, 0 } },     { "smoothPeak", { 8, 0 } },
    { "driveComp", { 9, 0 } },  { "sidechainSlope", { 10, 0 } },
};

// A stored value for every parameter, none of them a default or a fixed value of older schemas.
const std::map<std::string, float> storedSound {
    { "threshold", -31.5f }, { "ratio", 7.5f },     { "attack", 3.3f },         { "release", 420.0f },
    { "knee", 2.5f },        { "makeup", 5.5f },    { "sidechainHPF", 140.0f }, { "bypass", 1.0f },
    { "drive", 42.0f },      { "contour", -35.0f }, { "air", 22.0f },           { "sidechainGain", 7.0f },
    { "sidechainSource", 1.0f }, { "warmth", 33.0f }, { "output", -4.5f },      { "adaptiveRecovery", 1.0f },
    { "inputTrim", -7.5f },  { "mix", 64.0f },      { "link", 45.0f },          { "safetyClip", 1.0f },
    { "smoothPeak", 0.0f },  { "driveComp", 0.0f }, { "sidechainSlope", 1.0f },
};

// The sound of the instance before a restore, distinct from both of the above.
const std::map<std::string, float> instanceSound {
    { "threshold", -12.0f }, { "ratio", 2.0f },      { "attack", 20.0f },       { "release", 250.0f },
    { "knee", 9.0f },        { "makeup", 1.0f },     { "sidechainHPF", 60.0f }, { "bypass", 0.0f },
    { "drive", 10.0f },      { "contour", 15.0f },   { "air", 5.0f },           { "sidechainGain", -3.0f },
    { "sidechainSource", 0.0f }, { "warmth", 12.0f }, { "output", 1.5f },       { "adaptiveRecovery", 0.0f },
    { "inputTrim", 2.0f },   { "mix", 80.0f },       { "link", 70.0f },         { "safetyClip", 0.0f },
    { "smoothPeak", 1.0f },  { "driveComp", 1.0f },  { "sidechainSlope", 0.0f },
};

juce::String xmlNumber (float v) { return juce::String (v); }

// Builds only the PARAM children, with no root element; each value is inserted as given, so a test
// can store text that is not a number. Ids come out in map order, not host order.
juce::String paramsXml (const std::map<std::string, juce::String>& values)
{
    juce::String text;
    for (const auto& [id, v] : values)
        text << "<PARAM id=\"" << id << "\" value=\"" << v << "\"/>";
    return text;
}

std::map<std::string, juce::String> asText (const std::map<std::string, float>& values)
{
    std::map<std::string, juce::String> text;
    for (const auto& [id, v] : values)
        text[id] = xmlNumber (v);
    return text;
}

// Parses first and packs the result with copyXmlToBinary; text that fails to parse gives an empty
// block, which the processor then sees as an empty blob.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    const auto xml = juce::parseXML (xmlText);
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

// Packs text as the host blob format does, without parsing it first.
juce::MemoryBlock packRaw (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // Writes the header that copyXmlToBinary writes, then the UTF-8 byte count, the bytes and a
    // terminating zero, so text that parseXML would reject still reaches the processor's own
    // reader.
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Adds helpers that set a known sound and editor fields, restore XML text and capture the saved
// bytes.
class State : public SessionFixture
{
protected:
    // Sets each parameter through the host path and each editor field directly, with the page
    // locked and colour shape on.
    void setSound (const std::map<std::string, float>& sound, int page, float vu, float scale)
    {
        for (const auto& [id, v] : sound)
            set (id, v);
        processor.editorPage = page;
        processor.editorPageLocked = true;
        processor.colourShape = true;
        processor.vuReference = vu;
        processor.editorScaleValue = scale;
    }

    void setInstance()
    {
        setSound (instanceSound, 1, -14.0f, 1.5f);
        drag ("threshold", -13.0f); // leaves an undo step behind
        // Puts the threshold back to -12 so the parameters match instanceSound exactly, while the
        // dragged step stays in the undo history.
        set ("threshold", instanceSound.at ("threshold"));
    }

    // Returns restoreState's verdict; text that does not parse reaches it as an empty blob.
    bool restore (const juce::String& xmlText)
    {
        const auto blob = blobOf (xmlText);
        return processor.restoreState (blob.getData(), static_cast<int> (blob.getSize()));
    }

    juce::MemoryBlock saved()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }
};

// Each stored schema brings the parameters it predates to their fixed values and takes the rest from the state.
TEST_F (State, EverySchemaRestoresTheSoundItWasSavedWith)
{
    for (int schema = 1; schema <= 10; ++schema)
    {
        SCOPED_TRACE ("schema " + std::to_string (schema));
        setInstance();

        // Schema 1 states carry no schemaVersion attribute, so this also checks that a missing
        // attribute reads as schema 1.
        const auto attribute = schema == 1 ? juce::String() : " schemaVersion=\"" + juce::String (schema) + "\"";
        ASSERT_TRUE (restore ("<KL24State" + attribute + ">" + paramsXml (asText (storedSound)) + "</KL24State>"));

        for (const auto& id : ids)
        {
            const auto& rule = introduced.at (id);
            // Example: at schema 7, link (since 7) expects the stored 45, while smoothPeak (since
            // 8) expects its older value 0.
            const float expected = schema < rule.since ? rule.olderValue : storedSound.at (id);
            EXPECT_NEAR (value (id), expected, 1.0e-4f) << id;
        }
        // A successful restore must leave nothing to undo, even though setInstance left a step.
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
}

struct EdgeCase
{
    const char* name;
    juce::String rootAttributes;
    std::map<std::string, juce::String> params;            // stored PARAMs; an empty text leaves it out
    std::map<std::string, float> expected;                   // values after the restore (others: as stored or unchanged)
    // False when restoreState must refuse the whole state; the loop then checks that nothing
    // changed.
    bool applies = true;
};

TEST_F (State, EdgeCasesOfStoredSchemasAndValues)
{
    auto stored = asText (storedSound);
    // Both lambdas capture a copy of the full stored map, so each case edits its own copy.
    auto without = [stored] (std::initializer_list<std::string> missing)
    {
        auto copy = stored;
        for (const auto& id : missing)
            copy.erase (id);
        return copy;
    };
    auto with = [stored] (std::map<std::string, juce::String> changes)
    {
        auto copy = stored;
        for (const auto& [id, v] : changes)
            copy[id] = v;
        return copy;
    };

    // Fractional, non-numeric, later and zero schemas are refused as a whole. In the applied
    // cases, threshold -80 clamps to -60, release 99999 to 2000 and link -5 to 0. Text such as
    // "-20 dB" counts as missing, so the threshold keeps the instance's -12 and link takes 100 as
    // when it is absent. A switch stored as 0.5 reads as on, and 0.49 reads as off.
    const std::vector<EdgeCase> cases {
        { "fractional schema", "schemaVersion=\"9.5\"", stored, {}, false },
        { "schema that is no number", "schemaVersion=\"abc\"", stored, {}, false },
        { "schema of a later version", "schemaVersion=\"11\"", stored, {}, false },
        { "schema zero", "schemaVersion=\"0\"", stored, {}, false },
        { "missing link and threshold", "schemaVersion=\"10\"", without ({ "link", "threshold" }),
          { { "link", 100.0f }, { "threshold", instanceSound.at ("threshold") } } },
        { "missing options take their defaults", "schemaVersion=\"10\"",
          without ({ "safetyClip", "smoothPeak", "driveComp", "sidechainSlope" }),
          { { "safetyClip", 0.0f }, { "smoothPeak", 1.0f }, { "driveComp", 1.0f }, { "sidechainSlope", 0.0f } } },
        { "missing older parameters keep the instance's values", "schemaVersion=\"10\"",
          without ({ "mix", "bypass", "sidechainSource", "inputTrim" }),
          { { "mix", instanceSound.at ("mix") }, { "bypass", 0.0f }, { "sidechainSource", 0.0f }, { "inputTrim", 2.0f } } },
        { "unreadable values count as missing", "schemaVersion=\"10\"",
          with ({ { "threshold", "-20 dB" }, { "link", "1e2" }, { "ratio", "" } }),
          { { "threshold", instanceSound.at ("threshold") }, { "link", 100.0f }, { "ratio", instanceSound.at ("ratio") } } },
        { "values out of range are clamped", "schemaVersion=\"10\"",
          with ({ { "threshold", "-80" }, { "inputTrim", "20" }, { "release", "99999" }, { "link", "-5" } }),
          { { "threshold", -60.0f }, { "inputTrim", 12.0f }, { "release", 2000.0f }, { "link", 0.0f } } },
        { "switch below one half", "schemaVersion=\"10\"", with ({ { "smoothPeak", "0.4" }, { "bypass", "0.49" } }),
          { { "smoothPeak", 0.0f }, { "bypass", 0.0f } } },
        { "switch at one half", "schemaVersion=\"10\"", with ({ { "smoothPeak", "0.5" }, { "sidechainSlope", "0.5" } }),
          { { "smoothPeak", 1.0f }, { "sidechainSlope", 1.0f } } },
        { "comma decimals and typographic minus", "schemaVersion=\"10\"",
          with ({ { "threshold", juce::String::fromUTF8 ("\xe2\x88\x92" "18,5") }, { "ratio", " 3.5 " } }),
          { { "threshold", -18.5f }, { "ratio", 3.5f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setInstance();
        // Snapshot taken before the restore; a refused state must produce identical bytes
        // afterwards.
        const auto before = saved();

        EXPECT_EQ (restore ("<KL24State " + c.rootAttributes + ">" + paramsXml (c.params) + "</KL24State>"), c.applies);

        if (! c.applies)
        {
            EXPECT_EQ (saved(), before);
            // A refused state must also keep the undo step that setInstance left.
            EXPECT_TRUE (processor.undoManager.canUndo());
            continue;
        }

        for (const auto& id : ids)
        {
            // Parameters the case does not name are expected at their stored value.
            const float expected = c.expected.count (id) > 0 ? c.expected.at (id) : storedSound.at (id);
            EXPECT_NEAR (value (id), expected, 1.0e-4f) << id;
        }
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
}

// Editor fields expected after restoring a schema 10 state that holds only the given root
// attributes.
struct FieldCase
{
    juce::String attributes;
    int page;
    bool locked;
    bool shape;
    float vu;
    float scale;
};

TEST_F (State, EditorFieldsAreValidated)
{
    // The instance starts at page 1, locked, shape on, VU -14 and scale 1.5.
    const std::vector<FieldCase> cases {
        { "editorPage=\"7\"", 3, false, false, -18.0f, 1.5f },
        { "editorPage=\"-2\"", 0, false, false, -18.0f, 1.5f },
        { "editorPage=\"2.9\" editorPageLocked=\"0\" colourShape=\"1\"", 2, false, true, -18.0f, 1.5f },
        { "editorPage=\"x\" editorPageLocked=\"x\" colourShape=\"x\"", 1, true, false, -18.0f, 1.5f },
        { "vuReference=\"-12\"", 0, false, false, -18.0f, 1.5f },
        { "vuReference=\"-10.0004\" editorScale=\"1.25\"", 0, false, false, -10.0f, 1.25f },
        { "vuReference=\"-8\" editorScale=\"1.3\"", 0, false, false, -8.0f, 1.0f },
        { "editorScale=\"abc\"", 0, false, false, -18.0f, 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes.toStdString());
        setInstance();
        // The root is self-closing with no PARAM children, so only the root attributes vary
        // between cases. Absent fields take page 0, unlocked, shape off and VU -18, but the scale
        // keeps 1.5. Page 7 becomes 3, -2 becomes 0 and 2.9 becomes 2. VU -10.0004 snaps to -10
        // and -12 falls to -18, while scale 1.3 falls to 1.0.
        ASSERT_TRUE (restore ("<KL24State schemaVersion=\"10\" " + c.attributes + "/>"));
        EXPECT_EQ (processor.editorPage.load(), c.page);
        EXPECT_EQ (processor.editorPageLocked.load(), c.locked);
        EXPECT_EQ (processor.colourShape.load(), c.shape);
        EXPECT_FLOAT_EQ (processor.vuReference.load(), c.vu);
        EXPECT_FLOAT_EQ (processor.editorScaleValue.load(), c.scale);
    }
}

TEST_F (State, RoundTripKeepsEveryParameterFieldSlotAndIdentity)
{
    juce::String error;
    // Loading factory preset 4 gives the state a factory preset identity. switchAB then makes slot
    // 1 active, and setSound edits that slot, which marks the preset modified.
    ASSERT_TRUE (processor.loadPreset (processor.factoryPresets()[4], error, nullptr)) << error;
    processor.switchAB();
    setSound (storedSound, 2, -10.0f, 1.25f);

    const auto blob = saved();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (xml, nullptr);
    // The current writer stamps schema 10.
    EXPECT_EQ (xml->getIntAttribute ("schemaVersion"), 10);

    // A second, untouched processor, so nothing can carry over from the saving instance.
    KL24Processor restored;
    ASSERT_TRUE (restored.restoreState (blob.getData(), static_cast<int> (blob.getSize())));

    for (const auto& [id, v] : storedSound)
    {
        auto* p = restored.parameters.getParameter (id);
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), v, 1.0e-4f) << id;
    }
    EXPECT_EQ (restored.editorPage.load(), 2);
    EXPECT_TRUE (restored.editorPageLocked.load());
    EXPECT_TRUE (restored.colourShape.load());
    EXPECT_FLOAT_EQ (restored.vuReference.load(), -10.0f);
    EXPECT_FLOAT_EQ (restored.editorScale(), 1.25f);

    EXPECT_EQ (restored.abSlot(), 1);
    // Both A/B slots must arrive unchanged, not just the active one.
    EXPECT_TRUE (restored.slotTree (0).isEquivalentTo (processor.slotTree (0)));
    EXPECT_TRUE (restored.slotTree (1).isEquivalentTo (processor.slotTree (1)));
    EXPECT_EQ (restored.presetName(), "Bus Glue");
    EXPECT_EQ (restored.presetCategory(), "Drums");
    EXPECT_TRUE (restored.presetIsFactory());
    // A factory preset has no file, so its identity restores with an empty juce::File.
    EXPECT_EQ (restored.presetFile(), juce::File());
    EXPECT_TRUE (restored.presetModified());

    // Saving the restored instance gives the same document again.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Saving a restored instance must give the identical bytes, so the written output depends only
    // on the state it holds.
    EXPECT_EQ (again, blob);
}

TEST_F (State, ANewInstanceSavesNoWindowScale)
{
    const auto blob = saved();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (xml, nullptr);
    // A fresh instance writes no window scale, no second A/B sound and no slot; the VU reference
    // is written with its -18 default.
    EXPECT_FALSE (xml->hasAttribute ("editorScale"));
    EXPECT_EQ (xml->getChildByName ("ABSound"), nullptr);
    EXPECT_FALSE (xml->hasAttribute ("abSlot"));
    EXPECT_EQ (xml->getDoubleAttribute ("vuReference"), -18.0);
}

// A host application may install a C++ locale with a comma decimal and a thousands separator for
// the whole process; sessions and presets saved there must read back anywhere.
TEST_F (State, ASessionSavedUnderTheHostsCppLocaleRestoresEveryValue)
{
    const auto german = germanLocale();
    if (! german)
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    // Slot A gets release 1750 and, after the switch, slot B gets 1234, so the test can see that
    // the inactive slot survives as well.
    setSound (storedSound, 2, -10.0f, 1.25f);
    set ("release", 1750.0f);
    processor.switchAB();
    set ("release", 1234.0f);
    // locale::global returns the locale it replaces, which is put back right after the save.
    const auto previous = std::locale::global (*german);
    const auto blob = saved();
    std::locale::global (previous);
    // Installing a named C++ global locale also sets the C library locale, so that is reset to "C"
    // as well for the code that follows.
    std::setlocale (LC_ALL, "C");

    KL24Processor restored;
    ASSERT_TRUE (restored.restoreState (blob.getData(), static_cast<int> (blob.getSize())));
    // allValues reads the saving processor, whose active slot is B, so release must read 1234.
    for (const auto& [id, v] : allValues())
        EXPECT_NEAR (restored.parameters.getParameter (id)->convertFrom0to1 (restored.parameters.getParameter (id)->getValue()), v, 1.0e-4f)
            << id;
    EXPECT_FLOAT_EQ (restored.vuReference.load(), -10.0f);
    EXPECT_FLOAT_EQ (restored.editorScale(), 1.25f);
    // Switching back to slot A must give the 1750 written under the German locale; the wider
    // tolerance suits the larger number.
    restored.switchAB();
    EXPECT_NEAR (restored.parameters.getParameter ("release")->convertFrom0to1 (restored.parameters.getParameter ("release")->getValue()),
                 1750.0f, 1.0e-3f);
}

// Hosts compare saved states to tell whether a session changed.
TEST_F (State, AStateRestoredAndSavedAgainIsTheSameBytes)
{
    // The default state of a fresh instance must also come back unchanged from restore-then-save.
    const auto fresh = saved();
    ASSERT_TRUE (processor.restoreState (fresh.getData(), static_cast<int> (fresh.getSize())));
    EXPECT_EQ (saved(), fresh);

    setInstance();
    const auto edited = saved();
    ASSERT_TRUE (processor.restoreState (edited.getData(), static_cast<int> (edited.getSize())));
    EXPECT_EQ (saved(), edited);
}

TEST_F (State, DamagedBlobsChangeNothing)
{
    // A well-formed schema 10 state from which the damaged variants are made.
    const auto good = blobOf ("<KL24State schemaVersion=\"10\">" + paramsXml (asText (storedSound)) + "</KL24State>");

    auto truncated = good;
    truncated.setSize (good.getSize() / 2);

    // Bytes 4 to 7 hold the little-endian length after the header; 0xff 0xff 0xff 0x7f makes it
    // 2147483647, far beyond the block.
    auto lyingLength = good;
    lyingLength[4] = static_cast<char> (0xff);
    lyingLength[5] = static_cast<char> (0xff);
    lyingLength[6] = static_cast<char> (0xff);
    lyingLength[7] = static_cast<char> (0x7f);

    // The fixed seed gives the same random bytes on every run.
    juce::MemoryBlock random (4096);
    juce::Random rng (24);
    rng.fillBitsRandomly (random.getData(), random.getSize());

    const auto deep = juce::String::repeatedString ("<a>", 100000);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> blobs {
        { "truncated", truncated },
        { "length beyond the data", lyingLength },
        { "random bytes", random },
        { "other root", blobOf ("<State schemaVersion=\"10\"/>") },
        { "cut inside the root tag", packRaw ("<KL24State schemaVersion=\"10\" editorPage=\"2") },
        { "deep nesting", packRaw ("<KL24State>" + deep) },
        { "entity declarations", packRaw ("<!DOCTYPE KL24State [<!ENTITY a \"aaaa\">]><KL24State schemaVersion=\"10\"/>") },
        { "empty", juce::MemoryBlock() },
    };

    for (const auto& [name, blob] : blobs)
    {
        SCOPED_TRACE (name);
        setInstance();
        const auto before = saved();
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        // setStateInformation returns nothing, so refusal shows only as unchanged bytes and a kept
        // undo step.
        EXPECT_EQ (saved(), before);
        EXPECT_TRUE (processor.undoManager.canUndo());
    }

    // A null pointer with a non-zero size and a valid pointer with size zero must both be ignored;
    // the threshold staying at -12 shows that neither was applied.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.getData(), 0);
    EXPECT_NEAR (value ("threshold"), instanceSound.at ("threshold"), 1.0e-4f);
}

TEST_F (State, StateFilesRoundTripAndRefuseOtherFiles)
{
    for (const auto& [id, v] : storedSound)
        set (id, v);
    // Written into the scratch folder, so the fixture's destructor removes it.
    const auto file = scratch.getFile().getChildFile ("session.kl24state");
    juce::String error;
    ASSERT_TRUE (processor.saveStateFile (file, error)) << error;

    KL24Processor other;
    ASSERT_TRUE (other.restoreStateFile (file, error)) << error;
    auto* threshold = other.parameters.getParameter ("threshold");
    EXPECT_NEAR (threshold->convertFrom0to1 (threshold->getValue()), storedSound.at ("threshold"), 1.0e-4f);

    const auto text = scratch.getFile().getChildFile ("not-a-state.txt");
    text.replaceWithText ("hello");
    // Text that is not a state and a file that does not exist are told apart by their error
    // messages.
    EXPECT_FALSE (other.restoreStateFile (text, error));
    EXPECT_EQ (error, "This is not a KL-24 session state.");
    EXPECT_FALSE (other.restoreStateFile (scratch.getFile().getChildFile ("missing"), error));
    EXPECT_EQ (error, "Could not read state file.");
}

TEST (SessionValues, WindowSizesAndVuReferencesSnapToTheirLists)
{
    // Sizes close to a listed scale snap to it (1.0009 to 1.0, 1.2495 to 1.25); any other size,
    // NaN included, falls back to 1.0.
    const std::vector<std::pair<double, float>> sizes { { 0.75, 0.75f }, { 1.0009, 1.0f }, { 1.2495, 1.25f },
                                                        { 1.5, 1.5f },   { 2.0, 2.0f },    { 1.3, 1.0f },
                                                        { 0.5, 1.0f },   { std::nan (""), 1.0f } };
    for (const auto& [in, out] : sizes)
        EXPECT_FLOAT_EQ (KL24Processor::validWindowSize (in), out) << in;

    // References snap the same way (-14.0005 to -14); unlisted values and NaN fall back to -18.
    const std::vector<std::pair<double, float>> references { { -18.0, -18.0f }, { -14.0005, -14.0f }, { -10.0, -10.0f },
                                                             { -8.0, -8.0f },   { -12.0, -18.0f },    { 0.0, -18.0f },
                                                             { std::nan (""), -18.0f } };
    for (const auto& [in, out] : references)
        EXPECT_FLOAT_EQ (KL24Processor::validVuReference (in), out) << in;
}

TEST_F (State, TheSettingsFileRemembersTheWindowSizeForNewInstances)
{
    // The path is built under applicationData, where this test starts with no settings file, so
    // the remembered size begins at 1.0.
    const auto settings = kl24::UserFolders::applicationData().getChildFile ("Tolvane Audio/KL-24/KL-24.settings");
    EXPECT_FLOAT_EQ (KL24Processor::lastChosenWindowSize(), 1.0f);
    EXPECT_FALSE (settings.exists());

    KL24Processor::rememberWindowSize (1.5f);
    ASSERT_TRUE (settings.existsAsFile());
    EXPECT_FLOAT_EQ (KL24Processor::lastChosenWindowSize(), 1.5f);
    // Only the settings file is left in its folder, with no temporary or backup file beside it.
    EXPECT_EQ (settings.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // A new instance adopts it once and keeps it; a restored session keeps its own size.
    KL24Processor fresh;
    // The new instance holds no scale of its own (0). editorScale() adopts the remembered 1.5 and
    // keeps it after the remembered size changes to 2.0.
    EXPECT_FLOAT_EQ (fresh.editorScaleValue.load(), 0.0f);
    EXPECT_FLOAT_EQ (fresh.editorScale(), 1.5f);
    KL24Processor::rememberWindowSize (2.0f);
    EXPECT_FLOAT_EQ (fresh.editorScale(), 1.5f);

    // A restored session's own 0.75 wins over the remembered 2.0.
    const auto blob = blobOf ("<KL24State schemaVersion=\"10\" editorScale=\"0.75\"/>");
    KL24Processor restored;
    ASSERT_TRUE (restored.restoreState (blob.getData(), static_cast<int> (blob.getSize())));
    EXPECT_FLOAT_EQ (restored.editorScale(), 0.75f);

    // 1.3 is not a listed size, so the remembered size becomes 1.0.
    KL24Processor::rememberWindowSize (1.3f);
    EXPECT_FLOAT_EQ (KL24Processor::lastChosenWindowSize(), 1.0f);

    // A settings file that cannot be read gives the default 1.0.
    settings.replaceWithText ("\x01\x02 not a settings file");
    EXPECT_FLOAT_EQ (KL24Processor::lastChosenWindowSize(), 1.0f);
}
} // namespace
