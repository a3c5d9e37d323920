/*
 * Builds the about page's text lines (version and build, built formats with the licence, preset
 * folder, manual address) and paints them under the page title and the product name. `aboutLines`
 * is computed by the caller and passed to `paintAboutPage`. The painter lays one line per 13-unit
 * row and lets the variable tail of each line shrink to the screen width.
 */
#include "editor/about/AboutPage.h"

#include "editor/screen/FitText.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

namespace kl24::about
{
namespace
{
constexpr float lineSize = 9.5f;
constexpr float firstLine = 42.0f, linePitch = 13.0f;

// The compiler's build date ("Dec 13 2026") as 2026-12-13.
juce::String buildDate()
{
    const juce::String date (__DATE__);
    // `indexOf` gives −1 for an unknown month name, so the month would come out as 0.
    const auto month = juce::StringArray { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" }
                           .indexOf (date.substring (0, 3)) + 1;
    // The standard `__DATE__` form is "Mmm dd yyyy", with a day below 10 padded by a space. So
    // characters 4 to 6 are trimmed, read as a number and padded with a zero to two digits. The
    // year starts at character 7.
    return date.substring (7).trim() + "-" + juce::String (month).paddedLeft ('0', 2) + "-"
           + juce::String (date.substring (4, 6).trim().getIntValue()).paddedLeft ('0', 2);
}

juce::String formats()
{
    juce::StringArray built;
   #if JucePlugin_Build_VST3
    built.add ("VST3");
   #endif
   #if JucePlugin_Build_LV2
    built.add ("LV2");
   #endif
   #if JucePlugin_Build_AU
    built.add ("AU");
   #endif
   #if JucePlugin_Build_Standalone
    built.add ("STANDALONE");
   #endif
    // Formats are joined with " / ". With none of the build flags set, the result is an empty
    // string.
    return built.joinIntoString (" / ");
}

// A path under the home folder is shown from "~".
juce::String homeRelative (const juce::File& folder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Paths outside the home folder are shown in full.
    return folder.isAChildOf (home) ? "~/" + folder.getRelativePathFrom (home) : folder.getFullPathName();
}
} // namespace

juce::StringArray aboutLines (const juce::File& presetFolder, const juce::String& manual)
{
   #ifdef KL24_BUILD_COMMIT
    // With a commit defined, the line reads "BUILD <commit>  <date>"; otherwise it reads "BUILT
    // <date>".
    const juce::String build = juce::String ("BUILD ") + KL24_BUILD_COMMIT + "  " + buildDate();
   #else
    const juce::String build = "BUILT " + buildDate();
   #endif
    return { "VERSION " + juce::String (JucePlugin_VersionString) + "   " + build,
             formats() + "   LICENCE GNU AGPL-3.0",
             "PRESETS  " + homeRelative (presetFolder),
             "MANUAL   " + (manual.isEmpty() ? juce::String ("tolvane.audio/plugins/kl-24/manual") : manual) };
}

void paintAboutPage (juce::Graphics& g, const screen::ScreenText& text, const juce::StringArray& lines)
{
    const auto d = kl24::screen::data.toFloat();
    text.title (g, "ABOUT");
    text.draw (g, juce::String ("KL-24 Studio Compressor").toUpperCase(), { d.getX(), d.getY() + 18.0f, d.getWidth(), 18.0f },
               15.0f, kl24::screen::ink, juce::Justification::centredLeft);

    const auto face = text.font (lineSize * 1.15f);
    float y = d.getY() + firstLine;
    for (const auto& line : lines)
    {
        // A long folder path gives way at its end rather than running off the screen.
        const auto head = line.upToFirstOccurrenceOf ("  ", true, false);
        // Only the tail after the head is handed to `fitName` as the part that may give way. The
        // head keeps its full width.
        const auto shown = kl24::screen::fitName (face, head, line.substring (head.length()), {}, d.getWidth());
        text.draw (g, shown, { d.getX(), y, d.getWidth(), linePitch }, lineSize, kl24::screen::inkSoft, juce::Justification::centredLeft);
        y += linePitch;
    }
}
} // namespace kl24::about
