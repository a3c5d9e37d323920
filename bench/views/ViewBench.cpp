// The dynamics and character pages repaint at 30 Hz while shown (the character page advances at 30 Hz
// always); each repaint here draws the page over the screen's data area into a software image at
// the window's pixel scale, as the editor's repaint does.
#include "editor/character/ColourView.h"
#include "editor/dynamics/DynamicsView.h"
#include "editor/screen/ScreenFont.h"
#include "PluginProcessor.h"
#include "ui/ScreenGeometry.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace
{
void setValue (KL24Processor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A software image the size of the data area at a scale, with a graphics context drawing into it. */
struct Canvas
{
    explicit Canvas (float scale)
        : image (juce::Image::ARGB, juce::roundToInt ((float) kl24::screen::data.getWidth() * scale),
                 juce::roundToInt ((float) kl24::screen::data.getHeight() * scale), true, juce::SoftwareImageType()),
          g (image)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
    }

    juce::Image image;
    juce::Graphics g;
};

void dynamicsPaint (benchmark::State& state)
{
    KL24Processor processor;
    setValue (processor, "threshold", -24.0f);
    setValue (processor, "makeup", 4.0f);
    setValue (processor, "contour", 30.0f);
    DynamicsView view (processor);
    view.font = kl24::screen::utilityFont (12.5f);
    view.setBounds (kl24::screen::data.withZeroOrigin());
    Canvas canvas (static_cast<float> (state.range (0)));

    float detector = -20.0f;
    for (auto _ : state)
    {
        // Live meters: the readout text and the dot move every repaint.
        detector = detector > -4.0f ? -20.0f : detector + 0.37f;
        processor.gainReductionDb.store (-detector * 0.3f);
        processor.detectorLevelDb.store (detector);
        processor.lastBlockMs.store (juce::Time::getMillisecondCounter());
        view.paint (canvas.g);
    }
}

void colourAdvanceAndPaint (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int tick = 1600; // 30 Hz at 48 kHz
    KL24Processor processor;
    setValue (processor, "drive", 60.0f);
    setValue (processor, "warmth", 40.0f);
    processor.prepareToPlay (rate, tick);
    ColourView view (processor);
    view.setFont (kl24::screen::utilityFont (12.5f));
    view.setBounds (kl24::screen::data.withZeroOrigin());
    Canvas canvas (static_cast<float> (state.range (0)));

    juce::AudioBuffer<float> audio (2, tick);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (auto _ : state)
    {
        // The audio thread's share is not the page's: it runs untimed.
        state.PauseTiming();
        for (int n = 0; n < tick; ++n)
        {
            const float s = 0.6f * static_cast<float> (std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * 110.0 / rate;
            audio.setSample (0, n, s);
            audio.setSample (1, n, s);
        }
        processor.processBlock (audio, midi);
        state.ResumeTiming();

        view.advance (1.0f / 30.0f);
        view.paint (canvas.g);
    }
    state.counters["wave"] = view.isWaveShown() ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (dynamicsPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (colourAdvanceAndPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// JUCE's GUI side lives exactly as long as the benchmarks run, so that its shutdown comes before the
// program's static objects go.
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
