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
