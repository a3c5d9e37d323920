/*
 * Reads and writes the remembered window size in the per-user properties file. Each call opens a
 * fresh PropertiesFile, so it reads whatever was last saved by any instance. Both directions pass
 * the value through validWindowSize.
 */
#include "session/UserSettings.h"

#include "files/AtomicFile.h"
#include "session/SessionState.h"
#include "files/UserFolders.h"

namespace kl24
{
namespace
{
    const juce::String windowSizeKey { "windowSize" };
}

std::unique_ptr<juce::PropertiesFile> UserSettings::open()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KL-24";
    options.folderName = "Tolvane Audio/KL-24";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.millisecondsBeforeSaving = -1; // written only by rememberWindowSize
    return std::make_unique<juce::PropertiesFile> (UserFolders::settingsFile(), options);
}

float UserSettings::lastChosenWindowSize()
{
    const auto settings = open();
    double size = 1.0;
    // A missing key yields the default text "1". Text that is not a number also falls back to 1,
    // and validWindowSize then maps any unlisted value, such as 1.3, to 1.
    if (! session::readNumber (settings->getValue (windowSizeKey, "1"), size))
        size = 1.0;
    return session::validWindowSize (size);
}

bool UserSettings::rememberWindowSize (float scale)
{
    const auto settings = open();
    // Only one of the listed sizes is ever stored, because an unlisted scale is saved as 1.
    settings->setValue (windowSizeKey, static_cast<double> (session::validWindowSize (scale)));
    // Creates the folder when needed and writes a temporary sibling that is then moved into place.
    return settings->save();
}
} // namespace kl24
