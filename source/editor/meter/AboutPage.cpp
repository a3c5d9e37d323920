/*
 * Draws the about page's text in the screen's data area: the title, then the product name in upper
 * case on an 18-pixel line just below the area's top.
 */
#include "editor/meter/AboutPage.h"

#include "editor/screen/Geometry.h"
#include "editor/screen/Palette.h"

namespace kl24::meter
{
void paintAboutPage (juce::Graphics& g, const ScreenText& text)
{
    const auto d = kl24::screen::data.toFloat();
    text.title (g, "ABOUT");
    text.draw (g, juce::String ("KL-24 Studio Compressor").toUpperCase(), { d.getX(), d.getY() + 18.0f, d.getWidth(), 18.0f },
               15.0f, kl24::screen::ink, juce::Justification::centredLeft);
}
} // namespace kl24::meter
