/*
 * Turns the command line into RenderOptions and supplies the help and version texts.
 * parseArguments reads the arguments once: each option takes the next argument as its value
 * through needsValue, a repeated single option keeps its last value, and --set values and inputs
 * accumulate in order. After that pass it decides whether -o names a file or a folder and rejects
 * combinations that cannot be rendered. It also settles the output format, so that a bad extension
 * fails before any audio is read. outputFileFor then names each batch output inside the folder.
 */
#include "RenderOptions.h"

#include "OutputFile.h"
#include "dynamics/ParseDecimal.h"

namespace kl24::render
{
// The "Settings" section lists its options in the order applyOptions applies them: state, preset
// file, named preset, then each --set.
juce::String usage()
{
    return "Usage: kl24-render [INPUT] [-o OUTPUT] [OPTION]...\n"
           "  or:  kl24-render INPUT... -o FOLDER/ [OPTION]...\n"
           "Render audio files through the KL-24 Studio Compressor, offline, with the plug-in's own\n"
           "processor. Without an input it renders a generated drum-and-bass loop and prints its levels.\n"
           "Files of any length are read, processed and written a block at a time in a few megabytes.\n"
           "\n"
           "Arguments:\n"
           "  INPUT                 WAV (16/24/32-bit, 32/64-bit float, RF64), AIFF, FLAC or Ogg Vorbis,\n"
           "                        mono or stereo; without it a generated drum-and-bass loop\n"
           "\n"
           "Output:\n"
           "  -o, --output FILE     write the processed audio, latency removed; the extension chooses\n"
           "                        the format: .wav, .flac, .aif or .aiff. With several inputs, or\n"
           "                        ending in /, the folder for NAME.wav of each (made if missing)\n"
           "  --output-dir FOLDER   write NAME.wav of each input into FOLDER (made if missing)\n"
           "  -t, --type EXT        into a folder, write NAME.EXT instead: wav, flac, aif or aiff\n"
           "  --bits DEPTH          16, 24 or 32f (32-bit float); WAV: default 32f; FLAC and AIFF:\n"
           "                        16 or 24, default 24\n"
           "  --no-dither           round 16- and 24-bit output without the TPDF dither of one step\n"
           "  -f, --force           replace an output file that is write-protected\n"
           "\n"
           "Settings (applied in this order):\n"
           "  --state FILE          start from a state blob as a host saves it\n"
           "  --preset-file FILE    start from a preset file\n"
           "  --preset NAME         a factory or user preset (\"Bus Glue\" or \"Drums/Bus Glue\")\n"
           "  --set ID=VALUE        set a parameter, in its own units or as typed (\"-18 dB\", \"4:1\",\n"
           "                        \"on\", \"50%\"); a value outside the parameter's range is an error\n"
           "  --save-state FILE     write the resulting state blob\n"
           "  --list-presets        list the factory and user presets and stop\n"
           "\n"
           "Rendering and report:\n"
           "  -s, --sidechain FILE  external key signal (same sample rate as the input)\n"
           "  --block N             block size in samples (default 512)\n"
           "  --rate HZ             sample rate of the generated signal (default 48000)\n"
           "  --seconds S           length of the generated signal (default 8)\n"
           "  --gr-plot FILE.png    draw levels and gain reduction over time, a band per pixel column\n"
           "  --gr-plot-scale N     draw the plot at N times 1400 x 700 pixels (1 to 4, default 1)\n"
           "  -h, --help            show this help and exit\n"
           "  -V, --version         show the version and exit\n"
           "\n"
           "Parameter identifiers for --set: threshold, ratio, attack, release, knee, makeup,\n"
           "sidechainHPF, bypass, drive, contour, air, sidechainGain, sidechainSource, warmth, output,\n"
           "adaptiveRecovery, inputTrim, mix, link, safetyClip, smoothPeak, driveComp, sidechainSlope.\n"
           "Percentages (drive, air, warmth, mix, link, contour) are read as percent: mix=50, mix=50%\n"
           "and mix=\"50 %\" are one value, and mix=0.5 is half a percent (a note says so).\n"
           "\n"
           // Blank lines keep help2man from running the examples together into one paragraph.
           "Examples:\n"
           "  kl24-render mix.wav -o mix-compressed.wav --set threshold=\"-18 dB\" --set ratio=4:1\n"
           "\n"
           "  kl24-render mix.wav -o master.flac --bits 24 --preset \"Drums/Bus Glue\" --gr-plot gr.png\n"
           "\n"
           "  kl24-render vocal.wav -s kick.wav -o ducked.wav --set sidechainSource=External\n"
           "\n"
           "  kl24-render stems/*.wav -o rendered/ -t flac --preset \"Drums/Bus Glue\"\n"
           "\n"
           "The report lists every setting that differs from the default as the plug-in shows it, the\n"
           "levels, the gain reduction and, for 16- and 24-bit output, how many samples clipped at full\n"
           "scale. Float WAV output has an 18-byte fmt chunk and a fact chunk. The input's description\n"
           "(WAV bext and LIST/INFO, FLAC and Ogg comments, AIFF text chunks) is carried into the output.\n"
           "\n"
           "Inputs are never changed; an output that would land on an input is refused, and so is a\n"
           "write-protected one without --force. A replaced file keeps its permissions. With several\n"
           "inputs the files are rendered at once, one per core.\n"
           "\n"
           "Exit status: 0 when everything was rendered; 1 when a file could not be read or written\n"
           "(in a batch: when any failed); 2 for a command line that cannot be used (an unknown\n"
           "option, parameter or preset, a value outside its range, a format that cannot be written).\n"
           "\n"
           "Report bugs to <support@tolvane.audio>.\n";
}

juce::String versionText()
{
    // Adjacent string literals join at compile time, so the version macro must expand to a string
    // literal.
    return "kl24-render " JucePlugin_VersionString "\n";
}

namespace
{
    // This is the same decimal parser that applySetting uses to read choice indices.
    bool readNumber (const juce::String& text, double& value)
    {
        return tolvane::dynamics::parseDecimal (text.toRawUTF8(), value);
    }

    juce::File fileArgument (const juce::String& path)
    {
        // Relative paths are resolved against the working directory at the time of parsing; an
        // absolute path is kept as given.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
} // namespace

bool parseArguments (const juce::StringArray& arguments, RenderOptions& options, juce::String& error)
{
    // Remembers a trailing "/" on -o, which the resolved File does not keep.
    bool outputNamesFolder = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // Moves i past the value it consumes. If the option is the last argument, it fails with a
        // message such as "--block needs a value."
        const auto needsValue = [&] (juce::String& value)
        {
            if (i + 1 >= arguments.size())
            {
                error = arg + " needs a value.";
                return false;
            }
            value = arguments[++i];
            return true;
        };

        juce::String value;
        if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "-V" || arg == "--version")
            options.version = true;
        else if (arg == "--no-dither")
            options.dither = false;
        else if (arg == "-f" || arg == "--force")
            options.force = true;
        else if (arg == "--bits")
        {
            if (! needsValue (value))
                return false;
            options.bits = value;
        }
        else if (arg == "-t" || arg == "--type")
        {
            if (! needsValue (value))
                return false;
            // A leading dot is dropped and case folded, so "-t .FLAC" becomes "flac".
            options.type = value.trimCharactersAtStart (".").toLowerCase();
        }
        else if (arg == "-o" || arg == "--output")
        {
            if (! needsValue (value))
                return false;
            options.output = fileArgument (value);
            outputNamesFolder = value.endsWith ("/");
        }
        else if (arg == "--output-dir")
        {
            if (! needsValue (value))
                return false;
            options.outputFolder = fileArgument (value);
        }
        else if (arg == "-s" || arg == "--sidechain")
        {
            if (! needsValue (value))
                return false;
            options.sidechain = fileArgument (value);
        }
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--preset")
        {
            if (! needsValue (value))
                return false;
            options.preset = value;
        }
        else if (arg == "--preset-file" || arg == "--state" || arg == "--save-state")
        {
            if (! needsValue (value))
                return false;
            (arg == "--preset-file" ? options.presetFile : arg == "--state" ? options.state : options.saveState) = fileArgument (value);
        }
        else if (arg == "--gr-plot")
        {
            if (! needsValue (value))
                return false;
            options.grPlot = fileArgument (value);
        }
        else if (arg == "--gr-plot-scale")
        {
            if (! needsValue (value))
                return false;
            // Only bare digits are accepted, so "+2" and "2.0" are refused as well as numbers
            // outside 1 to 4.
            if (! value.containsOnly ("0123456789") || value.getIntValue() < 1 || value.getIntValue() > 4)
            {
                error = "--gr-plot-scale takes 1, 2, 3 or 4, not \"" + value + "\".";
                return false;
            }
            options.plotScale = value.getIntValue();
        }
        else if (arg == "--set")
        {
            if (! needsValue (value))
                return false;
            if (! value.contains ("="))
            {
                error = "--set expects ID=VALUE, got \"" + value + "\".";
                return false;
            }
            // The text is split at the first "=" only, and both sides are trimmed, so "ratio =
            // 4:1" gives ("ratio", "4:1"). Settings keep their order, so when the same identifier
            // is set twice, the later one wins.
            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--block" || arg == "--rate" || arg == "--seconds")
        {
            if (! needsValue (value))
                return false;
            double number = 0.0;
            if (! readNumber (value, number))
            {
                error = "Cannot read \"" + value + "\" as a number for " + arg + ".";
                return false;
            }
            if (arg == "--block")
            {
                // The floor check rejects fractions such as 512.5, which the number parser would
                // accept.
                if (number < 1.0 || number > 65536.0 || std::floor (number) < number)
                {
                    error = "The block size must be a whole number from 1 to 65536.";
                    return false;
                }
                options.blockSize = static_cast<int> (number);
            }
            else if (arg == "--rate")
            {
                if (number < 8000.0 || number > 768000.0)
                {
                    error = "The sample rate must lie between 8000 and 768000 Hz.";
                    return false;
                }
                options.sampleRate = number;
            }
            else
            {
                // Zero is excluded, so the generated signal always has some length.
                if (number <= 0.0 || number > 3600.0)
                {
                    error = "The length must lie between 0 and 3600 seconds.";
                    return false;
                }
                options.seconds = number;
            }
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            error = "Unknown option " + arg + ".";
            return false;
        }
        else
            options.inputs.add (fileArgument (arg));
    }

    if (options.outputFolder != juce::File() && options.output != juce::File())
    {
        error = "Give either -o or --output-dir, not both.";
        return false;
    }
    // -o names the folder when there are several inputs, when it is a folder already or ends in "/".
    if (options.output != juce::File() && (options.inputs.size() > 1 || options.output.isDirectory() || outputNamesFolder))
        std::swap (options.output, options.outputFolder);
    if (options.outputFolder != juce::File() && options.inputs.isEmpty())
    {
        error = "An output folder needs input files; the generated loop is written with -o FILE.wav.";
        return false;
    }
    // Help, version and the preset list end the run early, so the remaining checks would only
    // block them.
    if (options.help || options.version || options.listPresets)
        return true;

    // The format is settled before anything is read: a typo in an extension costs no render.
    const auto formatFile = isBatch (options) ? juce::File ("/x." + options.type) : options.output;
    if (formatFile != juce::File())
    {
        OutputFormat format;
        if (! chooseOutputFormat (formatFile, options.bits, options.dither, format, error))
        {
            // In a batch the message names --type, because the user never typed a file extension.
            if (isBatch (options))
                error = "--type " + options.type + ": " + error;
            return false;
        }
    }
    else if (options.bits.isNotEmpty())
    {
        error = "--bits applies to an output file; give one with -o.";
        return false;
    }

    if (options.inputs.size() > 1 && options.outputFolder == juce::File())
    {
        error = "Several inputs are rendered into a folder: give one with -o FOLDER/ or --output-dir FOLDER.";
        return false;
    }

    if (isBatch (options))
    {
        // Both options name a single file, which cannot serve several renders.
        if (options.grPlot != juce::File() || options.saveState != juce::File())
        {
            error = juce::String (options.grPlot != juce::File() ? "--gr-plot" : "--save-state")
                    + " names one file; it cannot be used when rendering into a folder.";
            return false;
        }
        // Each input is compared with every earlier one, and the first repeat found is reported.
        for (int i = 0; i < options.inputs.size(); ++i)
            for (int j = 0; j < i; ++j)
                if (options.inputs[i] == options.inputs[j])
                {
                    error = options.inputs[i].getFullPathName() + " is given twice.";
                    return false;
                }
    }
    return true;
}

juce::File outputFileFor (const RenderOptions& options, const juce::File& input)
{
    // The input's base name with the --type extension, inside the folder. For example, "kick.aif"
    // with type flac becomes "kick.flac".
    return options.outputFolder.getChildFile (input.getFileNameWithoutExtension() + "." + options.type);
}
} // namespace kl24::render
