#include "RenderOptions.h"

#include "OutputFile.h"
#include "dynamics/ParseDecimal.h"

namespace kl24::render
{
juce::String usage()
{
    return "Usage: kl24-render [INPUT] [-o OUTPUT.wav] [OPTION]...\n"
           "  or:  kl24-render INPUT... -o FOLDER [OPTION]...\n"
           "Render audio files through the KL-24 Studio Compressor, offline, with the plug-in's own\n"
           "processor. Without an input it renders a generated drum-and-bass loop and prints its levels.\n"
           "\n"
           "Arguments:\n"
           "  INPUT                 WAV, AIFF, FLAC or Ogg Vorbis; without it a generated drum-and-bass loop\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE     write the processed audio as 32-bit float WAV (latency removed);\n"
           "                        with several inputs, or naming a folder, the folder for NAME.wav of each\n"
           "  --output-dir FOLDER   write NAME.wav of each input into FOLDER (made if missing)\n"
           "  -s, --sidechain FILE  external key signal (same sample rate as the input)\n"
           "  --preset NAME         start from a factory or user preset (\"Bus Glue\" or \"Drums/Bus Glue\")\n"
           "  --preset-file FILE    start from a preset file\n"
           "  --state FILE          start from a state blob as a host saves it\n"
           "  --save-state FILE     write the resulting state blob (after presets and --set)\n"
           "  --list-presets        list the factory and user presets and stop\n"
           "  --set ID=VALUE        set a parameter, in its own units or as typed (\"-18 dB\", \"4:1\", \"on\")\n"
           "  --block N             block size in samples (default 512)\n"
           "  --rate HZ             sample rate of the generated signal (default 48000)\n"
           "  --seconds S           length of the generated signal (default 8)\n"
           "  --gr-plot FILE.png    draw gain reduction and levels over time\n"
           "  -h, --help            show this help and exit\n"
           "\n"
           "Parameter identifiers for --set: threshold, ratio, attack, release, knee, makeup,\n"
           "sidechainHPF, bypass, drive, contour, air, sidechainGain, sidechainSource, warmth, output,\n"
           "adaptiveRecovery, inputTrim, mix, link, safetyClip, smoothPeak, driveComp, sidechainSlope.\n"
           "\n"
           "Examples:\n"
           "  kl24-render mix.wav -o mix-compressed.wav --set threshold=\"-18 dB\" --set ratio=4:1\n"
           "  kl24-render mix.wav -o glued.wav --preset \"Drums/Bus Glue\" --gr-plot gr.png\n"
           "  kl24-render vocal.wav -s kick.wav -o ducked.wav --set sidechainSource=External\n"
           "  kl24-render stems/*.wav -o rendered/ --preset \"Drums/Bus Glue\"\n"
           "\n"
           "Inputs are never changed; an output that would land on an input is refused. With several\n"
           "inputs the files are rendered at once, one per core, and the exit status is 1 if any failed.\n"
           "\n"
           "Report bugs to <support@tolvane.audio>.\n";
}

juce::String versionText()
{
    return "kl24-render " JucePlugin_VersionString "\n";
}

namespace
{
    bool readNumber (const juce::String& text, double& value)
    {
        return tolvane::dynamics::parseDecimal (text.toRawUTF8(), value);
    }

    juce::File fileArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
} // namespace

bool parseArguments (const juce::StringArray& arguments, RenderOptions& options, juce::String& error)
{
    bool outputNamesFolder = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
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
    if (options.help || options.version || options.listPresets)
        return true;

    // The format is settled before anything is read: a typo in an extension costs no render.
    const auto formatFile = isBatch (options) ? juce::File ("/x." + options.type) : options.output;
    if (formatFile != juce::File())
    {
        OutputFormat format;
        if (! chooseOutputFormat (formatFile, options.bits, options.dither, format, error))
        {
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
        if (options.grPlot != juce::File() || options.saveState != juce::File())
        {
            error = juce::String (options.grPlot != juce::File() ? "--gr-plot" : "--save-state")
                    + " names one file; it cannot be used when rendering into a folder.";
            return false;
        }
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
    return options.outputFolder.getChildFile (input.getFileNameWithoutExtension() + "." + options.type);
}
} // namespace kl24::render
