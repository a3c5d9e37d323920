#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace kl24::render
{
/** What the command line asked for. */
struct RenderOptions
{
    juce::Array<juce::File> inputs;   // none: the embedded default signal
    juce::File sidechain;             // none: no external key
    juce::File output;                // one input: the file to write; none: nothing is written
    juce::File outputFolder;          // several inputs (or -o naming a folder): where each NAME.wav goes
    juce::File grPlot;                // none: no plot
    int plotScale = 1;                // pixels per logical pixel of the plot (2 for high-density screens)
    juce::String preset;              // a factory or user preset, "Name" or "Category/Name"
    juce::File presetFile;            // a preset file
    juce::File state;                 // a state blob as a host saves it
    juce::File saveState;             // where to write the state after the settings are applied
    bool listPresets = false;
    std::vector<std::pair<juce::String, juce::String>> settings; // --set id=value, in order
    int blockSize = 512;
    double sampleRate = 0.0;          // 0: the file's rate, or 48 kHz for the default signal
    double seconds = 8.0;             // length of the default signal
    juce::String bits;                // --bits: "16", "24", "32f"; empty: the output format's default
    bool dither = true;               // TPDF dither when writing integer samples
    juce::String type = "wav";        // the extension of the files written into an output folder
    bool force = false;               // replace a write-protected output
    bool help = false;
    bool version = false;
};

/** True when several files are rendered, each into the output folder. */
inline bool isBatch (const RenderOptions& options) { return options.inputs.size() > 1 || options.outputFolder != juce::File(); }

/** Where the render of `input` goes in the output folder: its name with the --type extension. */
juce::File outputFileFor (const RenderOptions& options, const juce::File& input);

/** Reads the arguments; false with a one-line message when they make no sense. */
bool parseArguments (const juce::StringArray& arguments, RenderOptions& options, juce::String& error);

/** The usage text. */
juce::String usage();

/** "kl24-render 1.0.0" and the licence line, for --version. */
juce::String versionText();
} // namespace kl24::render
