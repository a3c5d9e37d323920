#pragma once

// Picture checks the view tests share: a whole paint, the pixels two pictures differ in, and a
// repaint of only the parts a view reports, done as the screen's ink layer does it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24::test
{
/** A fresh transparent software image of the given size with the painter's whole picture. */
inline juce::Image paintWhole (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** How many pixels of two images of the same size differ. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

/** The summed area of the rectangles of a list, in pixels. */
inline int totalArea (const juce::RectangleList<int>& list)
{
    int n = 0;
    for (const auto& r : list)
        n += r.getWidth() * r.getHeight();
    return n;
}

/** Brings a kept picture up to date in the given parts only, as the screen's ink layer does: paints
    a little beyond each part (so that anti-aliased edges come out as in a whole paint) and keeps
    only the part. */
inline void repaintParts (juce::Image& kept, const juce::RectangleList<int>& parts, const std::function<void (juce::Graphics&)>& paint)
{
    for (const auto& part : parts)
    {
        const auto r = part.getIntersection (kept.getBounds());
        auto layer = kept.createCopy();
        layer.clear (r.expanded (3).getIntersection (layer.getBounds()));
        {
            juce::Graphics g (layer);
            g.reduceClipRegion (r.expanded (3));
            paint (g);
        }
        kept.clear (r);
        juce::Graphics g (kept);
        g.drawImageAt (layer.getClippedImage (r), r.getX(), r.getY());
    }
}
} // namespace kl24::test
