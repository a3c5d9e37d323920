/*
 * Builds the VU reference popup menu and maps its item ids back to references, labelling each by
 * its rounded dBFS value.
 */
#include "editor/meter/VuReferenceMenu.h"

#include "PluginProcessor.h"

namespace kl24::meter
{
juce::PopupMenu vuReferenceMenu (float current)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("VU reference (0 VU)");
    // Ids start at 1 because a popup menu result of 0 means it was dismissed; the first reference
    // is labelled as the default.
    int item = 1;
    for (const float reference : KL24Processor::vuReferences)
    {
        auto label = juce::String (juce::roundToInt (reference)) + " dBFS";
        if (item == 1)
            label << "  (default)";
        menu.addItem (item++, label, true, juce::exactlyEqual (current, reference));
    }
    return menu;
}

std::optional<float> vuReferenceForItem (int item) noexcept
{
    if (item < 1 || item > static_cast<int> (KL24Processor::vuReferences.size()))
        return std::nullopt;
    return KL24Processor::vuReferences[static_cast<size_t> (item - 1)];
}

juce::String vuReferenceText (float reference) { return "0 VU = " + juce::String (juce::roundToInt (reference)) + " dBFS"; }
} // namespace kl24::meter
