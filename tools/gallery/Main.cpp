// kl24-gallery: writes PNG sheets of the plug-in's drawings for review by eye.
// Usage: kl24-gallery OUTPUT_FOLDER [NAME_FILTER]
#include "Sheet.h"

#include <iostream>

namespace kl24::gallery
{
// A function-local static, so the list is built on first use whatever order the static objects of
// other source files are constructed in; main walks it in its stored order.
std::vector<Sheet>& sheets()
{
    static std::vector<Sheet> all;
    return all;
}

// Draws the text at 85% white, bottom-centred in the area, so captions sit on the lower edge of
// the box a sheet passes in.
void caption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.setFont (juce::FontOptions (12.0f));
    g.drawText (text, area, juce::Justification::centredBottom);
}
} // namespace kl24::gallery

int main (int argc, char** argv)
{
    const char* const usage = "usage: kl24-gallery OUTPUT_FOLDER [NAME_FILTER]\n";
    // With no argument this is empty, so it fails the help test and the count check below prints
    // the usage.
    const juce::String first = argc > 1 ? juce::String (argv[1]) : juce::String();
    if (first == "--help" || first == "-h")
    {
        std::cout << usage;
        return 0;
    }
    // An option we do not know is a mistake, not a folder to fill with sheets.
    if (argc < 2 || argc > 3 || first.startsWith ("-"))
    {
        // Exit code 2 marks a usage mistake; 1 below marks a folder or file that could not be
        // made.
        std::cerr << usage;
        return 2;
    }

    // Keeps JUCE's GUI side set up for the whole run, which the fonts, images and PNG writer below
    // depend on.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the working directory; an absolute one replaces it.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Succeeds when the folder already exists, so a run can refill an earlier output folder.
    if (! folder.createDirectory())
    {
        std::cerr << "kl24-gallery: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    const juce::String filter = argc > 2 ? juce::String (argv[2]) : juce::String();

    int written = 0;
    for (const auto& sheet : kl24::gallery::sheets())
    {
        // An empty filter keeps every sheet; otherwise it is a case-blind substring test, so
        // "PEAK" selects "meter-peaks".
        if (filter.isNotEmpty() && ! sheet.name.containsIgnoreCase (filter))
            continue;

        // Each sheet is written twice; a 640 by 330 sheet gives a 640 by 330 image and a 1280 by
        // 660 one.
        for (const float scale : { 1.0f, 2.0f })
        {
            juce::Image image (juce::Image::ARGB,
                               juce::roundToInt ((float) sheet.width * scale),
                               juce::roundToInt ((float) sheet.height * scale),
                               true);
            {
                // The inner block destroys the Graphics before the image is encoded.
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xff202226));
                // The sheet paints in its own unscaled units; the scale is passed as well for
                // drawing that depends on it.
                g.addTransform (juce::AffineTransform::scale (scale));
                sheet.paint (g, scale);
            }

            const auto file = folder.getChildFile (sheet.name + (scale > 1.0f ? "@2x" : "") + ".png");
            // A JUCE FileOutputStream writes at the end of an existing file, so the old file is
            // removed first or new bytes would follow the old ones.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            // The first failure ends the run with code 1; images already written stay in the
            // folder.
            if (! out.openedOk() || ! png.writeImageToStream (image, out))
            {
                std::cerr << "kl24-gallery: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
            // Counts files, so each selected sheet adds two.
            ++written;
            std::cout << file.getFullPathName() << "\n";
        }
    }

    std::cout << written << " sheets written\n";
    return 0;
}
