// What the editor costs the message thread: opening it with its first paint, one timer tick with
// the repaints it asks for, and a full repaint with the panel cached.
#include "DefaultSignal.h"
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "editor/meter/VuFace.h"
#include "render/CacheRoot.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** JUCE's GUI side, from the first benchmark that needs it until main returns. */
std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& guiHolder()
{
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> holder;
    return holder;
}

void gui()
{
    if (guiHolder() == nullptr)
        guiHolder() = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

/** A scratch knob cache folder for as long as it lives. */
struct ScratchCache
{
    ScratchCache()
    {
        folder.createDirectory();
        kl24::knob::setCacheRootOverride (folder);
    }
    ~ScratchCache()
    {
        kl24::knob::setCacheRootOverride ({});
        folder.deleteRecursively();
    }
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kl24-editor-bench-" + juce::Uuid().toString()) };
};

void paintWhole (KL24Editor& editor, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), false);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paintEntireComponent (g, false);
}

/** Waits until the background renderer has stopped adding knob bodies (at most a minute). */
void waitForBodies (KL24Processor& processor)
{
    auto& bodies = **processor.knobBodyCache;
    auto seen = bodies.generation.load();
    for (int quiet = 0, waited = 0; quiet < 20 && waited < 600; ++waited)
    {
        juce::Thread::sleep (100);
        const auto now = bodies.generation.load();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
}

// Opening with the knob bodies already rendered (the usual case after the first window).
void openAndPaintWarm (benchmark::State& state)
{
    gui();
    ScratchCache cache;
    KL24Processor processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
        paintWhole (static_cast<KL24Editor&> (*first), 1.0f);
    }
    waitForBodies (processor);
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        paintWhole (static_cast<KL24Editor&> (*editor), 1.0f);
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001);
    }
}
BENCHMARK (openAndPaintWarm)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

// Opening on a new process's first window with an empty cache folder: the first paint renders what it shows.
void openAndPaintEmptyCache (benchmark::State& state)
{
    gui();
    for (auto _ : state)
    {
        ScratchCache cache;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            KL24Processor processor;
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            paintWhole (static_cast<KL24Editor&> (*editor), 1.0f);
            state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001);
        }
    }
}
BENCHMARK (openAndPaintEmptyCache)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

/** The editor on a page with the loop ready to play, painted into an image like a window would. */
struct Rig
{
    KL24Processor processor;
    std::unique_ptr<KL24Editor> editor;
    juce::AudioBuffer<float> loop = kl24::render::makeDefaultSignal (48000.0, 4.0);
    juce::AudioBuffer<float> block { 2, 800 };
    juce::MidiBuffer midi;
    int position = 0;
    float scale;
    juce::Image canvas;

    Rig (float pixelScale, int page) : scale (pixelScale)
    {
        processor.prepareToPlay (48000.0, 800);
        editor.reset (static_cast<KL24Editor*> (processor.createEditor()));
        editor->setPage (page);
        canvas = juce::Image (juce::Image::ARGB, juce::roundToInt (1160.0f * scale), juce::roundToInt (329.0f * scale), true);
        paint (editor->getLocalBounds());
    }

    /** 1/60 s of the loop through the processor. */
    void play()
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (channel, i, loop.getSample (channel, (position + i) % loop.getNumSamples()));
        position = (position + block.getNumSamples()) % loop.getNumSamples();
        processor.processBlock (block, midi);
    }

    /** Paints the editor where asked, at the pixel scale, as a window's repaint does. */
    void paint (const juce::RectangleList<int>& area)
    {
        if (area.isEmpty())
            return;
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, false);
    }

    /** One timer tick and the repaints it asked for. */
    void tick()
    {
        editor->timerCallback();
        paint (editor->lastTickRepaints());
    }
};

void timerTick (benchmark::State& state)
{
    gui();
    const bool playing = state.range (0) != 0;
    ScratchCache cache;
    const int page = (int) state.range (2);
    Rig rig ((float) state.range (1) / 100.0f, page);
    for (int i = 0; i < 120; ++i) // two seconds of warm-up: meters moving, caches filled
    {
        if (playing)
            rig.play();
        rig.tick();
    }
    for (auto _ : state)
    {
        if (playing)
            rig.play();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        rig.tick();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001);
    }
    state.SetLabel (std::string (page == 0 ? "METER, " : "DYNAMICS, ") + (playing ? "playing" : "idle") + " at "
                    + std::to_string (state.range (1)) + " %");
}
BENCHMARK (timerTick)->ArgsProduct ({ { 0, 1 }, { 100, 200 }, { 0, 1 } })->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

// The METER page's needle moving a pixel on a steady tone: its area through the whole editor's paint
// (panel, screen ink, fringes and glass), which is all a window paints while a tone plays.
void needleRepaint (benchmark::State& state)
{
    gui();
    Rig rig ((float) state.range (0) / 100.0f, 0); // the user's knob cache: knob bodies are not what this measures
    waitForBodies (rig.processor);
    const auto angle = kl24::meter::needleAngleFor (0.0f);
    const auto area = kl24::meter::needleArea (angle).getUnion (kl24::meter::needleArea (angle + 1.0f / (kl24::meter::vuFace().radius + 9.0f)));
    // As a window peer paints: the dirty area in device pixels first, then the scale.
    const auto device = (area.toFloat() * rig.scale).getSmallestIntegerContainer();
    for (auto _ : state)
    {
        juce::Graphics g (rig.canvas);
        g.reduceClipRegion (device);
        g.addTransform (juce::AffineTransform::scale (rig.scale));
        rig.editor->paintEntireComponent (g, false);
    }
    state.SetLabel (std::to_string (state.range (0)) + " %");
}
BENCHMARK (needleRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

// A full repaint of the editor with the static panel cached at that pixel scale.
void fullRepaint (benchmark::State& state)
{
    gui();
    const float scale = (float) state.range (0) / 100.0f;
    ScratchCache cache;
    KL24Processor processor;
    std::unique_ptr<KL24Editor> editor (static_cast<KL24Editor*> (processor.createEditor()));
    paintWhole (*editor, scale);
    for (auto _ : state)
        paintWhole (*editor, scale);
    state.SetLabel (std::to_string (state.range (0)) + " %");
}
BENCHMARK (fullRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    guiHolder().reset(); // before static destruction, while JUCE's singletons still exist
    return 0;
}
