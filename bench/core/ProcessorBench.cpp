// Cost of processBlock per stereo sample at 48 kHz in 512-sample float blocks, as a host calls it.
// The silent-key cases have the sidechain bus enabled and silent, as an LV2 host hands it over when
// nothing is connected to it (LV2 has no way to leave a bus out).
#include "PluginProcessor.h"
#include "dynamics/Compressor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr int blockSize = 512;
constexpr double fs = 48000.0;

void set (KL24Processor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A second of a tone with noise at about -6 dBFS, looped.
juce::AudioBuffer<float> makeMaterial()
{
    juce::AudioBuffer<float> material (2, 48000);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    for (int i = 0; i < material.getNumSamples(); ++i)
    {
        const double t = i / fs;
        material.setSample (0, i, static_cast<float> (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)) + noise (rng));
        material.setSample (1, i, static_cast<float> (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)) + noise (rng));
    }
    return material;
}

void run (benchmark::State& state, bool coloured, bool silentKey = false)
{
    KL24Processor processor;
    if (silentKey)
        processor.getBus (true, 1)->enable();
    set (processor, "threshold", -18.0f); // about 8 dB of reduction on the material below
    if (coloured)
    {
        set (processor, "drive", 100.0f);
        set (processor, "warmth", 50.0f);
        set (processor, "air", 50.0f);
        set (processor, "driveComp", 1.0f);
    }
    processor.prepareToPlay (fs, blockSize);

    const auto material = makeMaterial();

    juce::AudioBuffer<float> block (silentKey ? 4 : 2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, material, c, position, blockSize);
        position = (position + blockSize) % (material.getNumSamples() - blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.counters["ns/stereo sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["reduction dB"] = processor.gainReductionDb.load();
    state.counters["sidechain"] = processor.sidechainActive.load() ? 1.0 : 0.0;
}

// The same cases on the engine alone, with the settings the processor hands it (the parameters'
// defaults and the values set above) and the same float blocks: the processor's share is the
// difference.
void runEngine (benchmark::State& state, bool coloured)
{
    tolvane::dynamics::CompressorParameters p;
    p.threshold = -18.0;
    p.smoothPeak = true; // on by default in the plug-in
    p.driveComp = true;
    if (coloured)
    {
        p.drive = 100.0;
        p.warmth = 50.0;
        p.air = 50.0;
    }
    tolvane::dynamics::Compressor engine;
    engine.prepare (fs, 2, p);

    const auto material = makeMaterial();
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, material, c, position, blockSize);
        position = (position + blockSize) % (material.getNumSamples() - blockSize);
        engine.setParameters (p, false);
        engine.process (block.getArrayOfWritePointers(), 2, blockSize, static_cast<const float* const*> (nullptr), 0);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.counters["ns/stereo sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["reduction dB"] = engine.getGainReductionDb();
}

void BM_ProcessBlockCompressing (benchmark::State& state) { run (state, false); }
void BM_ProcessBlockColoured (benchmark::State& state) { run (state, true); }
void BM_ProcessBlockCompressingSilentKey (benchmark::State& state) { run (state, false, true); }
void BM_ProcessBlockColouredSilentKey (benchmark::State& state) { run (state, true, true); }
void BM_EngineOnlyCompressing (benchmark::State& state) { runEngine (state, false); }
void BM_EngineOnlyColoured (benchmark::State& state) { runEngine (state, true); }
} // namespace

BENCHMARK (BM_ProcessBlockCompressing);
BENCHMARK (BM_EngineOnlyCompressing);
BENCHMARK (BM_ProcessBlockColoured);
BENCHMARK (BM_EngineOnlyColoured);
BENCHMARK (BM_ProcessBlockCompressingSilentKey);
BENCHMARK (BM_ProcessBlockColouredSilentKey);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
