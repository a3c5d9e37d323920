// Seeded random driver: mutates real state blobs and preset files and checks every result.
// Usage: kl24_state_fuzz [iterations] [seed]

#include "StateFuzzTarget.h"
#include "files/UserFolders.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Copies the block's bytes into a vector.
Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// Copies the text's UTF-8 bytes, without the terminating zero.
Bytes bytesOf (const juce::String& text)
{
    const auto* data = reinterpret_cast<const std::uint8_t*> (text.toRawUTF8());
    return { data, data + text.getNumBytesAsUTF8() };
}

// Values that have broken number readers before: empty, signs, separators, exponents, huge, non-finite.
const juce::StringArray tokens { "",      "abc",  "-",     "+",    ".",       ",5",     "1,5",  "1.2.3", "1e9",
                                 "-1e300", "nan", "inf",   "0.5",  "0.4999",  "-0",     "99999999999999999999999",
                                 juce::String::fromUTF8 ("\xe2\x88\x92" "6"), " 7 ", "3\t", "0x10",   "11",     "9.5",  "-2",    "7" };

// Makes 1 to 4 edits. Each edit takes a random start, finds the next quote and the quote after it,
// and replaces what lies between them. For example, 'a="1" b="2"' with a start of 0 finds quotes
// at 2 and 4, and a replacement of "nan" gives 'a="nan" b="2"'. jmax keeps nextInt's bound at
// least 1 for empty text. One time in eight, every "PARAM" name is renamed as well.
juce::String mutateText (juce::String text, juce::Random& random)
{
    const int edits = 1 + random.nextInt (4);
    for (int e = 0; e < edits; ++e)
    {
        // Replace one attribute value with a token or a random number.
        const int quote = text.indexOfChar (random.nextInt (juce::jmax (1, text.length())), '"');
        if (quote < 0)
            continue;
        const int end = text.indexOfChar (quote + 1, '"');
        if (end < 0)
            continue;
        const auto replacement = random.nextBool() ? tokens[random.nextInt (tokens.size())]
                                                   : juce::String (random.nextDouble() * 4000.0 - 2000.0);
        text = text.substring (0, quote + 1) + replacement + text.substring (end);
    }
    if (random.nextInt (8) == 0)
        text = text.replace ("PARAM", random.nextBool() ? "ABSound" : "PresetSound");
    return text;
}

// Picks one of four damages: a few bytes XORed with a non-zero value, truncation to any length
// from 0 to the full size, four random bytes at offsets 4 to 7, or 0 to 599 bytes of noise.
Bytes mutateBytes (Bytes bytes, juce::Random& random)
{
    switch (random.nextInt (4))
    {
        case 0: // flip a few bytes
            for (int i = 0, n = 1 + random.nextInt (8); i < n && ! bytes.empty(); ++i)
                bytes[static_cast<size_t> (random.nextInt (static_cast<int> (bytes.size())))] ^= static_cast<std::uint8_t> (1 + random.nextInt (255));
            break;
        case 1: // cut short
            // The bound is the size plus one, so the input can also stay whole.
            bytes.resize (static_cast<size_t> (random.nextInt (static_cast<int> (bytes.size()) + 1)));
            break;
        case 2: // a lying length field
            // A blob of 8 bytes or fewer is left as it is.
            if (bytes.size() > 8)
                for (size_t i = 4; i < 8; ++i)
                    bytes[i] = static_cast<std::uint8_t> (random.nextInt (256));
            break;
        default: // noise of any length
            bytes.resize (static_cast<size_t> (random.nextInt (600)));
            for (auto& b : bytes)
                b = static_cast<std::uint8_t> (random.nextInt (256));
            break;
    }
    return bytes;
}

// Returns an empty block when the mutated text no longer parses as XML, so the reader is also
// given empty input.
juce::MemoryBlock pack (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    if (const auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}
} // namespace

int main (int argc, char** argv)
{
    // Defaults to 2000 iterations and seed 24. The same seed replays the same sequence of inputs.
    const int iterations = argc > 1 ? std::atoi (argv[1]) : 2000;
    const auto seed = argc > 2 ? std::atoll (argv[2]) : 24;

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile scratch;
    if (! scratch.getFile().createDirectory().wasOk())
        return 2;
    // Redirects the user folders into the scratch directory for the processor's lifetime.
    const kl24::UserFolders::ScopedOverride folders (scratch.getFile());
    KL24Processor processor;

    // Seeds: a full state (slots, identity, editor fields), and a preset file.
    juce::String error;
    // The seed state has factory preset 7 loaded, the B slot active and a 1.25 window scale, so
    // the blob carries both slots and the editor fields.
    processor.loadPreset (KL24Processor::factoryPresets()[7], error, nullptr);
    processor.switchAB();
    processor.editorScaleValue = 1.25f;
    juce::MemoryBlock seedBlob;
    processor.getStateInformation (seedBlob);
    const auto seedXml = juce::AudioProcessor::getXmlFromBinary (seedBlob.getData(), static_cast<int> (seedBlob.getSize()))->toString();
    const auto presetXml = KL24Processor::factoryPresets()[4].embeddedXml;

    juce::Random random (seed);
    int failures = 0;
    int acceptedStates = 0, acceptedPresets = 0;
    for (int i = 0; i < iterations; ++i)
    {
        // One input in three goes to the preset reader, and the rest go to the state reader.
        const bool asPreset = random.nextInt (3) == 0;
        const auto& source = asPreset ? presetXml : seedXml;

        Bytes input;
        // Half the inputs are text mutations, packed into the binary form when fed as state. The
        // other half are byte mutations of the preset file or the state blob.
        if (random.nextBool())
            input = asPreset ? bytesOf (mutateText (source, random)) : bytesOf (pack (mutateText (source, random)));
        else
            input = mutateBytes (asPreset ? bytesOf (source) : bytesOf (seedBlob), random);

        bool accepted = false;
        if (! kl24::fuzz::runOne (processor, scratch.getFile(), input.data(), input.size(), asPreset, &accepted))
        {
            // The iteration number and seed are printed so that a failure can be replayed.
            std::fprintf (stderr, "iteration %d (seed %lld)\n", i, static_cast<long long> (seed));
            ++failures;
        }
        (asPreset ? acceptedPresets : acceptedStates) += accepted ? 1 : 0;
    }

    std::printf ("%d inputs (%d states and %d presets accepted), %d failures\n", iterations, acceptedStates, acceptedPresets, failures);
    scratch.getFile().deleteRecursively();
    // Exits with 1 if any iteration broke an invariant.
    return failures == 0 ? 0 : 1;
}
