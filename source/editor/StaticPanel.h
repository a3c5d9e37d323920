#pragma once

#include "ui/Brand.h"
#include "ui/ProductLogo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24
{
/** The parts of the panel that never change: the steel, the logo and the maker's mark, and the
    image they are drawn into once per physical pixel scale. */
class StaticPanel
{
public:
    /** Dark printing ink of the panel's legends. */
    static const juce::Colour panelInk;

    /** Loads the steel, the maker's mark and the logo from the embedded artwork. */
    StaticPanel();

    juce::Image steel;
    panel::Brand brand;
    ProductLogo logo;

    /** Places the logo: its left edge at 34.5, the top of its first two paths just above the screen. */
    juce::AffineTransform logoTransform;

    /** The cached image, null until drawn or after drop(). */
    const juce::Image& image() const noexcept { return cache; }

    /** The physical pixel scale the cache was drawn at, 0 before. */
    float scale() const noexcept { return cacheScale; }

    /** Forgets the cached image; the next draw renders it again. */
    void drop() { cache = {}; }

    /** The largest pixel scale the cache is drawn at; denser contexts scale the image up. */
    static constexpr float largestPixelScale = 8.0f;

    /** Draws the cache over (0, 0, width, height), first rendering it with `painter` when there is
        none or it was drawn at another pixel scale than the context's. */
    void draw (juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& painter);

private:
    juce::Image cache;
    float cacheScale = 0.0f;
};
} // namespace kl24
