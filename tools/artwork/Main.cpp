// kl24-artwork: regenerates the panel artwork that the plug-in embeds.
// Usage: kl24-artwork GEIST_PACKAGE_FOLDER RESOURCES_FOLDER
#include "Artwork.h"

#include <iostream>

namespace
{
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
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: kl24-artwork GEIST_PACKAGE_FOLDER RESOURCES_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto fonts = cwd.getChildFile (argv[1]);
    const auto resources = cwd.getChildFile (argv[2]);

    const kl24::artwork::Lettering lettering (fonts);
    if (! writeText (resources.getChildFile ("panel/product_logo.svg"), kl24::artwork::productLogoSvg (lettering))
        || ! writeText (resources.getChildFile ("panel/maker_mark.svg"), kl24::artwork::makerMarkSvg (lettering)))
        return 1;

    // 1.5 times the panel's size, so that the grain stays fine when it is cut to the panel.
    const auto steel = kl24::artwork::brushedSteelPhotograph (1740, 494, 24);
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
