// kl24-render: runs the plug-in's processor offline over audio files (or a generated loop)
// and reports levels, gain reduction and latency.
#include "AudioInput.h"
#include "Batch.h"
#include "PluginProcessor.h"
#include "Progress.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <csignal>
#include <cstdio>
#include <iostream>

using namespace kl24::render;

namespace
{
juce::String settingsLine (const SettingsCheck& check)
{
    // With no changed settings this prints "settings all at their defaults"; with changes A and B
    // it prints "settings A, B".
    return "settings " + (check.changed.isEmpty() ? juce::String ("all at their defaults") : check.changed.joinIntoString (", "));
}

int renderOne (const RenderOptions& options, const SettingsCheck& check)
{
    // Only the first input is rendered here, and with no inputs an empty File is passed on to
    // `renderFile`.
    const auto input = options.inputs.isEmpty() ? juce::File() : options.inputs.getFirst();
    auto bar = std::make_unique<BarProgress>();
    const auto summary = renderFile (options, input, options.output, options.grPlot, [&] (double fraction) { bar->update (fraction); });
    // Destroying the bar clears its line, if drawn, before the summary is printed below.
    bar.reset();

    if (summary.warning.isNotEmpty())
        std::fprintf (stderr, "kl24-render: warning: %s\n", summary.warning.toRawUTF8());
    // An empty output File means nothing was written, which drops the latency note and the "wrote"
    // line.
    const bool wrote = options.output != juce::File();
    // Duration is frames over rate; for example, 441000 frames at 44100 Hz prints "10.00 s".
    std::printf ("%s: %d channel%s, %.0f Hz, %.2f s, blocks of %d\n", summary.source.toRawUTF8(), summary.channels,
                 summary.channels > 1 ? "s" : "", summary.sampleRate, summary.length / summary.sampleRate, summary.blockSize);
    std::printf ("%s\n", settingsLine (check).toRawUTF8());
    std::printf ("input    peak %7.2f dBFS   rms %7.2f dBFS\n", summary.inputPeakDb, summary.inputRmsDb);
    std::printf ("output   peak %7.2f dBFS   rms %7.2f dBFS\n", summary.outputPeakDb, summary.outputRmsDb);
    std::printf ("gain reduction   max %5.2f dB   mean %5.2f dB\n", summary.maxReductionDb, summary.meanReductionDb);
    std::printf ("latency %d samples%s\n", summary.latency, wrote ? " (removed from the output file)" : "");
    if (summary.clippedSamples > 0)
        std::printf ("clipped %lld sample%s at full scale\n", static_cast<long long> (summary.clippedSamples), summary.clippedSamples == 1 ? "" : "s");
    if (wrote)
        std::printf ("wrote %s (%s)\n", options.output.getFullPathName().toRawUTF8(), summary.format.toRawUTF8());
    if (options.saveState != juce::File())
        std::printf ("saved the state to %s\n", options.saveState.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // A file size limit (ulimit -f) is reported as an error like a full disk, not a crash.
    std::signal (SIGXFSZ, SIG_IGN);
    // Kept alive until `main` returns, so every JUCE object below lives inside it.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    juce::String error;
    if (! parseArguments (arguments, options, error))
    {
        std::cerr << "kl24-render: " << error << "\n"
                  << "Usage: kl24-render [INPUT] [-o OUTPUT] [OPTION]...\n"
                  << "Try 'kl24-render --help' for more information.\n";
        // Exit status 2 for unusable arguments, after the short usage on stderr.
        return 2;
    }
    // Checked in this order, so when several of these are given only the first is acted on.
    if (options.help)
    {
        std::cout << usage();
        return 0;
    }
    if (options.version)
    {
        std::cout << versionText();
        return 0;
    }
    if (options.listPresets)
    {
        // A processor is made only to read its preset catalogue; each line starts with a 9-column
        // "factory" or "user" field.
        KL24Processor processor;
        for (const auto& preset : processor.presetCatalogue())
            std::cout << (preset.isFactory ? "factory  " : "user     ") << preset.category << "/" << preset.name << "\n";
        return 0;
    }

    // A RenderFailure thrown anywhere from the settings check through rendering ends in its
    // message and its own exit code.
    try
    {
        const auto check = checkSettings (options);
        for (const auto& note : check.notes)
            std::fprintf (stderr, "kl24-render: note: %s\n", note.toRawUTF8());
        if (isBatch (options))
        {
            // A batch prints the settings line once up front, while a single render prints it
            // inside its summary.
            std::printf ("%s\n", settingsLine (check).toRawUTF8());
            return renderBatch (options);
        }
        return renderOne (options, check);
    }
    catch (const RenderFailure& failure)
    {
        std::cerr << "kl24-render: " << failure.message << "\n";
        return failure.exitCode;
    }
}
