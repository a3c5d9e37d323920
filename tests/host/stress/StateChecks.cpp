// Session state as hosts save, restore and mangle it.
#include "AllocationCounter.h"
#include "ScopedLocale.h"
#include "Signals.h"
#include "StressHost.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace kl24::stress
{
namespace
{
// Text that precedes the base64 blob in the LV2 host's state; both splicing functions search for
// it and treat the next double quote as the blob's end.
constexpr const char* lv2StateKey = ":StateString> \"";

// The plug-in's own blob inside the host's state: the VST3 host keeps the component's stream in
// base64 inside its XML, the LV2 host keeps it in base64 inside a Turtle preset.
juce::MemoryBlock pluginBlobOf (Format format, const juce::MemoryBlock& hostState)
{
    // On the VST3 path, state that does not parse as XML, or that has no IComponent child, yields
    // an empty blob.
    juce::MemoryBlock blob;
    if (format == Format::vst3)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
            if (auto* component = xml->getChildByName ("IComponent"))
                blob.fromBase64Encoding (component->getAllSubText());
        return blob;
    }
    const auto text = hostState.toString();
    // start points just past the marker's opening quote, and the blob runs up to the next quote
    // found from there.
    const auto start = text.indexOf (lv2StateKey) + static_cast<int> (std::strlen (lv2StateKey));
    blob.fromBase64Encoding (text.substring (start, text.indexOf (start, "\"")));
    return blob;
}

// The host's state for a given plug-in blob, made from a real host state.
juce::MemoryBlock hostStateWith (Format format, const juce::MemoryBlock& hostState, const juce::MemoryBlock& blob)
{
    // Keeps the host's own wrapping and swaps only the plug-in's blob, so the host accepts the
    // state and passes the chosen bytes on to the plug-in.
    juce::MemoryBlock result;
    if (format == Format::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        // Unparseable host state gives an empty block; without an IComponent child the state is
        // repacked unchanged.
        if (xml == nullptr)
            return result;
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (blob.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }
    const auto text = hostState.toString();
    const auto start = text.indexOf (lv2StateKey) + static_cast<int> (std::strlen (lv2StateKey));
    // Text before the blob, the new base64, then everything from the closing quote onward.
    const auto replaced = text.substring (0, start) + blob.toBase64Encoding() + text.substring (text.indexOf (start, "\""));
    // Appends the UTF-8 bytes without a terminating zero.
    result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return result;
}

// The plug-in's XML inside a host's state, for failure messages.
juce::String pluginXmlOf (Format format, const juce::MemoryBlock& hostState)
{
    const auto blob = pluginBlobOf (format, hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize())))
        return xml->toString();
    return "(no XML)";
}

// Text that does not parse as XML gives an empty block.
juce::MemoryBlock packed (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

// The plug-in's packing of an arbitrary text, which need not be well-formed XML.
juce::MemoryBlock packedText (const juce::String& text)
{
    // Writes a fixed header word, then the byte count including the terminating zero, then the
    // bytes with that zero. This lets malformed XML reach the plug-in, which packed cannot do
    // because parseXML rejects such text.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8() + 1));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

// Only the low eight bits of each draw are used.
juce::MemoryBlock randomBytes (std::mt19937& random, size_t size)
{
    juce::MemoryBlock blob (size);
    for (size_t i = 0; i < size; ++i)
        blob[i] = static_cast<char> (random() & 0xff);
    return blob;
}

struct Blob
{
    std::string what;
    juce::MemoryBlock data;
};

// Builds the list in a fixed order from a fixed seed, so every run restores the same blobs.
std::vector<Blob> hostileBlobs (const juce::MemoryBlock& real)
{
    std::vector<Blob> blobs;
    blobs.push_back ({ "empty", {} });
    // Lengths not shorter than the real blob are dropped. With a 20-byte blob, for example, the
    // lengths are 1, 3, 8, 9, 5, 10 and 19, and 20 - 40 wraps around to a huge size_t that the
    // check skips.
    for (const size_t length : { size_t (1), size_t (3), size_t (8), size_t (9), real.getSize() / 4, real.getSize() / 2,
                                 real.getSize() - 40, real.getSize() - 1 })
        if (length < real.getSize())
            blobs.push_back ({ "truncated to " + std::to_string (length), juce::MemoryBlock (real.getData(), length) });

    // One generator feeds all the random blobs below, so the bytes of each one depend on the order
    // in which they are made.
    std::mt19937 random (2024);
    for (const size_t size : { 1u, 7u, 64u, 1000u, 100000u })
        blobs.push_back ({ std::to_string (size) + " random bytes", randomBytes (random, size) });

    // Each header claims -1, 0, 5 or 2^30 bytes but is followed by only 32 random bytes.
    for (const int claimed : { -1, 0, 5, 1 << 30 })
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (claimed);
        const auto tail = randomBytes (random, 32);
        out.write (tail.getData(), tail.getSize());
        blobs.push_back ({ "packed header claiming " + std::to_string (claimed) + " bytes", out.getMemoryBlock() });
    }
    for (const juce::int64 claimed : { juce::int64 (64), juce::int64 (4096), juce::int64 (1) << 40 })
    {
        // A tail that looks like the VST3 wrapper's private section, claiming more than there is.
        juce::MemoryOutputStream out;
        const auto head = randomBytes (random, 16);
        out.write (head.getData(), head.getSize());
        out.writeInt64 (claimed);
        out << "JUCEPrivateData";
        blobs.push_back ({ "private-data trailer claiming " + std::to_string (claimed) + " bytes", out.getMemoryBlock() });
    }

    // Eight PARAM elements with lower-case ids and plain numeric values, reused by the schema
    // blobs below.
    const juce::String v1Params = "<PARAM id=\"threshold\" value=\"-20\"/><PARAM id=\"ratio\" value=\"6\"/>"
                                  "<PARAM id=\"attack\" value=\"5\"/><PARAM id=\"release\" value=\"300\"/>"
                                  "<PARAM id=\"knee\" value=\"3\"/><PARAM id=\"makeup\" value=\"4\"/>"
                                  "<PARAM id=\"sidechainHPF\" value=\"80\"/><PARAM id=\"bypass\" value=\"0\"/>";
    blobs.push_back ({ "schema 1 (no version)", packed ("<KL24State>" + v1Params + "</KL24State>") });
    for (const char* version : { "3", "9", "9.5", "11", "abc", "-1", "1e308" })
        blobs.push_back ({ std::string ("schema ") + version,
                           packed ("<KL24State schemaVersion=\"" + juce::String (version) + "\">" + v1Params + "</KL24State>") });

    // Twenty-three ids; each hostile value below is written into every one of them.
    juce::StringArray ids { "threshold", "ratio",   "attack",     "release",       "knee",      "makeup",    "sidechainHPF", "bypass",
                            "drive",     "contour", "air",        "sidechainGain", "sidechainSource", "warmth", "output",
                            "adaptiveRecovery", "inputTrim", "mix", "link",       "safetyClip", "smoothPeak", "driveComp",
                            "sidechainSlope" };
    // Each of the twelve values also goes into the editorPage, vuReference and editorScale
    // attributes of the root.
    for (const char* value : { "nan", "-nan", "inf", "-inf", "1e999", "-1e999", "abc", "", "1e38", "-1e38", "0x7f", "1,5" })
    {
        juce::String params;
        for (const auto& id : ids)
            params << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
        blobs.push_back ({ std::string ("every value \"") + value + "\"",
                           packed ("<KL24State schemaVersion=\"10\" editorPage=\"" + juce::String (value) + "\" vuReference=\""
                                   + juce::String (value) + "\" editorScale=\"" + juce::String (value) + "\">" + params
                                   + "</KL24State>") });
    }
    blobs.push_back ({ "another root", packed ("<Other schemaVersion=\"10\"><PARAM id=\"threshold\" value=\"-1\"/></Other>") });
    // packedText is needed here because packed would return an empty block for this text.
    blobs.push_back ({ "unterminated XML", packedText ("<KL24State schemaVersion=\"10\"><PARAM id=\"threshold\" value=\"-1\"") });
    {
        juce::String deep;
        constexpr int depth = 100000;
        // Seven bytes per level, three for "<a>" and four for "</a>", plus 64 bytes for the root
        // tags.
        deep.preallocateBytes (static_cast<size_t> (depth) * 7 + 64);
        deep << "<KL24State schemaVersion=\"10\">";
        for (int i = 0; i < depth; ++i)
            deep << "<a>";
        for (int i = 0; i < depth; ++i)
            deep << "</a>";
        deep << "</KL24State>";
        blobs.push_back ({ "XML nested 100000 deep", packedText (deep) });
    }
    {
        juce::String many = "<KL24State schemaVersion=\"10\">";
        // Alternates -60 and 0; the last element, i = 19999, says 0.
        for (int i = 0; i < 20000; ++i)
            many << "<PARAM id=\"threshold\" value=\"" << (i % 2 == 0 ? "-60" : "0") << "\"/>";
        many << "</KL24State>";
        blobs.push_back ({ "20000 PARAM elements", packedText (many) });
    }
    return blobs;
}

class State : public HostCheck
{
protected:
    // Gives the instance a sound far from the defaults, each value one the parameter shows as
    // text, and lets the plug-in take the values and report them back.
    static void shapeSound (const Hosted& hosted, std::uint32_t seed)
    {
        // Values stay within 0.05 to 0.95, away from both ends of each range. Bypass is left
        // alone, and two-step parameters are snapped to 0 or 1 at 0.5.
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> value (0.05f, 0.95f);
        for (auto* p : hosted.pluginParameters())
        {
            if (p == hosted.find ("Bypass"))
                continue;
            const float v = value (random);
            if (p->isBoolean() || p->getNumSteps() == 2)
                p->setValue (v < 0.5f ? 0.0f : 1.0f);
            else
                p->setValue (p->getValueForText (p->getText (v, 64)));
        }
        settle (hosted);
    }

    // One block and the message loop: the host and the plug-in agree on every value afterwards.
    static void settle (const Hosted& hosted)
    {
        // A silent 64-sample block followed by 20 rounds of the message loop.
        juce::AudioBuffer<float> buffer (hosted.bufferChannels(), 64);
        buffer.clear();
        hosted.process (buffer);
        pumpMessages (20);
    }

    static std::vector<float> render (const Hosted& hosted)
    {
        // Release and prepare at 48 kHz with 256 samples, so two instances rendered in turn both
        // start from a cleared engine.
        hosted.release();
        hosted.prepare (48000.0, 256);
        Noise noise (77, 0.8);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (hosted.bufferChannels(), 256);
        // Forty blocks: 10240 samples per main channel, appended channel by channel within each
        // block.
        for (int b = 0; b < 40; ++b)
        {
            buffer.clear();
            noise.fill (buffer, 0, hosted.mainChannels());
            hosted.process (buffer);
            for (int c = 0; c < hosted.mainChannels(); ++c)
                out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 256);
        }
        return out;
    }
};

TEST_P (State, SavedRestoredAndSavedAgainIsByteIdentical)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    shapeSound (*hosted, 1);
    const auto first = hosted->state();
    hosted->restore (first);
    settle (*hosted);
    const auto second = hosted->state();
    // The whole host state is compared byte for byte; the plug-in's XML is printed only to show
    // the difference.
    EXPECT_TRUE (first == second) << "saved first:\n"
                                  << pluginXmlOf (GetParam(), first) << "\nsaved after restoring it:\n"
                                  << pluginXmlOf (GetParam(), second);
}

TEST_P (State, AFreshInstanceRestoresEveryParameterAndRendersBitIdentically)
{
    auto original = load();
    auto fresh = load();
    ASSERT_TRUE (original != nullptr && fresh != nullptr);
    shapeSound (*original, 2);
    const auto a = original->pluginParameters();
    const auto b = fresh->pluginParameters();
    // Parameters are paired by index, so both instances must list them in the same order.
    ASSERT_EQ (a.size(), b.size());
    std::vector<juce::String> shown;
    for (auto* p : a)
        shown.push_back (p->getCurrentValueAsText());

    const auto saved = original->state();
    fresh->restore (saved);
    settle (*fresh);
    // The plug-in's own record of every value is the same...
    EXPECT_TRUE (fresh->state() == saved) << "the original saves\n"
                                          << pluginXmlOf (GetParam(), saved) << "\nthe fresh instance saves\n"
                                          << pluginXmlOf (GetParam(), fresh->state());
    // ...and so is what the host shows. JUCE's LV2 hosting keeps its own unsnapped copy of a value
    // it set and formats the number itself, so there the values agree to a step.
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (isLv2())
        {
            // A tolerance of 0.006 in normalised value stands in for the step the LV2 path may
            // differ by.
            EXPECT_NEAR (a[i]->getValue(), b[i]->getValue(), 0.006) << a[i]->getName (64);
            continue;
        }
        EXPECT_EQ (b[i]->getCurrentValueAsText(), shown[i]) << a[i]->getName (64);
        EXPECT_FLOAT_EQ (a[i]->getValue(), b[i]->getValue()) << a[i]->getName (64);
    }

    const auto x = render (*original);
    const auto y = render (*fresh);
    ASSERT_EQ (x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (x[i], y[i]) << "sample " << i;
}

TEST_P (State, SavedUnderACommaDecimalLocaleRestoresTheSameSoundElsewhere)
{
    auto original = load();
    auto fresh = load();
    ASSERT_TRUE (original != nullptr && fresh != nullptr);
    shapeSound (*original, 5);
    // Set after shaping and settled, so the state saved under the German locale contains it.
    original->set ("Release", 1157.0);
    settle (*original);
    juce::MemoryBlock saved;
    {
        ScopedLocale german ("de_DE.UTF-8");
        ASSERT_TRUE (german.active) << "the de_DE.UTF-8 locale is missing: scripts/setup.sh generates it";
        // The state is saved while the comma-decimal locale is active; the locale is restored at
        // the brace, so fresh restores it under the previous locale.
        saved = original->state();
    }
    fresh->restore (saved);
    settle (*fresh);
    // The plug-in's XML text must match exactly, numbers included.
    EXPECT_EQ (pluginXmlOf (GetParam(), fresh->state()), pluginXmlOf (GetParam(), saved));
    const auto a = original->pluginParameters();
    const auto b = fresh->pluginParameters();
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (isLv2())
            EXPECT_NEAR (a[i]->getValue(), b[i]->getValue(), 0.006) << a[i]->getName (64);
        else
            EXPECT_EQ (b[i]->getCurrentValueAsText(), a[i]->getCurrentValueAsText()) << a[i]->getName (64);
    }
}

TEST_P (State, HostileBlobsNeverCrashNorLeaveAParameterNonFinite)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    // This real host state is the envelope for every hostile blob.
    const auto hostState = hosted->state();
    const auto real = pluginBlobOf (GetParam(), hostState);
    // More than 16 bytes guarantees the truncations to 1, 3, 8 and 9 bytes are all shorter than
    // the real blob.
    ASSERT_GT (real.getSize(), 16u);

    for (const auto& blob : hostileBlobs (real))
    {
        SCOPED_TRACE (blob.what);
        // One instance takes every blob in turn, so each restore starts from whatever the previous
        // blob left behind.
        hosted->restore (hostStateWith (GetParam(), hostState, blob.data));
        pumpMessages (5);
        for (auto* p : hosted->hostParameters())
        {
            const float v = p->getValue();
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (64) << " = " << v;
            const auto text = p->getCurrentValueAsText().toLowerCase();
            EXPECT_FALSE (text.contains ("nan") || text.contains ("inf")) << p->getName (64) << " reads " << text;
        }
        juce::AudioBuffer<float> buffer (hosted->bufferChannels(), 512);
        // Half-scale noise on every channel, then the main outputs must contain no NaN, infinity
        // or subnormal.
        Noise (3, 0.5).fill (buffer, 0, buffer.getNumChannels());
        hosted->process (buffer);
        BadSamples bad;
        bad.scan (buffer, hosted->mainChannels());
        EXPECT_TRUE (bad.clean()) << bad.describe();
    }
}

TEST_P (State, SavedAndRestoredTwoHundredTimesWhileAudioRuns)
{
    auto hosted = load (48000.0, 64);
    ASSERT_NE (hosted, nullptr);
    // Two distinct sounds from seeds 3 and 4; the loop below restores them alternately.
    shapeSound (*hosted, 3);
    const auto one = hosted->state();
    shapeSound (*hosted, 4);
    const auto two = hosted->state();
    hosted->release();
    hosted->prepare (48000.0, 64);

    std::atomic<bool> stop { false };
    std::atomic<std::int64_t> blocks { 0 };
    // Written only by the audio thread and read only after join, which orders those writes before
    // the reads.
    std::int64_t nonFinite = 0, blocksWithHeapCalls = 0;
    std::string firstHeapCalls;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (hosted->bufferChannels(), 64);
        Noise noise (8, 0.5);
        BadSamples bad;
        // The first block on a new thread may make the loader allocate that thread's block of the plug-in's
        // thread-local storage; a host's audio thread pays that once, before this counting starts.
        noise.fill (buffer, 0, buffer.getNumChannels());
        hosted->process (buffer);
        while (! stop)
        {
            noise.fill (buffer, 0, buffer.getNumChannels());
            // The counts are reset before each block, so what is read afterwards belongs to that
            // block alone; only the first offending block's description is kept.
            resetAllocationCounts();
            {
                CountingScope scope;
                hosted->process (buffer);
            }
            if (allocationCounts().total() > 0 && blocksWithHeapCalls++ == 0)
                firstHeapCalls = allocationCounts().describe() + allocationSites();
            bad.scan (buffer, hosted->mainChannels());
            ++blocks;
            std::this_thread::yield();
        }
        nonFinite = bad.nonFinite;
    });

    // Waits up to about two seconds for the first counted block before any restore begins.
    for (int wait = 0; wait < 2000 && blocks.load() == 0; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    for (int i = 0; i < 200; ++i)
    {
        // Saved while the audio thread keeps processing, so saving and processing overlap.
        const auto saved = hosted->state();
        EXPECT_GT (saved.getSize(), 0u);
        hosted->restore (i % 2 == 0 ? one : two);
        pumpMessages (1);
        // Every restore is followed by audio, however busy the machine: wait (a while at most) for a block.
        const auto seen = blocks.load();
        // Waits up to about 2000 ms for at least one more block after each restore.
        for (int wait = 0; wait < 2000 && blocks.load() == seen; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    stop = true;
    audio.join();
    // At least one block per restore, plus the first counted block.
    EXPECT_GT (blocks, 200);
    EXPECT_EQ (nonFinite, 0);
    EXPECT_EQ (blocksWithHeapCalls, 0) << firstHeapCalls;
}

KL24_FOR_EACH_FORMAT (State);
} // namespace
} // namespace kl24::stress
