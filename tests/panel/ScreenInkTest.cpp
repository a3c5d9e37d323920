#include "ui/ScreenInk.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour screenInk { 0xff0a1b29 };

struct InkSquare : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (screenInk); }
};

// Pixels of a strong red cast just outside the right edge of a square of ink at x 690..730: the
// fringes magnify the red copy of the ink about the screen's centre, so red shows on the far side.
int redFringePixels (juce::Component& editor, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, 1160, 329, true);
    {
        juce::Graphics g (image);
        kl24::panel::paintScreenInk (g, editor, painter);
    }
    int count = 0;
    for (int y = 62; y < 98; ++y)
        for (int x = 729; x < 734; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 0 && c.getRed() > c.getBlue() + 30)
                ++count;
        }
    return count;
}

TEST (ScreenInk, FringesFollowTheInkOfChildrenOnTheScreenAndOfThePainter)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component editor;
    editor.setSize (1160, 329);
    InkSquare square, offScreen;
    square.setBounds (690, 60, 40, 40);
    offScreen.setBounds (780, 60, 40, 40);
    editor.addChildComponent (square);
    editor.addAndMakeVisible (offScreen);

    EXPECT_EQ (redFringePixels (editor, {}), 0) << "no ink on the screen, no fringes";

    square.setVisible (true);
    EXPECT_GT (redFringePixels (editor, {}), 10) << "a visible child's ink";

    square.setVisible (false);
    EXPECT_GT (redFringePixels (editor, [] (juce::Graphics& g)
                                { g.setColour (screenInk); g.fillRect (690, 60, 40, 40); }),
               10)
        << "the painter's ink";
}
} // namespace

namespace
{
const juce::Colour panelGrey { 0xff8c9196 };

void paintPanel (juce::Graphics& g, juce::Component& editor, const std::function<void (juce::Graphics&)>& painter)
{
    g.fillAll (panelGrey);
    kl24::panel::paintScreenInk (g, editor, painter);
}

juce::Image paintWhole (juce::Component& editor, float scale, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1160 * scale), juce::roundToInt (329 * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintPanel (g, editor, painter);
    return image;
}

int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax ({ largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                    std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}
} // namespace

// A repaint of part of the editor must give the same picture there as painting everything, even though
// only the ink and fringes near the repainted area are worked out, and the buffers hold another picture.
TEST (ScreenInk, RepaintingPartsGivesTheSamePictureAsPaintingTheWhole)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component editor;
    editor.setSize (1160, 329);
    InkSquare square, corner;
    square.setBounds (690, 60, 40, 40);
    corner.setBounds (380, 150, 60, 60); // straddles the screen's edge
    editor.addAndMakeVisible (square);
    editor.addAndMakeVisible (corner);

    const auto inkDrawing = [] (juce::Graphics& g)
    {
        g.setColour (screenInk);
        g.fillEllipse (420.5f, 30.3f, 70.0f, 45.0f);
        g.drawLine (400.0f, 190.0f, 750.0f, 25.0f, 2.5f);
        g.setFont (juce::FontOptions (23.0f));
        g.drawText ("-12.5 dB", 520, 120, 200, 40, juce::Justification::centredLeft);
        g.fillRect (735, 170, 40, 40);
    };
    const auto otherDrawing = [] (juce::Graphics& g) { g.setColour (screenInk); g.fillRect (450, 40, 250, 120); };

    struct Case
    {
        float scale;
        int tolerance;
    };
    for (const auto c : { Case { 1.0f, 0 }, Case { 2.0f, 0 }, Case { 1.5f, 1 } })
    {
        SCOPED_TRACE (c.scale);
        const auto whole = paintWhole (editor, c.scale, inkDrawing);
        paintWhole (editor, c.scale, otherDrawing); // leaves a different picture in any kept buffers

        auto repainted = whole.createCopy();
        juce::Random random (24);
        for (int i = 0; i < 40; ++i)
        {
            const int x = 360 + random.nextInt (420), y = random.nextInt (220);
            const juce::Rectangle<int> dirty (x, y, 1 + random.nextInt (120), 1 + random.nextInt (80));
            juce::Graphics g (repainted);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.reduceClipRegion (dirty);
            paintPanel (g, editor, inkDrawing);
        }
        EXPECT_LE (largestChannelDifference (whole, repainted), c.tolerance);
    }
}
