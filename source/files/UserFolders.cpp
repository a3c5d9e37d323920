/*
 * Resolves the per-user folders through two static override slots. While a slot is empty it falls
 * back to the system's special location. ScopedOverride saves both slots, points them at children
 * of a root, and restores the saved values when destroyed, so overrides nest when ended in reverse
 * order.
 */
#include "files/UserFolders.h"

namespace kl24
{
namespace
{
    juce::File& applicationDataOverride()
    {
        // A function-local static, so the slot exists on first use regardless of static
        // initialization order.
        static juce::File folder;
        return folder;
    }

    juce::File& homeOverride()
    {
        static juce::File folder;
        return folder;
    }

    juce::File productFolder() { return UserFolders::applicationData().getChildFile ("Tolvane Audio/KL-24"); }
} // namespace

juce::File UserFolders::applicationData()
{
    // An empty File stands for no override.
    if (applicationDataOverride() != juce::File())
        return applicationDataOverride();
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File UserFolders::home()
{
    if (homeOverride() != juce::File())
        return homeOverride();
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File UserFolders::presetFolder() { return productFolder().getChildFile ("Presets"); }

juce::File UserFolders::settingsFile()
{
   #if JUCE_MAC || JUCE_IOS
    // Settings belong in "Application Support" on macOS, next to where other products keep theirs.
    return applicationData().getChildFile ("Application Support/Tolvane Audio/KL-24/KL-24.settings");
   #else
    // On other systems the settings file sits beside the Presets folder in the product folder.
    return productFolder().getChildFile ("KL-24.settings");
   #endif
}

UserFolders::ScopedOverride::ScopedOverride (const juce::File& root)
    : previousApplicationData (applicationDataOverride()), previousHome (homeOverride())
{
    // Both roots move together, to root/ApplicationData and root/Home, so preset and settings
    // paths follow the override.
    applicationDataOverride() = root.getChildFile ("ApplicationData");
    homeOverride() = root.getChildFile ("Home");
}

UserFolders::ScopedOverride::~ScopedOverride()
{
    applicationDataOverride() = previousApplicationData;
    homeOverride() = previousHome;
}
} // namespace kl24
