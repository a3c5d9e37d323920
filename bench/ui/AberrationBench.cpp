// The colour fringes walk every pixel of the screen image on every repaint of the screen.
#include "ui/Aberration.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void ensureGui()
{
    // A function-local static, so JUCE's GUI side is set up once, by whichever benchmark runs
    // first, and stays up until the program exits.
    static juce::ScopedJuceInitialiser_GUI gui;
}

/** Screen-like ink at the given pixel scale: a page title, a curve, a grid, a bar graph and footer text. */
juce::Image sampleContent (float scale)
{
    const auto area = kl24::screen::area.toFloat();
    // The image covers the screen area at the given scale: at scale 2 both sides double, so there
    // are four times the pixels to walk.
    juce::Image content (juce::Image::ARGB, juce::roundToInt (area.getWidth() * scale),
                         juce::roundToInt (area.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (content);
    // Translating by minus the area's origin and then scaling lets everything below be drawn in
    // screen coordinates.
    g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (scale));

    const auto data = kl24::screen::data.toFloat();
    g.setColour (kl24::screen::inkFaint);
    for (float x = data.getX(); x <= data.getRight(); x += 26.0f)
        g.drawVerticalLine (juce::roundToInt (x), data.getY(), data.getBottom());

    juce::Path curve;
    curve.startNewSubPath (data.getBottomLeft());
    curve.quadraticTo (data.getCentreX(), data.getY() + 20.0f, data.getRight(), data.getY() + 40.0f);
    g.setColour (kl24::screen::ink);
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    // Thirty bars, each 7 wide at 10-unit steps, along the bottom of the data area.
    for (int i = 0; i < 30; ++i)
        g.fillRect (data.getX() + (float) i * 10.0f, data.getBottom() - 12.0f, 7.0f, 8.0f);

    g.setFont (juce::FontOptions (12.5f));
    g.drawText ("RATIO   4.00:1", kl24::screen::value.toFloat(), juce::Justification::centredLeft);
    g.drawText ("DYNAMICS", data.withHeight (16.0f), juce::Justification::centredLeft);
    return content;
}

void fringesOnly (benchmark::State& state)
{
    ensureGui();
    const float scale = (float) state.range (0);
    const auto content = sampleContent (scale);
    // The middle of the pixel grid: for an image 100 pixels wide, x is 49.5, halfway between the
    // two middle pixel centres.
    const juce::Point<float> centre ((float) content.getWidth() * 0.5f - 0.5f, (float) content.getHeight() * 0.5f - 0.5f);

    for (auto _ : state)
        benchmark::DoNotOptimize (kl24::screen::aberrationFringes (content, centre).getWidth());

    state.SetLabel (juce::String (content.getWidth()).toStdString() + " x " + juce::String (content.getHeight()).toStdString());
    // Counting pixels as items reports a rate per pixel, so scales 1 and 2 compare directly.
    state.SetItemsProcessed (state.iterations() * content.getWidth() * content.getHeight());
}

void drawAberration (benchmark::State& state)
{
    ensureGui();
    const float scale = (float) state.range (0);
    const auto content = sampleContent (scale);
    const auto area = kl24::screen::area.toFloat();

    // The editor draws the fringes over the screen at the device's pixel scale.
    juce::Image target (juce::Image::ARGB, content.getWidth() + 8, content.getHeight() + 8, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    // Scaling and then translating maps the area's top-left corner to pixel (4, 4) of the target.
    g.addTransform (juce::AffineTransform::scale (scale).translated (4.0f - area.getX() * scale, 4.0f - area.getY() * scale));

    for (auto _ : state)
        kl24::screen::drawAberration (g, content, area, area.getCentre());

    state.SetLabel (juce::String (content.getWidth()).toStdString() + " x " + juce::String (content.getHeight()).toStdString());
}
} // namespace

BENCHMARK (fringesOnly)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (drawAberration)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
