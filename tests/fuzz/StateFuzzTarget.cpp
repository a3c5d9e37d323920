/*
 * Checks the processor's state and preset readers against one input. A snapshot of the state is
 * taken first. The input is then fed either as a preset file written into the scratch folder or as
 * a raw state blob. A refused input must leave the snapshot byte for byte unchanged, and a refused
 * preset must also give a message. Every parameter and editor field must then lie within its range
 * or list. The libFuzzer entry keeps one processor across calls, so each input meets the state the
 * earlier ones left.
 */
#include "StateFuzzTarget.h"

#include "files/UserFolders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace kl24::fuzz
{
namespace
{
    juce::MemoryBlock stateOf (KL24Processor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    // Prints the broken invariant and returns false, so callers can return its result directly.
    bool report (const char* what)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        return false;
    }

    // Each parameter's normalised value is converted to its plain range and must be finite and
    // within its bounds. The editor page must lie in 0 to 3, and the VU reference must be one of
    // its listed values. A scale of zero or below is not checked; any positive scale must be one
    // of the window sizes.
    bool everythingInRange (KL24Processor& processor)
    {
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto v = ranged->convertFrom0to1 (ranged->getValue());
            const auto& range = ranged->getNormalisableRange();
            if (! std::isfinite (v) || v < range.start || v > range.end)
                return report ("parameter outside its range");
        }

        const auto page = processor.editorPage.load();
        const auto& sizes = KL24Processor::windowSizes;
        const auto& references = KL24Processor::vuReferences;
        const auto scale = processor.editorScaleValue.load();
        if (page < 0 || page > 3)
            return report ("editor page outside 0..3");
        if (std::find (references.begin(), references.end(), processor.vuReference.load()) == references.end())
            return report ("VU reference not in its list");
        if (scale > 0.0f && std::find (sizes.begin(), sizes.end(), scale) == sizes.end())
            return report ("window scale not in its list");
        return true;
    }
} // namespace

bool runOne (KL24Processor& processor, const juce::File& scratchFolder, const std::uint8_t* data, size_t size, bool asPreset,
             bool* wasAccepted)
{
    // The snapshot is taken before the input is fed, so a refusal can be checked against it.
    const auto before = stateOf (processor);
    bool accepted = false;

    if (asPreset)
    {
        const auto file = scratchFolder.getChildFile ("fuzz.kl24preset");
        file.replaceWithData (data, size);
        juce::String error;
        int clamped = 0;
        // The clamp count is requested but not checked here.
        accepted = processor.loadPreset (file, error, &clamped);
        if (! accepted && error.isEmpty())
            return report ("a refused preset gave no message");
    }
    else
    {
        // The size is capped at the largest int because restoreState takes an int.
        accepted = processor.restoreState (data, static_cast<int> (std::min<size_t> (size, 0x7fffffff)));
    }

    if (wasAccepted != nullptr)
        *wasAccepted = accepted;

    // Only refused inputs are compared with the snapshot; accepted ones are judged by the range
    // checks alone.
    if (! accepted && stateOf (processor) != before)
        return report (asPreset ? "a refused preset changed the state" : "a refused state blob changed the state");

    return everythingInRange (processor);
}
} // namespace kl24::fuzz

#if KL24_LIBFUZZER
// The statics outlive single calls, so setup runs once and each input builds on the processor's
// previous state. An empty input is skipped. Otherwise the low bit of the first byte chooses the
// preset path and the remaining bytes are the data, and a broken invariant aborts so that
// libFuzzer records the input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juceInit;
    static juce::TemporaryFile scratch;
    static const bool made = scratch.getFile().createDirectory().wasOk();
    static kl24::UserFolders::ScopedOverride folders (scratch.getFile());
    static KL24Processor processor;
    juce::ignoreUnused (made);

    if (size == 0)
        return 0;
    if (! kl24::fuzz::runOne (processor, scratch.getFile(), data + 1, size - 1, (data[0] & 1) != 0))
        std::abort();
    return 0;
}
#endif
