#include "editor/screen/ClippedText.h"
#include "editor/screen/ScreenFont.h"

#include <gtest/gtest.h>

namespace
{
using kl24::screen::ClippedText;

juce::Image paintWith (float scale, const juce::RectangleList<int>& clip, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (220 * scale), juce::roundToInt (40 * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (clip);
    paint (g);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() ? 1 : 0;
    return differing;
}

// Every text the screen prints goes through the kept layouts: whatever part of it a repaint's clip
// holds must come out as drawText draws it, to the bit, at every pixel scale.
TEST (ClippedText, DrawsTheSamePixelsAsDrawTextUnderAnyClip)
{
    const juce::String texts[] = { "TOLVANE DYNAMICS", "0", "12.5", "GAIN REDUCTION   0 - 30 dB   1 dB / SEGMENT",
                                   "VU REFERENCE   0 VU = -18 dBFS", juce::String::fromUTF8 ("\xc3\x84ltere Kl\xc3\xa4nge") };
    const juce::Justification justifications[] = { juce::Justification::centred, juce::Justification::centredLeft,
                                                   juce::Justification::centredRight };
    const juce::Rectangle<float> area (20.3f, 8.6f, 150.0f, 14.0f);

    juce::RectangleList<int> twoStrips ({ 40, 0, 3, 40 });
    twoStrips.add ({ 95, 12, 18, 6 });
    const juce::RectangleList<int> clips[] = {
        juce::RectangleList<int> ({ 0, 0, 220, 40 }), // the whole text
        juce::RectangleList<int> ({ 88, 0, 7, 40 }),  // a needle's strip through the middle
        juce::RectangleList<int> ({ 0, 24, 220, 16 }), // under the box, where descenders may reach
        juce::RectangleList<int> ({ 171, 0, 40, 40 }), // beside the box: nothing
        twoStrips,
        juce::RectangleList<int> ({ 61, 0, 1, 40 }),  // a one-unit strip, between or through glyphs
        juce::RectangleList<int> ({ 0, 7, 220, 2 }),  // just over the box's top, where accents reach
        juce::RectangleList<int> ({ 0, 23, 220, 1 }), // a row just under the box
    };

    ClippedText kept;
    for (const float scale : { 1.0f, 1.5f, 2.0f, 0.75f })
        for (const float size : { 8.5f, 10.0f, 17.0f })
        {
            const auto font = kl24::screen::utilityFont (size * 1.15f);
            for (const auto& text : texts)
                for (const auto justification : justifications)
                    for (const auto& clip : clips)
                    {
                        const auto expected = paintWith (scale, clip, [&] (juce::Graphics& g)
                        {
                            g.setColour (juce::Colours::black.withAlpha (0.9f));
                            g.setFont (font);
                            g.drawText (text, area, justification, true);
                        });
                        const auto drawn = paintWith (scale, clip, [&] (juce::Graphics& g)
                        {
                            g.setColour (juce::Colours::black.withAlpha (0.9f));
                            kept.draw (g, font, text, area, justification);
                        });
                        ASSERT_EQ (differingPixels (expected, drawn), 0)
                            << text << " at " << scale << "x, size " << size << ", flags " << justification.getFlags()
                            << ", clip " << clip.getBounds().toString();
                    }
        }
    EXPECT_LE (kept.size(), ClippedText::capacity);
}
} // namespace
