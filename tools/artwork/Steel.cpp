#include "Artwork.h"

#include <cmath>
#include <vector>

namespace kl24::artwork
{
namespace
{
    // Moving average of `values` over `length` samples, applied twice (close to a Gaussian), clamped at the ends.
    std::vector<float> smooth (const std::vector<float>& values, int length)
    {
        std::vector<float> result (values);
        const int n = (int) values.size();
        const int half = juce::jmax (1, length / 2);
        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<double> prefix ((size_t) n + 1, 0.0);
            for (int i = 0; i < n; ++i)
                prefix[(size_t) i + 1] = prefix[(size_t) i] + result[(size_t) i];
            std::vector<float> next ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                const int a = juce::jmax (0, i - half);
                const int b = juce::jmin (n, i + half + 1);
                next[(size_t) i] = (float) ((prefix[(size_t) b] - prefix[(size_t) a]) / (b - a));
            }
            result.swap (next);
        }
        return result;
    }

    float gaussian (juce::Random& random)
    {
        // Sum of uniforms: cheap and close enough to normal for texture noise.
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
            sum += random.nextFloat();
        return (sum - 2.0f) * 1.7320508f;
    }
} // namespace

juce::Image brushedSteelPhotograph (int width, int height, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> level ((size_t) width * (size_t) height, 0.0f);
    const auto at = [&] (int x, int y) -> float& { return level[(size_t) y * (size_t) width + (size_t) x]; };

    // Rows brushed at several lengths of stroke; each row a little lighter or darker than its neighbours.
    std::vector<float> rowShade ((size_t) height);
    for (auto& shade : rowShade)
        shade = gaussian (random);
    rowShade = smooth (rowShade, 2);

    const std::pair<int, float> strokes[] { { 4, 0.010f }, { 24, 0.014f }, { 140, 0.016f }, { 700, 0.010f } };
    for (int y = 0; y < height; ++y)
    {
        std::vector<float> row ((size_t) width, rowShade[(size_t) y] * 0.012f);
        for (const auto& [length, amount] : strokes)
        {
            std::vector<float> noise ((size_t) width);
            for (auto& n : noise)
                n = gaussian (random);
            const auto brushed = smooth (noise, length);
            // Averaging shrinks the noise by about the square root of the stroke length.
            const float gain = amount * std::sqrt ((float) length) * 0.9f;
            for (int x = 0; x < width; ++x)
                row[(size_t) x] += brushed[(size_t) x] * gain;
        }
        for (int x = 0; x < width; ++x)
            at (x, y) = row[(size_t) x];
    }

    // Long single scratches of the brush, lighter or darker, fading in and out.
    for (int i = 0; i < 420; ++i)
    {
        const int y = random.nextInt (height);
        const int length = 40 + random.nextInt (900);
        const int start = random.nextInt (width + length) - length;
        const float strength = (random.nextBool() ? 1.0f : -0.8f) * (0.012f + 0.03f * random.nextFloat());
        for (int x = juce::jmax (0, start); x < juce::jmin (width, start + length); ++x)
        {
            const float t = (float) (x - start) / (float) length;
            const float envelope = std::sin (t * juce::MathConstants<float>::pi);
            at (x, y) += strength * envelope;
            if (y + 1 < height)
                at (x, y + 1) += 0.3f * strength * envelope;
        }
    }

    // Fine grain, then a touch of vertical softening so that rows do not alias when scaled.
    for (auto& v : level)
        v += 0.009f * gaussian (random);
    std::vector<float> softened (level);
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 0; x < width; ++x)
            softened[(size_t) y * (size_t) width + (size_t) x] = 0.22f * at (x, y - 1) + 0.56f * at (x, y) + 0.22f * at (x, y + 1);

    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const float fy = (float) y / (float) height;
        for (int x = 0; x < width; ++x)
        {
            const float fx = (float) x / (float) width;
            // Light from above and a little to the left, falling off gently across the plate.
            const float light = 0.775f + 0.05f * (1.0f - fy) + 0.03f * std::exp (-std::pow ((fx - 0.3f) / 0.45f, 2.0f))
                                - 0.025f * fx * fy;
            const float v = light + softened[(size_t) y * (size_t) width + (size_t) x];
            const auto channel = [v] (float tint) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0f * v * tint)); };
            pixels.setPixelColour (x, y, juce::Colour (channel (0.985f), channel (1.0f), channel (1.012f)));
        }
    }
    return image;
}
} // namespace kl24::artwork
