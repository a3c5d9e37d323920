// What the editor costs the message thread: opening it with its first paint, one timer tick with
// the repaints it asks for (painted by a real window), and a full repaint with the panel cached.
#include "DefaultSignal.h"
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "render/CacheRoot.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** JUCE's GUI side for the whole run. */
struct Gui
{
    juce::ScopedJuceInitialiser_GUI initialiser;
};

Gui& gui()
{
    static Gui instance;
    return instance;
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

/** The editor in a real window on the METER page, with the loop ready to play. */
struct Window
{
    KL24Processor processor;
    std::unique_ptr<KL24Editor> editor;
    juce::AudioBuffer<float> loop = kl24::render::makeDefaultSignal (48000.0, 4.0);
    juce::AudioBuffer<float> block { 2, 800 };
    juce::MidiBuffer midi;
    int position = 0;

    explicit Window (float scale)
    {
        processor.prepareToPlay (48000.0, 800);
        processor.editorScaleValue.store (scale); // the window size, without touching the user's settings
        editor.reset (static_cast<KL24Editor*> (processor.createEditor()));
        editor->setPage (0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        flush();
    }

    ~Window() { editor.reset(); }

    bool hasWindow() const { return editor->getPeer() != nullptr; }

    void play()
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (channel, i, loop.getSample (channel, (position + i) % loop.getNumSamples()));
        position = (position + block.getNumSamples()) % loop.getNumSamples();
        processor.processBlock (block, midi);
    }

    void flush()
    {
        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
    }
};

void timerTick (benchmark::State& state)
{
    gui();
    const bool playing = state.range (0) != 0;
    const float scale = (float) state.range (1) / 100.0f;
    ScratchCache cache;
    Window window (scale);
    if (! window.hasWindow())
    {
        state.SkipWithError ("no display: run under xvfb-run -a");
        return;
    }
    for (int i = 0; i < 120; ++i) // two seconds of warm-up: meters moving, caches filled
    {
        if (playing)
            window.play();
        window.editor->timerCallback();
        window.flush();
    }
    for (auto _ : state)
    {
        if (playing)
            window.play();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        window.editor->timerCallback();
        window.flush();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001);
    }
    state.SetLabel (juce::String (playing ? "playing" : "idle").toStdString() + " at " + std::to_string (state.range (1)) + " %");
}
BENCHMARK (timerTick)->ArgsProduct ({ { 0, 1 }, { 100, 200 } })->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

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

BENCHMARK_MAIN();
