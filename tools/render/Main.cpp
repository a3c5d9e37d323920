// kl24-render: runs the plug-in's processor offline over an audio file (or a generated loop)
// and reports levels, gain reduction and latency.
#include "DefaultSignal.h"
#include "GainPlot.h"
#include "PluginProcessor.h"
#include "RenderOptions.h"
#include "ValueText.h"
#include "dynamics/ParseDecimal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <unistd.h>

using namespace kl24::render;

namespace
{
struct Failure
{
    juce::String message;
};

struct Levels
{
    double peak = 0.0;
    double sumSquares = 0.0;
    juce::int64 count = 0;

    void add (const juce::AudioBuffer<float>& buffer, int channels, int start, int numSamples)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = start; i < start + numSamples; ++i)
            {
                const double v = buffer.getSample (c, i);
                peak = std::max (peak, std::abs (v));
                sumSquares += v * v;
                ++count;
            }
    }

    double peakDb() const { return toDb (peak); }
    double rmsDb() const { return toDb (count > 0 ? std::sqrt (sumSquares / static_cast<double> (count)) : 0.0); }
    static double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }
};

const kl24::ParameterSpec* specFor (const juce::String& id)
{
    for (const auto& spec : kl24::controls)
        if (id == spec.id)
            return &spec;
    if (id == kl24::inputTrimSpec.id)
        return &kl24::inputTrimSpec;
    if (id == kl24::linkSpec.id)
        return &kl24::linkSpec;
    return nullptr;
}

// A setting is read as the user would type it into the plug-in: in the parameter's own units,
// with or without the unit, or as a switch or choice name.
void applySetting (KL24Processor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        throw Failure { "Unknown parameter \"" + id + "\"." };

    float normalised = 0.0f;
    if (const auto* spec = specFor (id))
    {
        double value = 0.0;
        if (! kl24::parseEnteredValue (*spec, text, value))
            throw Failure { "Cannot read \"" + text + "\" as a value of " + id + "." };
        normalised = parameter->convertTo0to1 (static_cast<float> (value));
    }
    else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const int index = choice->choices.indexOf (text, true);
        double number = -1.0;
        if (index >= 0)
            normalised = choice->convertTo0to1 (static_cast<float> (index));
        else if (tolvane::dynamics::parseDecimal (text.toRawUTF8(), number) && number >= 0.0 && number < choice->choices.size())
            normalised = choice->convertTo0to1 (static_cast<float> (number));
        else
            throw Failure { "Cannot read \"" + text + "\" as a value of " + id + " (" + choice->choices.joinIntoString (", ") + ")." };
    }
    else
    {
        const auto word = text.toLowerCase();
        if (word == "on" || word == "true" || word == "yes" || word == "1")
            normalised = 1.0f;
        else if (word == "off" || word == "false" || word == "no" || word == "0")
            normalised = 0.0f;
        else
            throw Failure { "Cannot read \"" + text + "\" as on or off for " + id + "." };
    }
    parameter->setValueNotifyingHost (normalised);
}

std::unique_ptr<juce::AudioFormatReader> openAudio (juce::AudioFormatManager& formats, const juce::File& file, const char* what)
{
    if (! file.existsAsFile())
        throw Failure { juce::String (what) + " " + file.getFullPathName() + " does not exist." };
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw Failure { juce::String (what) + " " + file.getFullPathName() + " is not an audio file that can be read." };
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw Failure { juce::String (what) + " " + file.getFullPathName() + " has " + juce::String (reader->numChannels)
                        + " channels; mono and stereo files can be rendered." };
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max() - 65536)
        throw Failure { juce::String (what) + " " + file.getFullPathName() + " is empty or too long." };
    return reader;
}

juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer (static_cast<int> (reader.numChannels), static_cast<int> (reader.lengthInSamples));
    if (! reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        throw Failure { "The audio file could not be read to its end." };
    return buffer;
}

class Progress
{
public:
    explicit Progress (double seconds) : show (seconds > 20.0 && isatty (STDERR_FILENO) != 0) {}

    void update (double fraction)
    {
        if (! show)
            return;
        const int filled = static_cast<int> (fraction * 40.0);
        if (filled == last)
            return;
        last = filled;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string (static_cast<size_t> (filled), '#').c_str(),
                      std::string (static_cast<size_t> (40 - filled), ' ').c_str(), static_cast<int> (fraction * 100.0));
        std::fflush (stderr);
    }

    ~Progress()
    {
        if (show)
            std::fprintf (stderr, "\r%60s\r", "");
    }

private:
    bool show;
    int last = -1;
};

int render (const RenderOptions& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Check every input before anything is written.
    juce::AudioBuffer<float> input;
    double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
    if (options.input != juce::File())
    {
        auto reader = openAudio (formats, options.input, "The input");
        if (options.sampleRate > 0.0 && std::abs (options.sampleRate - reader->sampleRate) > 0.5)
            throw Failure { "--rate only applies to the generated signal; the input is at "
                            + juce::String (reader->sampleRate) + " Hz." };
        sampleRate = reader->sampleRate;
        input = readAll (*reader);
    }
    else
    {
        input = makeDefaultSignal (sampleRate, options.seconds);
    }

    juce::AudioBuffer<float> key;
    if (options.sidechain != juce::File())
    {
        auto reader = openAudio (formats, options.sidechain, "The sidechain file");
        if (std::abs (reader->sampleRate - sampleRate) > 0.5)
            throw Failure { "The sidechain file is at " + juce::String (reader->sampleRate) + " Hz but the input is at "
                            + juce::String (sampleRate) + " Hz." };
        key = readAll (*reader);
    }

    if (options.output != juce::File())
    {
        for (const auto& source : { options.input, options.sidechain, options.state, options.presetFile })
            if (source != juce::File() && options.output == source)
                throw Failure { "The output would overwrite an input file: " + options.output.getFullPathName() + "." };
        if (! options.output.getParentDirectory().isDirectory())
            throw Failure { "The output folder " + options.output.getParentDirectory().getFullPathName() + " does not exist." };
    }

    auto processor = std::make_unique<KL24Processor>();
    const int channels = input.getNumChannels();
    const int keyChannels = key.getNumChannels();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    layout.inputBuses.add (keyChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (keyChannels) : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    if (! processor->setBusesLayout (layout))
        throw Failure { "The processor refused a layout of " + juce::String (channels) + " channels." };

    // A state comes first, then a preset on top of it, then the single settings.
    juce::String error;
    if (options.state != juce::File() && ! processor->restoreStateFile (options.state, error))
        throw Failure { error };
    if (options.presetFile != juce::File() && ! processor->loadPreset (options.presetFile, error, nullptr))
        throw Failure { error };
    if (options.preset.isNotEmpty() && ! processor->loadPresetNamed (options.preset, error, nullptr))
        throw Failure { error };
    for (const auto& [id, text] : options.settings)
        applySetting (*processor, id, text);
    if (options.saveState != juce::File() && ! processor->saveStateFile (options.saveState, error))
        throw Failure { error };

    const int latency = processor->getLatencySamples();
    const int length = input.getNumSamples();
    const int total = length + latency;
    processor->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor->prepareToPlay (sampleRate, options.blockSize);

    juce::AudioBuffer<float> output (channels, length);
    juce::AudioBuffer<float> block (channels + keyChannels, options.blockSize);
    juce::MidiBuffer midi;
    Levels in, out;
    GainTrace trace;
    trace.secondsPerPoint = options.blockSize / sampleRate;
    double grSum = 0.0, grMax = 0.0;
    int grBlocks = 0;
    Progress progress (total / sampleRate);

    for (int start = 0; start < total; start += options.blockSize)
    {
        const int n = std::min (options.blockSize, total - start);
        block.setSize (channels + keyChannels, n, false, false, true);
        block.clear();
        const int available = juce::jlimit (0, n, length - start);
        for (int c = 0; c < channels; ++c)
            if (available > 0)
                block.copyFrom (c, 0, input, c, start, available);
        for (int c = 0; c < keyChannels; ++c)
        {
            const int keyAvailable = juce::jlimit (0, n, key.getNumSamples() - start);
            if (keyAvailable > 0)
                block.copyFrom (channels + c, 0, key, c, start, keyAvailable);
        }

        Levels blockIn, blockOut;
        blockIn.add (block, channels, 0, available);
        processor->processBlock (block, midi);

        // The first `latency` samples are the processor's delay; the file stays aligned with the input.
        const int from = std::max (0, latency - start);
        const int to = std::min (n, length + latency - start);
        for (int i = from; i < to; ++i)
            for (int c = 0; c < channels; ++c)
                output.setSample (c, start + i - latency, block.getSample (c, i));
        if (to > from)
            blockOut.add (block, channels, from, to - from);

        in.peak = std::max (in.peak, blockIn.peak);
        in.sumSquares += blockIn.sumSquares;
        in.count += blockIn.count;
        out.peak = std::max (out.peak, blockOut.peak);
        out.sumSquares += blockOut.sumSquares;
        out.count += blockOut.count;

        const double gr = processor->gainReductionDb.load();
        grMax = std::max (grMax, gr);
        grSum += gr;
        ++grBlocks;
        if (available > 0)
        {
            trace.gainReductionDb.push_back (static_cast<float> (gr));
            trace.inputPeakDb.push_back (static_cast<float> (blockIn.peakDb()));
            trace.outputPeakDb.push_back (static_cast<float> (blockOut.peakDb()));
        }
        progress.update (static_cast<double> (start + n) / total);
    }

    if (options.output != juce::File())
    {
        juce::TemporaryFile temporary (options.output);
        {
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (! stream->openedOk())
                throw Failure { "Could not write " + options.output.getFullPathName() + "." };
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), 32, {}, 0));
            if (writer == nullptr)
                throw Failure { "Could not write " + options.output.getFullPathName() + "." };
            stream.release();
            if (! writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
                throw Failure { "Could not write " + options.output.getFullPathName() + "." };
        }
        if (! temporary.overwriteTargetFileWithTemporary())
            throw Failure { "Could not move the rendered file into place at " + options.output.getFullPathName() + "." };
    }

    if (options.grPlot != juce::File())
    {
        if (! writeGainPlot (trace, options.grPlot, error))
            throw Failure { error };
    }

    const auto source = options.input != juce::File() ? options.input.getFileName() : juce::String ("generated loop");
    std::printf ("%s: %d channel%s, %.0f Hz, %.2f s, blocks of %d\n", source.toRawUTF8(), channels, channels > 1 ? "s" : "",
                 sampleRate, length / sampleRate, options.blockSize);
    std::printf ("input    peak %7.2f dBFS   rms %7.2f dBFS\n", in.peakDb(), in.rmsDb());
    std::printf ("output   peak %7.2f dBFS   rms %7.2f dBFS\n", out.peakDb(), out.rmsDb());
    std::printf ("gain reduction   max %5.2f dB   mean %5.2f dB\n", grMax, grBlocks > 0 ? grSum / grBlocks : 0.0);
    std::printf ("latency %d samples%s\n", latency, options.output != juce::File() ? " (removed from the output file)" : "");
    if (options.output != juce::File())
        std::printf ("wrote %s\n", options.output.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    juce::String error;
    if (! parseArguments (arguments, options, error))
    {
        std::cerr << "kl24-render: " << error << "\n" << usage();
        return 2;
    }
    if (options.help)
    {
        std::cout << usage();
        return 0;
    }
    if (options.listPresets)
    {
        KL24Processor processor;
        for (const auto& preset : processor.presetCatalogue())
            std::cout << (preset.isFactory ? "factory  " : "user     ") << preset.category << "/" << preset.name << "\n";
        return 0;
    }

    try
    {
        return render (options);
    }
    catch (const Failure& failure)
    {
        std::cerr << "kl24-render: " << failure.message << "\n";
        return 1;
    }
}
