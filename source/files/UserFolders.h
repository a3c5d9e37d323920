#pragma once

#include <juce_core/juce_core.h>

namespace kl24
{
/** The per-user places the plug-in reads and writes. Tests point them at a scratch folder. */
struct UserFolders
{
    /** The user's application-data folder, or the override while one is set. */
    static juce::File applicationData();

    /** The user's home folder (parent of the knob cache), or the override while one is set. */
    static juce::File home();

    /** "Tolvane Audio/KL-24/Presets" inside the application-data folder. */
    static juce::File presetFolder();

    /** The settings file "KL-24.settings" in "Tolvane Audio/KL-24" inside the application-data folder. */
    static juce::File settingsFile();

    /** Redirects both roots below one folder for as long as it lives (message thread, one at a time). */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (const juce::File& root);
        ~ScopedOverride();

    private:
        juce::File previousApplicationData, previousHome;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };
};
} // namespace kl24
