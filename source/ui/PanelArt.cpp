/*
 * Turns embedded data into panel artwork: an SVG outline as a path, the presets icon built in
 * code, and the steel face cut from the photograph's middle.
 */
#include "ui/PanelArt.h"

#include "ui/SvgElements.h"

namespace kl24::panel
{
// A document that fails to parse, or that yields no drawable, gives an empty path.
juce::Path svgPath (const void* data, size_t size)
{
    const auto xml = parseSvg (data, size);
    if (xml == nullptr)
        return {};

    const auto drawable = juce::Drawable::createFromSVG (*xml);
    return drawable != nullptr ? drawable->getOutlineAsPath() : juce::Path();
}

juce::Path presetsGlyph()
{
    juce::Path glyph;
    // Rows sit 4.3 units apart; the last starts at 8.6, so with its 2.4 square the glyph is 11
    // units tall, and the bars end at 14.
    for (int row = 0; row < 3; ++row)
    {
        const float y = 4.3f * (float) row;
        glyph.addRoundedRectangle (0.0f, y, 2.4f, 2.4f, 0.5f);
        glyph.addRoundedRectangle (4.0f, y + 0.3f, 10.0f, 1.8f, 0.9f);
    }
    return glyph;
}

juce::Image brushedSteel (const void* data, size_t size)
{
    // An opaque RGB image of the panel's size, cleared before drawing.
    juce::Image steel (juce::Image::RGB, panelWidth, panelHeight, true);
    juce::Graphics g (steel);

    const auto photo = data != nullptr && size > 0 ? juce::ImageFileFormat::loadFrom (data, size) : juce::Image();
    if (! photo.isValid())
    {
        g.fillAll (juce::Colour (0xffc3c8ca));
        return steel;
    }

    // The band of the photograph with the panel's aspect ratio, from its middle.
    int sourceWidth = photo.getWidth();
    // For a 2000 x 1000 photo the band is 2000 x 567, taken from y = 216; for a 1000 x 200 photo
    // it is too tall, so the height becomes 200 and the width 705, taken from x = 147.
    int sourceHeight = juce::roundToInt ((double) sourceWidth * panelHeight / panelWidth);
    if (sourceHeight > photo.getHeight())
    {
        sourceHeight = photo.getHeight();
        sourceWidth = juce::jmin (photo.getWidth(), juce::roundToInt ((double) sourceHeight * panelWidth / panelHeight));
    }
    const int sourceX = (photo.getWidth() - sourceWidth) / 2;
    const int sourceY = (photo.getHeight() - sourceHeight) / 2;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // jmax guards against a zero-sized source rectangle.
    g.drawImage (photo, 0, 0, panelWidth, panelHeight, sourceX, sourceY, juce::jmax (1, sourceWidth), juce::jmax (1, sourceHeight));
    return steel;
}
} // namespace kl24::panel
