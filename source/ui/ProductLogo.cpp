/*
 * Parses an SVG logo into lettering, series text and three lists of colour stripes, then paints
 * them as enamel inlaid in steel and weathers the lettering with seeded chips and scratches. load
 * sorts each filled path by its class attribute and stripe paths by fill, and keeps an anchor from
 * the first one or two paths it uses. paint draws a light relief first, then the stripes, the
 * series, the two inlaid letterings and the weathering, in that order. The steel image is drawn at
 * the graphics origin, so it is expected in the same coordinates as the transformed logo.
 */
#include "ui/ProductLogo.h"

#include "ui/SvgElements.h"

#include <cmath>

namespace kl24
{
// The three stripe colours; load sorts stripe paths by fills that match these values.
const juce::Colour ProductLogo::blue { 0xff153c66 };
const juce::Colour ProductLogo::magenta { 0xff9b248c };
const juce::Colour ProductLogo::yellow { 0xfff4d35e };

// The light cut is outlined and uses two shadow steps; the dark cut is not outlined and uses
// three.
const ProductLogo::Cut ProductLogo::lightCut { 0.24f, 2, { 0.22f, 0.38f }, true, 0.6f, { 0.2f, 0.95f }, 0.55f, 0.03f };
const ProductLogo::Cut ProductLogo::darkCut { 0.3f, 3, { 0.168f, 0.288f }, false, 0.26f, { 0.19f, 0.5f }, 0.0f, 0.12f };

namespace
{
    // A point on an outline and the direction of the segment it lies on.
    struct EdgePoint
    {
        juce::Point<float> at;
        float angle;
    };

    // Random points along the outline of `path`, evenly likely per unit of length.
    std::vector<EdgePoint> edgePoints (const juce::Path& path, int count, juce::Random& random)
    {
        // The outline is flattened into lines at a 0.1 tolerance, with the running length at the
        // end of each line.
        std::vector<juce::Line<float>> segments;
        std::vector<float> ends;
        float total = 0.0f;
        for (juce::PathFlatteningIterator it (path, {}, 0.1f); it.next();)
        {
            const juce::Line<float> segment (it.x1, it.y1, it.x2, it.y2);
            // Zero-length lines are left out, so a drawn distance can never land on one.
            if (segment.getLength() <= 0.0f)
                continue;
            total += segment.getLength();
            segments.push_back (segment);
            ends.push_back (total);
        }

        std::vector<EdgePoint> points;
        // An empty outline gives no points, and so no chips.
        if (segments.empty())
            return points;

        for (int i = 0; i < count; ++i)
        {
            // The distance is uniform over the whole length; with ends {3, 7, 10} a distance of 5
            // picks the second line, at 4 - (7 - 5) = 2 along it.
            const float distance = random.nextFloat() * total;
            const auto found = std::lower_bound (ends.begin(), ends.end(), distance);
            // jmin keeps the index in range when rounding puts the distance past the last end.
            const auto index = (size_t) juce::jmin ((long) std::distance (ends.begin(), found), (long) segments.size() - 1);
            const auto& segment = segments[index];
            const float along = segment.getLength() - (ends[index] - distance);
            points.push_back ({ segment.getPointAlongLine (along), segment.getAngle() });
        }
        return points;
    }

    // A small irregular polygon around `centre`.
    juce::Path chip (juce::Point<float> centre, float size, juce::Random& random)
    {
        // Between 5 and 8 corners, since nextInt (4) gives 0..3.
        const int corners = 5 + random.nextInt (4);
        std::vector<float> angles;
        for (int i = 0; i < corners; ++i)
            angles.push_back (random.nextFloat() * juce::MathConstants<float>::twoPi);
        // Sorting the angles walks the corners round the centre in order, so the polygon never
        // crosses itself; each corner lies 0.45 to 1.2 times `size` from the centre.
        std::sort (angles.begin(), angles.end());

        juce::Path shape;
        for (size_t i = 0; i < angles.size(); ++i)
        {
            const auto corner = centre.getPointOnCircumference (size * (0.45f + 0.75f * random.nextFloat()), angles[i]);
            if (i == 0)
                shape.startNewSubPath (corner);
            else
                shape.lineTo (corner);
        }
        shape.closeSubPath();
        return shape;
    }

    // Bare metal where the enamel of `lettering` has chipped off.
    void exposeSteel (juce::Graphics& g, const juce::Path& hole, const juce::Path& lettering, const juce::Image& steel)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Clipping to both paths shows steel only where the chip overlaps the enamel.
        g.reduceClipRegion (lettering);
        g.reduceClipRegion (hole);
        // Full opacity so the exposed steel is solid whatever opacity the caller had set.
        g.setOpacity (1.0f);
        if (steel.isValid())
            g.drawImageAt (steel, 0, 0);
        else
            g.fillAll (juce::Colour (0xffc3c8ca));
        // A faint light wash and a thin dark edge make the hole read as a chip rather than a flat
        // patch.
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillPath (hole);
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.strokePath (hole, juce::PathStrokeType (0.3f));
    }

    // A short, slightly bent scratch across the enamel of `lettering`.
    void scratch (juce::Graphics& g, const juce::Path& lettering, juce::Point<float> start, float angle, float length,
                  float bend)
    {
        // The curve's control point sits `bend` off the midpoint, square to the scratch, so the
        // sign of `bend` picks the side it bows to.
        const auto end = start.getPointOnCircumference (length, angle);
        const auto middle = (start + end) / 2.0f;
        const auto control = middle.getPointOnCircumference (bend, angle + juce::MathConstants<float>::halfPi);
        juce::Path line;
        line.startNewSubPath (start);
        line.quadraticTo (control, end);

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lettering);
        g.setColour (juce::Colours::black.withAlpha (0.14f));
        g.strokePath (line, juce::PathStrokeType (0.45f), juce::AffineTransform::translation (0.0f, 0.35f));
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.strokePath (line, juce::PathStrokeType (0.3f));
    }

    // With even-odd filling the glyph cuts a hole in the rectangle, so filling it inside a clip to
    // the glyph paints only the glyph's part not covered by the shifted copy: a band along the
    // edges facing away from `shift`.
    juce::Path withHole (juce::Rectangle<float> around, const juce::Path& glyph, juce::Point<float> shift)
    {
        juce::Path path;
        path.addRectangle (around);
        path.addPath (glyph, juce::AffineTransform::translation (shift));
        path.setUsingNonZeroWinding (false);
        return path;
    }
} // namespace

void ProductLogo::load (const void* data, size_t size)
{
    // Everything is cleared first, so SVG text that does not parse leaves an empty logo.
    model.clear();
    word.clear();
    series.clear();
    for (auto& list : stripes)
        list.clear();
    anchor = {};

    const auto xml = panel::parseSvg (data, size);
    if (xml == nullptr)
        return;

    std::vector<juce::Rectangle<float>> firstBounds;
    panel::forEachPath (*xml, [&] (const juce::XmlElement& element)
                        {
                            // Fills are compared trimmed and upper-cased; only "none" is skipped,
                            // so a path with no fill attribute still goes through.
                            const auto fill = element.getStringAttribute ("fill").trim().toUpperCase();
                            if (fill == "NONE")
                                return;

                            const auto path = juce::Drawable::parseSVGPath (element.getStringAttribute ("d"));
                            const auto kind = element.getStringAttribute ("class").trim();
                            bool used = true;
                            if (kind == "model")
                                model.addPath (path);
                            else if (kind == "word")
                                word.addPath (path);
                            else if (kind == "series")
                                series.addPath (path);
                            else if (kind == "stripe" || kind == "stripe-join" || kind == "script")
                            {
                                // Stripe-like paths are sorted by fill; any other fill is left out
                                // and does not count towards the anchor.
                                if (fill == "#153C66")
                                    stripes[blueStripes].push_back (path);
                                else if (fill == "#9B248C")
                                    stripes[magentaStripes].push_back (path);
                                else if (fill == "#F4D35E")
                                    stripes[yellowStripes].push_back (path);
                                else
                                    used = false;
                            }
                            else
                                used = false;

                            // The bounds of the first two paths that were used decide the anchor.
                            if (used && firstBounds.size() < 2)
                                firstBounds.push_back (path.getBounds());
                        });

    if (! firstBounds.empty())
    {
        auto top = firstBounds.front();
        if (firstBounds.size() > 1)
            top = top.getUnion (firstBounds[1]);
        // The anchor is the first path's left edge at the higher top of the two, e.g. paths at y
        // 20 and y 15 give the top 15.
        anchor = { firstBounds.front().getX(), top.getY() };
    }
}

void ProductLogo::paint (juce::Graphics& g, const juce::AffineTransform& transform, juce::Colour colour,
                         const juce::Image& steel, int seed) const
{
    // The offset is applied after the logo transform, so the light copy sits 0.12 right and 0.4
    // down in output units and shows as a lit lip below the colours.
    const auto relief = transform.translated (0.12f, 0.4f);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    for (const auto& list : stripes)
        for (const auto& path : list)
            g.fillPath (path, relief);
    g.fillPath (series, relief);

    // Stripes are painted yellow, magenta, then blue, so blue covers the others where they
    // overlap.
    const std::pair<Stripe, juce::Colour> order[] { { yellowStripes, yellow }, { magentaStripes, magenta }, { blueStripes, blue } };
    for (const auto& [list, stripeColour] : order)
    {
        g.setColour (stripeColour);
        for (const auto& path : stripes[(size_t) list])
            g.fillPath (path, transform);
    }

    g.setColour (colour);
    g.fillPath (series, transform);

    // The letterings are transformed into copies because inlay and weather work on output-space
    // paths against a steel image at the origin.
    auto modelCopy = model;
    modelCopy.applyTransform (transform);
    auto wordCopy = word;
    wordCopy.applyTransform (transform);
    inlay (g, modelCopy, juce::Colour (0xffeef0ec), juce::Colour (0xfffcfcfa), colour, steel, lightCut);
    inlay (g, wordCopy, juce::Colour (0xff22272a), juce::Colour (0xff3a4145), colour, steel, darkCut);

    // Weathering comes last, so the chips cut through the finished enamel.
    weather (g, transform, modelCopy, wordCopy, steel, seed);
}

void ProductLogo::inlay (juce::Graphics& g, const juce::Path& path, juce::Colour top, juce::Colour bottom,
                         juce::Colour colour, const juce::Image& steel, const Cut& cut)
{
    // Nothing is drawn for empty lettering.
    if (path.isEmpty())
        return;

    const auto b = path.getBounds();
    const auto offset = juce::AffineTransform::translation (cut.highlightOffset);

    // A white copy shifted by the cut's offset lies under the enamel and shows along one edge;
    // outlined cuts also get a 0.9 px stroke in the logo colour.
    g.setColour (juce::Colours::white.withAlpha (cut.highlightAlpha));
    g.fillPath (path, offset);
    if (cut.outline)
    {
        g.setColour (colour.withAlpha (0.7f));
        g.strokePath (path, juce::PathStrokeType (0.9f, juce::PathStrokeType::curved), offset);
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);

    // The fill covers the glyph's bounds plus 2 px and the clip limits it to the glyph; the
    // gradient runs from `top` to `bottom` over the glyph's height.
    const auto grown = b.expanded (2.0f);
    g.setGradientFill ({ top, 0.0f, b.getY(), bottom, 0.0f, b.getBottom(), false });
    g.fillRect (grown.withSize (juce::jmax (0.0f, grown.getWidth()), juce::jmax (0.0f, grown.getHeight())));

    if (steel.isValid())
    {
        // The steel grain shows through the enamel at the cut's opacity, then opacity is reset for
        // the fills that follow.
        g.setOpacity (cut.steelOpacity);
        g.drawImageAt (steel, 0, 0);
        g.setOpacity (1.0f);
    }

    const auto around = b.expanded (3.0f);
    if (cut.innerHighlightAlpha > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (cut.innerHighlightAlpha));
        // The glyph hole is shifted up and left, so the white band lies inside the glyph's lower
        // and right edges.
        g.fillPath (withHole (around, path, { -0.18f, -0.5f }));
    }

    g.setColour (juce::Colours::black.withAlpha (cut.shadowAlpha));
    // Every step uses the same alpha with a larger shift, so the bands overlap: with three steps
    // the strip nearest the edge is covered three times and comes out darkest.
    for (int k = cut.shadowSteps; k >= 1; --k)
        g.fillPath (withHole (around, path, cut.shadowStep * (float) k));
}

void ProductLogo::weather (juce::Graphics& g, const juce::AffineTransform& transform, const juce::Path& modelPath,
                           const juce::Path& wordPath, const juce::Image& steel, int seed)
{
    // A seeded generator, and a fixed order of draws from it, make the same seed give the same
    // marks on every paint.
    juce::Random random (seed);
    // The square root of the determinant is the transform's mean scale, e.g. 2 for a uniform 2x
    // scale, so chip and scratch sizes follow the logo's size.
    const float scale = std::sqrt (std::abs (transform.getDeterminant()));

    const auto chipLettering = [&] (const juce::Path& lettering, int count, float smallest, float largest)
    {
        for (const auto& point : edgePoints (lettering, count, random))
        {
            // The product of two draws favours small chips; the model's chips span 0.35 to 1.3
            // logo units before scaling.
            const float size = (smallest + (largest - smallest) * random.nextFloat() * random.nextFloat()) * scale;
            // Chips sit on the edge and bite a little into the enamel.
            const auto inward = point.at.getPointOnCircumference (0.25f * size, point.angle + juce::MathConstants<float>::halfPi);
            exposeSteel (g, chip (inward, size, random), lettering, steel);
        }
    };
    // The model gets more and larger chips than the word.
    chipLettering (modelPath, 22, 0.35f, 1.3f);
    chipLettering (wordPath, 16, 0.25f, 0.7f);

    auto lettering = modelPath;
    lettering.addPath (wordPath);
    const auto area = lettering.getBounds();
    // Without any lettering there is no area to place scratches in.
    if (area.isEmpty())
        return;

    // Seven scratches start anywhere in the lettering's bounds; JUCE angles count from straight
    // up, so halfPi plus up to 0.55 either way runs near horizontal, flipped half the time, 3 to
    // 14 units long and bowing up to 0.6 units, both scaled.
    for (int i = 0; i < 7; ++i)
    {
        const juce::Point<float> start (area.getX() + random.nextFloat() * area.getWidth(),
                                        area.getY() + random.nextFloat() * area.getHeight());
        const float angle = juce::MathConstants<float>::halfPi + (random.nextFloat() - 0.5f) * 1.1f
                            + (random.nextBool() ? 0.0f : juce::MathConstants<float>::pi);
        const float length = (3.0f + 11.0f * random.nextFloat()) * scale;
        scratch (g, lettering, start, angle, length, (random.nextFloat() - 0.5f) * 1.2f * scale);
    }
}
} // namespace kl24
