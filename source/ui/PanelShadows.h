#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kl24::lighting
{
/** The kind of knob body a shadow belongs to. */
enum class Body
{
    primary = 0,
    gain = 1,
    secondary = 2
};

/** A body's silhouette: (radius, height) pairs in knob radii, outermost first. */
const std::vector<std::pair<float, float>>& profile (Body body);

/** Soft shadows that knobs cast on the panel, rendered once per body kind and pixel size and drawn
    scaled afterwards. All editors in the process share one cache. */
class PanelShadows
{
public:
    /** Draws the shadow of a knob of the given radius around `centre`. */
    static void draw (juce::Graphics& g, juce::Point<float> centre, float radius, Body body);

    /** The shadow of `body` as a size x size ARGB image covering 2.5 knob radii around the centre. */
    static juce::Image render (Body body, int size);

    /** The cached shadow image of (body, size), rendered on first use. */
    static juce::Image image (Body body, int size);

    /** Pixel size of the shadow image for a knob radius at a physical pixel scale. */
    static int pixelSize (float radius, float pixelScale);

private:
    static PanelShadows& shared();

    std::mutex lock;
    std::map<std::pair<Body, int>, juce::Image> images;
};
} // namespace kl24::lighting
