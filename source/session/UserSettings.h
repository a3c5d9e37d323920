#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace kl24
{
/** The per-user settings file shared by every instance: it remembers the last chosen window size. */
struct UserSettings
{
    /** The settings file object, at UserFolders::settingsFile(). */
    static std::unique_ptr<juce::PropertiesFile> open();

    /** The stored "windowSize", validated; 1 when the file or the key is missing or unreadable. */
    static float lastChosenWindowSize();

    /** Validates the scale and stores it as "windowSize"; the file is replaced at once. False when it could not be written. */
    static bool rememberWindowSize (float scale);
};
} // namespace kl24
