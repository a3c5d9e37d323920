#include "ui/ScreenInk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const juce::Colour screenInk { 0xff0a1b29 };

struct InkSquare : juce::Component
{
    juce::Colour colour = screenInk;
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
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

/** A panel with ink squares on its screen, finished either way: children and `painter` painted directly
    with the screen finished over them, or both left to the screen's layer. */
struct Panel : juce::Component
{
    bool layered = false;
    std::function<void (juce::Graphics&)> painter;
    InkSquare square, corner;

    explicit Panel (bool layers) : layered (layers)
    {
        setSize (1160, 329);
        square.setBounds (690, 60, 40, 40);
        corner.setBounds (380, 150, 60, 60); // straddles the screen's edge
        square.colour = screenInk.withAlpha (0.6f); // painted twice, it would come out darker
        addAndMakeVisible (square);
        addAndMakeVisible (corner);
        if (layered)
            kl24::panel::leaveToScreen (square);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (panelGrey);
        if (! layered && painter)
            painter (g);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        if (layered)
            kl24::panel::paintScreenLayers (g, *this, painter);
        else
            kl24::panel::paintScreenInk (g, *this, painter);
    }
};

juce::Image paintWhole (Panel& panel, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1160 * scale), juce::roundToInt (329 * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    panel.paintEntireComponent (g, false);
    return image;
}

int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                  std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

// Screen content stays on the screen.
void inkDrawing (juce::Graphics& g)
{
    g.setColour (screenInk.withAlpha (0.8f));
    g.fillEllipse (420.5f, 30.3f, 70.0f, 45.0f);
    g.drawLine (400.0f, 190.0f, 750.0f, 25.0f, 2.5f);
    g.setFont (juce::FontOptions (23.0f));
    g.drawText ("-12.5 dB", 520, 120, 200, 40, juce::Justification::centredLeft);
    g.fillRect (725, 160, 30, 30);
}

void otherDrawing (juce::Graphics& g)
{
    g.setColour (screenInk);
    g.fillRect (450, 40, 250, 120);
}
} // namespace

// A repaint of part of the editor must give the same picture there as painting everything, even though
// only the ink and fringes near the repainted area are worked out, and the buffers hold another picture.
TEST (ScreenInk, RepaintingPartsGivesTheSamePictureAsPaintingTheWhole)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const bool layered : { false, true })
        for (const float scale : { 1.0f, 2.0f, 1.5f, 0.75f })
        {
            SCOPED_TRACE (juce::String (layered ? "layered" : "direct") + " at " + juce::String (scale));
            Panel panel (layered);
            panel.painter = inkDrawing;
            const auto whole = paintWhole (panel, scale);
            panel.painter = otherDrawing;
            paintWhole (panel, scale); // leaves a different picture in any kept buffers
            panel.painter = inkDrawing;

            auto repainted = whole.createCopy();
            juce::Random random (24);
            for (int i = 0; i < 40; ++i)
            {
                const int x = 360 + random.nextInt (420), y = random.nextInt (220);
                const juce::Rectangle<int> dirty (x, y, 1 + random.nextInt (120), 1 + random.nextInt (80));
                juce::Graphics g (repainted);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (dirty);
                panel.paintEntireComponent (g, false);
            }
            // Anti-aliased edges and layers drawn under a clip may round a level or two differently at the
            // clip's edge; kept buffers out of step would show as whole shapes.
            EXPECT_LE (largestChannelDifference (whole, repainted), 2);
        }
}

// Left to the screen's layer, the content and the children on the screen are painted once, through the
// layer, and look as when painted directly.
TEST (ScreenInk, TheLayerLooksLikePaintingDirectly)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const float scale : { 1.0f, 2.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        Panel direct (false), layered (true);
        direct.painter = layered.painter = inkDrawing;
        const auto expected = paintWhole (direct, scale);
        const auto picture = paintWhole (layered, scale);
        // Ink over ink composed in a layer first rounds a little differently.
        EXPECT_LE (largestChannelDifference (expected, picture), 2);
    }
}
