// kl24-artwork: regenerates the panel artwork that the plug-in embeds.
// Usage: kl24-artwork [--icon] GEIST_PACKAGE_FOLDER RESOURCES_FOLDER
#include "Artwork.h"

#include <iostream>

namespace
{
// Writes without a byte-order mark and with "\n" line endings; the path goes to stdout on success
// and to stderr on failure.
bool writeText (const juce::File& file, const juce::String& text)
{
    if (! file.replaceWithText (text, false, false, "\n"))
    {
        std::cerr << "kl24-artwork: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    // Deleted first because a FileOutputStream on an existing file writes from its end rather than
    // replacing it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "kl24-artwork: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}

// The desktop icon: a scalable SVG and the PNG sizes desktops look for first.
bool writeIcon (const kl24::artwork::Lettering& lettering, const juce::File& resources)
{
    // createDirectory also succeeds when the folder already exists.
    const auto folder = resources.getChildFile ("icons/app");
    const auto svg = kl24::artwork::appIconSvg (lettering);
    if (! folder.createDirectory() || ! writeText (folder.getChildFile ("kl24-studio-compressor.svg"), svg))
        return false;
    // Every PNG is rendered from the same SVG; writing stops at the first one that fails.
    for (const int size : { 48, 128, 256 })
        if (! writePng (folder.getChildFile ("kl24-studio-compressor-" + juce::String (size) + ".png"), kl24::artwork::renderSvg (svg, size)))
            return false;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: kl24-artwork [--icon] GEIST_PACKAGE_FOLDER RESOURCES_FOLDER\n";
    // An empty string when no arguments are given, which matches no option below.
    const juce::String first (argc > 1 ? argv[1] : "");
    if (first == "--help" || first == "-h")
    {
        std::cout << usage;
        return 0;
    }
    const bool iconOnly = first == "--icon";
    // Anything else that looks like an option is a mistake, not a folder to write into.
    const bool unknownOption = first.startsWith ("-") && ! iconOnly;
    // Expects the program name plus two folders, or plus "--icon" and two folders.
    if (unknownOption || argc != 3 + (iconOnly ? 1 : 0))
    {
        std::cerr << usage;
        return 2;
    }

    // Sets up JUCE's GUI side for the whole run, before any typeface or image work.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The folder arguments shift by one when "--icon" comes first; relative paths resolve against
    // the working directory.
    const auto fonts = cwd.getChildFile (argv[iconOnly ? 2 : 1]);
    const auto resources = cwd.getChildFile (argv[iconOnly ? 3 : 2]);

    const kl24::artwork::Lettering lettering (fonts);
    // A probe letter: an empty path means the Black style could not be loaded from the given
    // folder.
    if (lettering.text ("Black", "K", 10.0f).isEmpty())
    {
        std::cerr << "kl24-artwork: no Geist fonts under " << fonts.getFullPathName() << "/dist/fonts\n";
        return 1;
    }
    // The icon is written in both modes; with "--icon", or if it fails, the run ends here.
    const bool iconWritten = writeIcon (lettering, resources);
    if (iconOnly || ! iconWritten)
        return iconWritten ? 0 : 1;

    // Stops at the first text file that cannot be written.
    if (! writeText (resources.getChildFile ("panel/product_logo.svg"), kl24::artwork::productLogoSvg (lettering))
        || ! writeText (resources.getChildFile ("panel/maker_mark.svg"), kl24::artwork::makerMarkSvg (lettering)))
        return 1;

    // 1.5 times the panel's size, so that the grain stays fine when it is cut to the panel.
    const auto steel = kl24::artwork::brushedSteelPhotograph (1740, 494, 24);
    // Deleted first so the stream writes a new file instead of appending to an old one.
    const auto file = resources.getChildFile ("panel/panel_steel.jpg");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    if (! out.openedOk() || ! jpeg.writeImageToStream (steel, out))
    {
        std::cerr << "kl24-artwork: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << file.getFullPathName() << "\n";
    return 0;
}
