#pragma once

#include "RenderOptions.h"

#include <functional>

namespace kl24::render
{
/** What a render measured, for the report. */
struct RenderSummary
{
    juce::String source;    // the input's file name, or "generated loop"
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0; // frames rendered
    int blockSize = 0;
    double inputPeakDb = 0.0, inputRmsDb = 0.0;
    double outputPeakDb = 0.0, outputRmsDb = 0.0;
    double maxReductionDb = 0.0, meanReductionDb = 0.0;
    int latency = 0;
    juce::String warning;   // a damaged input that was still rendered
    juce::String format;    // how the output was written: "WAV, 32-bit float"
    juce::int64 clippedSamples = 0;
};

/** What the settings of a command line come to, before any file is touched. */
struct SettingsCheck
{
    juce::StringArray changed; // "id value text" of every parameter that differs from its default, in host order
    juce::StringArray notes;   // things the user may not expect (a preset's values brought into range, "mix=0.5")
};

/** Applies the state, preset and --set values of `options` to a processor of its own and tells what
    they change; throws RenderFailure (exit code 2 for a value or name that cannot be used). */
SettingsCheck checkSettings (const RenderOptions& options);

/** Renders `input` (none: the generated loop) through a processor of its own set up as `options`
    asks, writing `output` and `grPlot` when they are given. `progress` hears fractions from 0 to 1.
    Throws RenderFailure; nothing is written then. Safe to call from several threads at once. */
RenderSummary renderFile (const RenderOptions& options, const juce::File& input, const juce::File& output,
                          const juce::File& grPlot, const std::function<void (double)>& progress);
} // namespace kl24::render
