/*
 * Makes knob shadows pixel by pixel from a height profile of each knob body, keeps them in one
 * process-wide map keyed by body and pixel size under a mutex, and draws them scaled around the
 * knob. draw picks a pixel size from the knob radius and the display's physical scale, image looks
 * that size up or renders it, and render sums three terms per pixel: a cast shadow from every disc
 * of the profile, a contact ring and a rim under the body's edge.
 */
#include "ui/PanelShadows.h"

#include <cmath>

namespace kl24::lighting
{
namespace
{
    // The image spans -2.5..2.5 radii on each axis, so it has size / 5 pixels per knob radius.
    constexpr float extent = 2.5f; // knob radii on each side of the centre
} // namespace

// Any body value not listed gets the primary profile; the first pair's radius is the body's outer
// edge, used for the contact ring.
const std::vector<std::pair<float, float>>& profile (Body body)
{
    static const std::vector<std::pair<float, float>> primary {
        { 1.0f, 0.025f }, { 0.975f, 0.05f }, { 0.91f, 0.1f }, { 0.805f, 0.13f }, { 0.785f, 0.38f }, { 0.75f, 0.7f }
    };
    static const std::vector<std::pair<float, float>> gain {
        { 1.0f, 0.0f }, { 0.98f, 0.075f }, { 0.9f, 0.13f }, { 0.85f, 0.137f }, { 0.7f, 0.22f }, { 0.55f, 0.275f }, { 0.48f, 0.3f }
    };
    static const std::vector<std::pair<float, float>> secondary {
        { 0.86f, 0.025f }, { 0.7f, 0.066f }, { 0.676f, 0.066f }, { 0.528f, 0.92f }
    };
    switch (body)
    {
        case Body::gain: return gain;
        case Body::secondary: return secondary;
        case Body::primary: break;
    }
    return primary;
}

juce::Image PanelShadows::render (Body body, int size)
{
    size = juce::jmax (1, size);
    juce::Image image (juce::Image::ARGB, size, size, true);
    const auto& pairs = profile (body);

    // The highest disc sets the softness, contact strength and offset: for primary (0.7) they are
    // 0.296, 0.3 and 0.084; for gain (0.3) 0.184, 0.22 and 0.036.
    float highest = 0.0f;
    for (const auto& pair : pairs)
        highest = juce::jmax (highest, pair.second);
    const float r0 = pairs.front().first;

    const float soft = 0.28f * highest + 0.1f;
    // The rim is about 2.2 pixels wide whatever the size: at 128 px that is 0.086 radii, while at
    // 2048 px it would be 0.0054 and is raised to 0.035.
    const float rimWidth = juce::jmax (2.2f / ((float) size / 5.0f), 0.035f);
    const float rimStrength = body == Body::secondary ? 0.0f : 0.62f;
    const float contactStrength = 0.2f * highest + 0.16f;
    const float offset = 0.12f * highest;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int i = 0; i < size; ++i)
    {
        // Maps a pixel centre onto -2.5..2.5 radii; v grows downwards with the row.
        const float v = (((float) i + 0.5f) / (float) size * 2.0f - 1.0f) * extent;
        for (int j = 0; j < size; ++j)
        {
            const float u = (((float) j + 0.5f) / (float) size * 2.0f - 1.0f) * extent;

            // Each disc of the body throws a soft disc of shadow, lower and softer the higher it is.
            float cast = 0.0f;
            for (const auto& [r, z] : pairs)
            {
                // Each disc's shadow is moved down by its height times 1.2857 and blurred by erfc:
                // at the disc's edge (d = 0) it reaches half its strength, well inside it nears
                // (0.54 - 0.38 z), and a higher disc gives a wider, fainter edge.
                const float dv = v - 1.2857143f * z;
                const float d = std::sqrt (dv * dv + u * u) - r;
                cast = juce::jmax (cast, std::erfc (d / (0.2f * z + 0.03f)) * (0.54f - 0.38f * z) / 2.0f);
            }

            // A ring peaking at the outer radius, centred slightly below the knob, that falls off
            // exponentially with distance from it.
            const float contact = std::exp (-std::abs (std::sqrt (u * u + (v - offset) * (v - offset)) - r0) / soft);
            // Inside the unit circle the overhang is 0 and the rim term is 1; outside it falls off
            // as a Gaussian over rimWidth.
            const float overhang = juce::jmax (std::sqrt (u * u + v * v) - 1.0f, 0.0f) / rimWidth;
            const float rim = std::exp (-overhang * overhang);

            // The three terms combine like stacked layers, so their sum can never pass 1.
            const float alpha = 1.0f - (1.0f - contactStrength * contact) * (1.0f - rimStrength * rim) * (1.0f - cast);
            pixels.setPixelColour (j, i, juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
        }
    }
    return image;
}

// One instance for the whole process, created on first use.
PanelShadows& PanelShadows::shared()
{
    static PanelShadows instance;
    return instance;
}

// The lock is not held while rendering; if two threads render the same key at once, emplace keeps
// the first image stored and both return that one.
juce::Image PanelShadows::image (Body body, int size)
{
    auto& cache = shared();
    const std::pair key { body, size };
    {
        const std::lock_guard<std::mutex> guard (cache.lock);
        if (const auto found = cache.images.find (key); found != cache.images.end())
            return found->second;
    }

    auto rendered = render (body, size);
    const std::lock_guard<std::mutex> guard (cache.lock);
    return cache.images.emplace (key, std::move (rendered)).first->second;
}

// The image spans 5 radii, so 10 px per radius per scale gives about two image pixels per physical
// pixel; e.g. radius 20 at scale 2 gives 400, kept within 128..2048.
int PanelShadows::pixelSize (float radius, float pixelScale)
{
    return juce::jlimit (128, 2048, juce::roundToInt (radius * pixelScale * 10.0f));
}

void PanelShadows::draw (juce::Graphics& g, juce::Point<float> centre, float radius, Body body)
{
    // The physical scale makes high-density displays get larger, sharper images.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto shadow = image (body, pixelSize (radius, scale));

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The image is scaled onto a square 2 x 2.5 radii wide, centred on the knob.
    g.drawImage (shadow, juce::Rectangle<float> (2.0f * extent * radius, 2.0f * extent * radius).withCentre (centre));
}
} // namespace kl24::lighting
