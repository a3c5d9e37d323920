// What the meters cost the message thread: the timer's meter steps, and painting the areas they repaint
// (needle, bar and readout, peak meters, the whole SIDECHAIN page) at 100 % and 200 %.
#include "editor/meter/VuFace.h"
#include "editor/MeterDisplays.h"
#include "PluginProcessor.h"
#include "ui/ScreenGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
/** A processor fed with a compressed tone and its displays, stepped like the editor's timer. */
struct Rig
{
    KL24Processor processor;
    juce::Component editor;
    int page = 0;
    double now = 0.0;
    kl24::MeterDisplays displays { processor, editor, [this] { return page; } };
    juce::AudioBuffer<float> buffer { 2, 800 };
    juce::MidiBuffer midi;
    double phase = 0.0;

    Rig()
    {
        auto set = [this] (const char* id, float v)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        };
        set ("threshold", -30.0f);
        set ("ratio", 4.0f);
        processor.prepareToPlay (48000.0, 800);
        displays.vuClock() = [this] { return now; };
        displays.chooseVuReference (-18.0f);
    }

    /** One block of a tone whose level wobbles, so needle, bar and meters keep moving. */
    void play()
    {
        const float level = 0.3f + 0.25f * static_cast<float> (std::sin (phase * 0.01));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = level * static_cast<float> (std::sin (phase));
            phase += 0.0785;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        processor.processBlock (buffer, midi);
    }

    /** Plays and ticks for a number of ticks, so that the displays are live. */
    void playFor (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            play();
            tick ((i & 1) == 1);
        }
    }

    /** The meter steps of one 60 Hz tick; every other one includes the 30 Hz half. */
    juce::RectangleList<int> tick (bool halfRate)
    {
        now += 1000.0 / 60.0;
        juce::RectangleList<int> dirty;
        dirty.add (displays.vuBallistics());
        if (halfRate)
        {
            displays.followVuReference();
            displays.updateGainReduction();
            displays.updatePeakMeters (1.0f / 30.0f);
            displays.updateKeyLamp (1.0 / 30.0);
            dirty.add (displays.repaintGainReduction());
            dirty.add (displays.repaintPeakMeters());
        }
        return dirty;
    }
};

/** Paints what one area of the editor shows of the meters, at a pixel scale, as the editor's paint would. */
void paintArea (const Rig& rig, juce::Image& image, const juce::RectangleList<int>& area, float scale)
{
    // As a window peer does: the dirty region in physical pixels first, then the scale.
    juce::RectangleList<int> physical;
    for (const auto& r : area)
        physical.add ((r.toFloat() * scale).getSmallestIntegerContainer());
    juce::Graphics g (image);
    g.reduceClipRegion (physical);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (0xffb0d8e6));
    rig.displays.paintPeakMeters (g);
    if (g.clipRegionIntersects (kl24::screen::area.expanded (2)))
        rig.displays.paintScreenContent (g, rig.page);
}

juce::Image editorImage (float scale)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt (1160 * scale), juce::roundToInt (329 * scale), true,
                        juce::SoftwareImageType());
}

/** The meter steps alone, playing: what the timer spends before any painting. */
void timerSteps (benchmark::State& state)
{
    Rig rig;
    int n = 0;
    for (auto _ : state)
    {
        rig.play();
        benchmark::DoNotOptimize (rig.tick ((++n & 1) == 0));
    }
}
BENCHMARK (timerSteps);

/** One tick on the METER page with the tone playing, plus painting what it repainted. */
void meterPageTick (benchmark::State& state)
{
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    Rig rig;
    auto image = editorImage (scale);
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.play();
        state.ResumeTiming();
        const auto dirty = rig.tick ((++n & 1) == 0);
        if (! dirty.isEmpty())
            paintArea (rig, image, dirty, scale);
    }
}
BENCHMARK (meterPageTick)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

/** The needle's own repaint, as on a steady tone: the needle's area painted with the needle a pixel apart. */
void needleRepaint (benchmark::State& state)
{
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    Rig rig;
    rig.playFor (60);
    auto image = editorImage (scale);
    const auto v = kl24::meter::vuFace();
    const float angle = kl24::meter::needleAngleFor (0.0f);
    const auto area = kl24::meter::needleArea (angle).getUnion (kl24::meter::needleArea (angle + 1.0f / (v.radius + 9.0f)));
    for (auto _ : state)
        paintArea (rig, image, juce::RectangleList<int> (area), scale);
}
BENCHMARK (needleRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

/** The whole METER page's content (after a page change or a reference change). */
void meterPageFull (benchmark::State& state)
{
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    Rig rig;
    rig.playFor (60);
    auto image = editorImage (scale);
    for (auto _ : state)
        paintArea (rig, image, juce::RectangleList<int> (kl24::screen::area), scale);
}
BENCHMARK (meterPageFull)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

/** The SIDECHAIN page, which the timer repaints whole at 30 Hz. */
void sidechainPageFull (benchmark::State& state)
{
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    Rig rig;
    rig.page = 2;
    rig.playFor (300);
    auto image = editorImage (scale);
    for (auto _ : state)
        paintArea (rig, image, juce::RectangleList<int> (kl24::screen::area), scale);
}
BENCHMARK (sidechainPageFull)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

/** Both panel peak meters. */
void peakMeters (benchmark::State& state)
{
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    Rig rig;
    rig.playFor (30);
    auto image = editorImage (scale);
    juce::RectangleList<int> both;
    both.add ({ 987, 222, 21, 77 });
    both.add ({ 1120, 222, 21, 77 });
    for (auto _ : state)
        paintArea (rig, image, both, scale);
}
BENCHMARK (peakMeters)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
} // namespace

// JUCE's GUI side lives for the whole run and ends before static destruction, which its shutdown needs.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
