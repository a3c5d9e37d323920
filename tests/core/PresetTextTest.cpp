// Numbers in preset files: the shortest decimal text that loads back to the very same value.
#include "SessionFixture.h"
#include "presets/PresetFile.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace
{
// What a float parameter without a range would take from a number: the nearest float.
float nearestFloat (double number) { return static_cast<float> (number); }

// The text as a plain decimal reader sees it.
double decimalValue (const juce::String& text) { return text.getDoubleValue(); }

// Each case pairs a float with the text it must save as. The two zeros expect the same "0", so the
// sign of zero is not kept; the read-back check still passes because -0.0f == 0.0f. 7.9999995 is
// the float just below 8, which needs all its digits.
TEST (PresetText, TheShortestDecimalThatReadsBackToTheSameFloat)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 8.0f, "8" },           { -18.0f, "-18" },         { 0.1f, "0.1" },         { -0.1f, "-0.1" },
        { 2.5f, "2.5" },         { 100.0f, "100" },         { 1234.5f, "1234.5" },   { 0.001f, "0.001" },
        { 0.0f, "0" },           { -0.0f, "0" },            { 1.0f / 3.0f, "0.33333334" },
        { 16777216.0f, "16777216" }, { 7.9999995f, "7.9999995" }, { -2.3f, "-2.3" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // nearestFloat is passed as the reader, the same narrowing the read-back check below
        // applies to the text.
        const auto text = kl24::presetfile::shortestText (c.value, nearestFloat);
        EXPECT_EQ (text, c.text);
        // The text is read as a double and then narrowed, so it must land on exactly the float it
        // came from.
        EXPECT_EQ (static_cast<float> (decimalValue (text)), c.value);
        // No exponent form and no comma decimal separator may appear in a preset file.
        EXPECT_FALSE (text.containsAnyOf ("eE,"));
    }
}

// Proves minimality for random values: with one decimal fewer, printf's correctly rounded text
// must read back as a different float.
TEST (PresetText, OneDigitLessWouldReadAsAnotherFloat)
{
    // Fixed seed so any failing value comes back on the next run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> spread (-1000.0f, 1000.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const auto value = spread (random);
        const auto text = kl24::presetfile::shortestText (value, nearestFloat);
        ASSERT_EQ (static_cast<float> (decimalValue (text)), value) << text;

        const int point = text.indexOfChar ('.');
        // A text with no point is a whole number, so there is no decimal to drop.
        if (point < 0)
            continue;
        // For "2.5" the point is at 1 and the length is 3, so there is 1 decimal and the shorter
        // form is printed with "%.0f".
        const int decimals = text.length() - point - 1;
        // A trailing zero could be dropped without changing the value, so the text would not be
        // shortest.
        ASSERT_NE (text.getLastCharacter(), '0') << text;
        char shorter[64] {};
        std::snprintf (shorter, sizeof (shorter), "%.*f", decimals - 1, static_cast<double> (value));
        EXPECT_NE (static_cast<float> (std::strtod (shorter, nullptr)), value) << text << " could be " << shorter;
    }
}

// Saves and loads preset files in the session's user folder and reads the PARAM values back as raw
// text.
class PresetFileText : public SessionFixture
{
protected:
    juce::String save (const juce::String& name)
    {
        // The folder is created first so that the save has a directory to write into.
        const auto file = userFolder().getChildFile (name + ".kl24preset");
        file.getParentDirectory().createDirectory();
        juce::String error;
        EXPECT_TRUE (processor.savePreset (file, error)) << error;
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        return bytes.toString();
    }

    // Returns what loadPreset writes to its clamp count; -1 means it wrote nothing.
    int load (const juce::String& name)
    {
        juce::String error;
        int clamped = -1;
        EXPECT_TRUE (processor.loadPreset (userFolder().getChildFile (name + ".kl24preset"), error, &clamped)) << error;
        return clamped;
    }

    // A file that fails to parse gives an empty map. If an id appears twice, the later PARAM wins.
    static std::map<juce::String, juce::String> storedTexts (const juce::String& fileText)
    {
        std::map<juce::String, juce::String> texts;
        if (const auto xml = juce::parseXML (fileText))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                texts[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
        return texts;
    }

    // The way a person writes the factory table's numbers: whole numbers bare, others with their one decimal.
    static juce::String tableText (float value)
    {
        // Rounds to whole tenths, halves away from zero. -18.0 gives -180, which divides by 10, so
        // "-18". 2.5 gives 25, so "2.5". -0.1 gives -1, whose remainder is -1, so "-0.1".
        const auto tenths = std::lround (static_cast<double> (value) * 10.0);
        if (tenths % 10 == 0)
            return juce::String (tenths / 10);
        char text[32] {};
        std::snprintf (text, sizeof (text), "%.1f", static_cast<double> (tenths) / 10.0);
        return text;
    }
};

// Each factory preset must save every listed value in its table form, and load, save, load, save
// must give the same bytes each time.
TEST_F (PresetFileText, FactoryPresetsSaveAsTheirTableNumbersAndStayByteIdentical)
{
    const std::vector<const char*> ids { "threshold", "ratio", "attack", "release", "knee", "makeup", "sidechainHPF",
                                         "drive", "contour", "air", "warmth", "output", "mix", "inputTrim", "link" };
    for (const auto& info : processor.factoryPresets())
    {
        SCOPED_TRACE (info.name);
        juce::String error;
        ASSERT_TRUE (processor.loadPreset (info, error, nullptr)) << error;
        const auto factory = storedTexts (info.embeddedXml);

        const auto first = save ("first");
        const auto texts = storedTexts (first);
        for (const auto* id : ids)
        {
            ASSERT_EQ (factory.count (id), 1u) << id;
            // The factory text is narrowed to a float and put back into table form. The saved text
            // must match that, so shortestText writes one-decimal values the way the table does.
            EXPECT_EQ (texts.at (id), tableText (static_cast<float> (factory.at (id).getDoubleValue()))) << id;
        }

        // No value is clamped on load, and the second and third saves match the first byte for
        // byte.
        EXPECT_EQ (load ("first"), 0);
        EXPECT_EQ (save ("second"), first);
        EXPECT_EQ (load ("second"), 0);
        EXPECT_EQ (save ("third"), first);
    }
}

// Random settings of every parameter except the two switches must save as short plain decimals and
// load back to the same values.
TEST_F (PresetFileText, AnySavedSoundLoadsBackExactly)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    for (int round = 0; round < 40; ++round)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged->paramID != "bypass" && ranged->paramID != "safetyClip")
                ranged->setValueNotifyingHost (normalised (random));
        const auto sound = allValues();
        const auto text = save ("random");
        for (const auto& [id, stored] : storedTexts (text))
        {
            EXPECT_FALSE (stored.containsAnyOf ("eE")) << id << " " << stored;
            // Twelve characters is the most any saved value may take.
            EXPECT_LE (stored.length(), 12) << id << " " << stored;
        }

        // Each parameter is moved to the mirror of its value so that the load has to restore it. A
        // value at exactly 0.5 stays where it is.
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged->paramID != "bypass" && ranged->paramID != "safetyClip")
                ranged->setValueNotifyingHost (1.0f - ranged->getValue());
        EXPECT_EQ (load ("random"), 0);
        ASSERT_EQ (allValues(), sound) << text;
    }
}

// Full double-width texts must load to the same value that setting the narrowed float through the
// parameter gives.
TEST_F (PresetFileText, WidenedValuesOfOlderFilesReadExactly)
{
    // Written by earlier versions: each float widened to double and printed in full.
    struct Case
    {
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        { "attack", "7.999999523162842" },   { "output", "-0.10000000149011612" }, { "ratio", "2.5" },
        { "release", "150" }, { "inputTrim", "-2.299999952316284" }, { "threshold", "-18" },
    };
    // The file is written by hand with CRLF line ends, schema 10, the other parameters at fixed
    // values and the cases last.
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KL24State schemaVersion=\"10\">\r\n");
    for (const auto& [id, value] : std::map<std::string, const char*> {
             { "knee", "6" }, { "makeup", "0" }, { "sidechainHPF", "0" }, { "drive", "0" }, { "contour", "0" }, { "air", "0" },
             { "sidechainGain", "0" }, { "sidechainSource", "0" }, { "warmth", "0" }, { "adaptiveRecovery", "0" }, { "mix", "100" },
             { "link", "100" }, { "smoothPeak", "1" }, { "driveComp", "1" }, { "sidechainSlope", "0" } })
        text << "  <PARAM id=\"" << id.c_str() << "\" value=\"" << value << "\"/>\r\n";
    for (const auto& c : cases)
        text << "  <PARAM id=\"" << c.id << "\" value=\"" << c.text << "\"/>\r\n";
    text << "</KL24State>\r\n";
    writeUserFile ("old.kl24preset", text);

    // A separate processor gives the expected value. The narrowed number goes through the
    // parameter's own normalise and denormalise, so any snapping the range does is included.
    KL24Processor reference;
    EXPECT_EQ (load ("old"), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* expected = reference.parameters.getParameter (c.id);
        ASSERT_NE (expected, nullptr);
        // For example, "7.999999523162842" narrows to 7.9999995f, the float just below 8.
        const auto number = static_cast<float> (std::strtod (c.text, nullptr));
        expected->setValueNotifyingHost (expected->convertTo0to1 (number));
        EXPECT_EQ (value (c.id), expected->convertFrom0to1 (expected->getValue()));
    }
}

// A normalised 0 puts each parameter at its range start. That start must save as text that reads
// back to exactly the start, so that loading it clamps nothing.
TEST_F (PresetFileText, ARangesMinimumWrittenShortLoadsWithoutAClamp)
{
    for (const auto* id : { "attack", "release", "threshold", "ratio" })
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);
        p.setValueNotifyingHost (0.0f);
        const auto minimum = value (id);
        const auto texts = storedTexts (save ("minimum"));
        EXPECT_EQ (static_cast<float> (texts.at (id).getDoubleValue()), p.getNormalisableRange().start);
        // Moved to the top of its range so that the load has to bring the minimum back.
        p.setValueNotifyingHost (1.0f);
        EXPECT_EQ (load ("minimum"), 0);
        EXPECT_EQ (value (id), minimum);
    }
}
} // namespace
