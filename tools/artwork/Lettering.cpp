/*
 * Builds the panel's vector artwork as SVG text from Geist font outlines and simple shapes.
 * Lettering loads one TTF file per style, lays a line out at a height of 100 units, then scales
 * and shifts it so that capitals have the requested height with their top at y = 0 and the ink
 * starting at x = 0. svgPathData turns any juce::Path into absolute SVG path commands with
 * coordinates rounded to hundredths. The logo, maker mark and icon builders place lettering and
 * slanted stripe shapes in one coordinate space, emit each as a filled path and wrap the body in a
 * document whose viewBox is rounded outward to whole units. renderSvg parses such text back and
 * rasterises it into a square image.
 */
#include "Artwork.h"

namespace kl24::artwork
{
namespace
{
    // Rounds to hundredths to keep the SVG short, e.g. 3.14159 -> roundToInt (314.159) = 314 ->
    // 3.14.
    juce::String number (float v) { return juce::String (juce::roundToInt (v * 100.0f) / 100.0); }

    juce::String point (float x, float y) { return number (x) + " " + number (y); }

    // One filled SVG path element with a class and a fill colour, indented to sit inside the
    // document body.
    juce::String element (const juce::String& cssClass, const juce::String& fill, const juce::Path& path)
    {
        return "  <path class=\"" + cssClass + "\" fill=\"" + fill + "\" d=\"" + svgPathData (path) + "\"/>\n";
    }

    juce::String document (const juce::String& body, juce::Rectangle<float> viewBox, const juce::String& title)
    {
        // Rounds the box outward to whole units, e.g. x from -0.4 to 30.6 becomes x = -1 with
        // width 32, so the viewBox never clips the ink.
        const auto box = viewBox.getSmallestIntegerContainer();
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + juce::String (box.getX()) + " " + juce::String (box.getY()) + " "
               + juce::String (box.getWidth()) + " " + juce::String (box.getHeight()) + "\">\n  <title>" + title + "</title>\n" + body
               + "</svg>\n";
    }

    // A closed four-corner outline in the order given; the stripe code uses it for parallelograms
    // with slanted ends.
    juce::Path quad (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
    {
        juce::Path p;
        p.startNewSubPath (a);
        p.lineTo (b);
        p.lineTo (c);
        p.lineTo (d);
        p.closeSubPath();
        return p;
    }
} // namespace

Lettering::Lettering (const juce::File& fontDir) : folder (fontDir) {}

juce::Path Lettering::text (const juce::String& style, const juce::String& line, float capHeight, float tracking) const
{
    juce::MemoryBlock data;
    // A missing or unreadable style file gives an empty path; main checks for this to report
    // missing fonts.
    const auto file = folder.getChildFile ("dist/fonts/geist-sans/Geist-" + style + ".ttf");
    if (! file.loadFileAsData (data))
        return {};

    const auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    // The layout height of 100 only sets the working units, since the result is later scaled to
    // capHeight; the tracking value goes in as the kerning factor.
    const juce::Font font (juce::FontOptions (typeface).withHeight (100.0f).withKerningFactor (tracking));

    // Lays one line out with its baseline at y = 0 and returns the glyph outlines as a single
    // path.
    const auto outline = [&font] (const juce::String& s)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, s, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    };

    // Capitals sit above the baseline, so the top of "H" is negative; negating it gives the cap
    // height in layout units, e.g. a top at -70 gives caps = 70.
    const float caps = -outline ("H").getBounds().getY();
    auto path = outline (line);
    // Turns layout units into the requested size, e.g. capHeight 30 with caps 70 gives a scale of
    // about 0.43.
    const float scale = capHeight / caps;
    // Moves the leftmost ink to x = 0 and the baseline down to y = caps, which puts cap tops at y
    // = 0; scaling about the origin keeps both at 0, and descenders end up below capHeight.
    path.applyTransform (juce::AffineTransform::translation (-path.getBounds().getX(), caps).scaled (scale));
    return path;
}

juce::String svgPathData (const juce::Path& path)
{
    juce::StringArray parts;
    // Each path element becomes one absolute SVG command, M, L, Q, C or Z, carrying its control
    // and end points.
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: parts.add ("M" + point (it.x1, it.y1)); break;
            case juce::Path::Iterator::lineTo: parts.add ("L" + point (it.x1, it.y1)); break;
            case juce::Path::Iterator::quadraticTo: parts.add ("Q" + point (it.x1, it.y1) + " " + point (it.x2, it.y2)); break;
            case juce::Path::Iterator::cubicTo:
                parts.add ("C" + point (it.x1, it.y1) + " " + point (it.x2, it.y2) + " " + point (it.x3, it.y3));
                break;
            case juce::Path::Iterator::closePath: parts.add ("Z"); break;
        }
    }
    // Commands are separated by spaces; an empty path gives an empty string.
    return parts.joinIntoString (" ");
}

juce::String productLogoSvg (const Lettering& lettering)
{
    // Model number in heavy white enamel; the product word in dark enamel above three stepped
    // stripes that break into a dash each; the series line and a script tag in the stripes' colour.
    const auto model = lettering.text ("Black", "KL-24", 30.0f, -0.01f);
    // Every line right of the model number starts at this column, 11 units past the model's right
    // edge.
    const float column = model.getBounds().getRight() + 11.0f;

    // Starts at the column (the text's ink begins at x = 0) and 0.6 units below the model's cap
    // tops.
    auto word = lettering.text ("SemiBold", "STUDIO COMPRESSOR", 8.4f, 0.14f);
    word.applyTransform (juce::AffineTransform::translation (column, 0.6f));

    const float thickness = 2.6f;
    const float pitch = 3.6f;
    const float firstTop = 12.4f;
    const float dashGap = 1.6f;
    const float dashLength = 5.0f;
    // The first stripe stops 6 units short of the word's right edge.
    const float firstEnd = word.getBounds().getRight() - 6.0f;

    struct StripeArt
    {
        const char* fill;
        juce::Path bar, dash;
    };
    // One colour per stripe, top to bottom; the bar and dash are filled in by the loop.
    StripeArt stripes[] { { "#F4D35E", {}, {} }, { "#9B248C", {}, {} }, { "#153C66", {}, {} } };
    float lastBottom = 0.0f;
    float rightmost = 0.0f;
    // Tops fall by the pitch, e.g. 12.4, 16.0 and 19.6 with bottoms at 15.0, 18.6 and 22.2, while
    // the ends move left by the same 3.6.
    for (int i = 0; i < 3; ++i)
    {
        const float top = firstTop + (float) i * pitch;
        const float bottom = top + thickness;
        const float end = firstEnd - (float) i * pitch; // the slanted ends line up on one diagonal
        // The top-right corner sits a thickness further right than the bottom-right one, so the
        // right end leans at 45 degrees.
        stripes[i].bar = quad ({ column, top }, { end + thickness, top }, { end, bottom }, { column, bottom });
        const float dash = end + dashGap;
        // The dash starts dashGap past the bar's end and has the same 45-degree lean at both ends,
        // so it reads as the bar breaking off.
        stripes[i].dash = quad ({ dash + thickness, top }, { dash + thickness + dashLength, top },
                                { dash + dashLength, bottom }, { dash, bottom });
        lastBottom = bottom;
        // The first stripe's dash lies furthest right because each later end moves left; the
        // maximum tracks it.
        rightmost = juce::jmax (rightmost, dash + thickness + dashLength);
    }

    auto series = lettering.text ("Medium", "TOLVANE DYNAMICS SERIES", 4.6f, 0.24f);
    // With cap tops at 30 - 4.6, the series line's capitals end at y = 30, level with the bottom
    // of the model number's 30-unit capitals.
    series.applyTransform (juce::AffineTransform::translation (column, 30.0f - 4.6f));

    auto script = lettering.text ("SemiBoldItalic", "stereo", 9.0f, 0.02f);
    // Placed 3 units past the furthest dash, with its 9-unit capitals ending level with the last
    // stripe's bottom.
    script.applyTransform (juce::AffineTransform::translation (rightmost + 3.0f, lastBottom - 9.0f));

    juce::String body;
    // SVG paints in document order, so elements added later sit on top of earlier ones.
    body << element ("model", "#EEF0EC", model) << element ("word", "#22272A", word);
    for (const auto& stripe : stripes)
        body << element ("stripe", stripe.fill, stripe.bar);
    for (const auto& stripe : stripes)
        body << element ("stripe-join", stripe.fill, stripe.dash);
    body << element ("script", "#153C66", script) << element ("series", "#262B2E", series);

    // Only the dashes of the stripes join the union; the bars are not added to it.
    auto bounds = model.getBounds().getUnion (word.getBounds()).getUnion (series.getBounds()).getUnion (script.getBounds());
    for (const auto& stripe : stripes)
        bounds = bounds.getUnion (stripe.dash.getBounds());
    // A 1-unit border, then document() rounds the box outward to whole units.
    return document (body, bounds.expanded (1.0f), "KL-24 Studio Compressor");
}

juce::String makerMarkSvg (const Lettering& lettering)
{
    // A ring holding three level bars, then the maker's name; placed on the panel's top right.
    const juce::Point<float> centre (797.0f, 33.5f);

    juce::Path ring;
    // A 15-unit circle centred on the mark's position on the panel.
    ring.addEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (centre));
    juce::Path emblem;
    // Stroking turns the ring into a filled band 1.5 wide, because every path is emitted as a
    // fill.
    juce::PathStrokeType (1.5f).createStrokedPath (emblem, ring);
    const float heights[] { 4.6f, 8.4f, 6.0f };
    for (int i = 0; i < 3; ++i)
        emblem.addRoundedRectangle (juce::Rectangle<float> (1.7f, heights[i]).withCentre ({ centre.x + 2.9f * (float) (i - 1), centre.y }), 0.85f);

    auto name = lettering.text ("SemiBold", "TOLVANE", 7.4f, 0.2f);
    // Cap tops at centre.y - 3.7 with 7.4-unit capitals centre the name vertically on the ring.
    name.applyTransform (juce::AffineTransform::translation (centre.x + 14.0f, centre.y - 3.7f));
    auto audio = lettering.text ("Light", "AUDIO", 7.4f, 0.2f);
    // "AUDIO" follows 5 units after the name's right edge, on the same cap line.
    audio.applyTransform (juce::AffineTransform::translation (name.getBounds().getRight() + 5.0f, centre.y - 3.7f));

    juce::String body;
    body << "  <path fill=\"#262B2E\" d=\"" << svgPathData (emblem) << "\"/>\n";
    body << "  <path fill=\"#262B2E\" d=\"" << svgPathData (name) << "\"/>\n";
    body << "  <path fill=\"#262B2E\" d=\"" << svgPathData (audio) << "\"/>\n";
    // The viewBox is the whole 1160 by 329 panel, so the mark lands where it sits on the panel.
    return document (body, { 0.0f, 0.0f, 1160.0f, 329.0f }, "Tolvane Audio");
}

juce::String appIconSvg (const Lettering& lettering)
{
    // The logo's model number and stripes, enlarged to fill a rounded plate with a steel rim, so that
    // the stripes still read at 48 pixels.
    constexpr float size = 256.0f;
    constexpr float margin = 34.0f;
    auto model = lettering.text ("Black", "KL-24", 30.0f, -0.01f);
    // Stretches the model number to the width between the margins: 256 - 2 * 34 = 188 units.
    const float scale = (size - 2.0f * margin) / model.getBounds().getWidth();
    // The model's cap tops are at y = 0 before the transform, so after it they sit at y = 70.
    model.applyTransform (juce::AffineTransform::scale (scale).translated (margin, 70.0f));

    const float thickness = 13.0f;
    const float pitch = 19.0f;
    // Stripes start 16 units below the model's lowest ink.
    const float firstTop = model.getBounds().getBottom() + 16.0f;
    const char* fills[] { "#F4D35E", "#9B248C", "#3D6FA8" };
    juce::String stripes;
    for (int i = 0; i < 3; ++i)
    {
        const float top = firstTop + (float) i * pitch;
        const float bottom = top + thickness;
        // Ends step left by 19 while tops step down by 19, e.g. ends at 222, 203 and 184, keeping
        // the slant on one diagonal.
        const float end = size - margin - (float) i * pitch; // the slanted ends line up on one diagonal
        stripes << element ("stripe", fills[i], quad ({ margin, top }, { end, top }, { end - thickness, bottom }, { margin, bottom }));
    }

    juce::String body;
    // Two 256-unit plates, the rim and the inner plate inset by 8, each shaded top to bottom by
    // its own gradient.
    body << "  <defs>\n"
         << "    <linearGradient id=\"rim\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         << "<stop offset=\"0\" stop-color=\"#E4E7E5\"/><stop offset=\"1\" stop-color=\"#8D9396\"/></linearGradient>\n"
         << "    <linearGradient id=\"plate\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         << "<stop offset=\"0\" stop-color=\"#343B3F\"/><stop offset=\"1\" stop-color=\"#1B1F22\"/></linearGradient>\n"
         << "  </defs>\n"
         << "  <rect class=\"rim\" x=\"6\" y=\"6\" width=\"244\" height=\"244\" rx=\"46\" fill=\"url(#rim)\"/>\n"
         << "  <rect class=\"plate\" x=\"14\" y=\"14\" width=\"228\" height=\"228\" rx=\"39\" fill=\"url(#plate)\"/>\n"
         << element ("model", "#EEF0EC", model) << stripes;
    // Each gradient runs from top (y1 = 0) to bottom (y2 = 1) of the shape it fills.
    return document (body, { 0.0f, 0.0f, size, size }, "KL-24 Studio Compressor");
}

juce::Image renderSvg (const juce::String& svg, int size)
{
    // Starts fully transparent; if the text does not parse or yields no drawable, this blank image
    // is returned.
    juce::Image image (juce::Image::ARGB, size, size, true);
    if (const auto xml = juce::parseXML (svg))
        if (const auto drawable = juce::Drawable::createFromSVG (*xml))
        {
            juce::Graphics g (image);
            // Fits the drawing into the square, centred, keeping its aspect ratio.
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
    return image;
}
} // namespace kl24::artwork
