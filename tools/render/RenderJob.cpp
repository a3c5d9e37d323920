/*
 * Runs audio offline through the plug-in's processor, one block at a time, and reports what the
 * command-line settings change. renderFile first checks the input, the sidechain and the output
 * path. Only then does it build a processor through setUp, which sets the bus layout and applies
 * the state, the preset and the single settings in that order. Its block loop keeps main and key
 * channels in one buffer, cuts the processor's latency from the written audio, and gathers levels,
 * gain reduction and progress. checkSettings applies the same options to a fresh processor and
 * lists what differs from the defaults. Every processor is created and destroyed under setupLock;
 * SetUpProcessor takes care of the destruction.
 */
#include "RenderJob.h"

#include "AudioInput.h"
#include "GainPlot.h"
#include "OutputFile.h"
#include "PluginProcessor.h"
#include "ValueText.h"
#include "presets/PresetCatalogue.h"
#include "dynamics/ParseDecimal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace kl24::render
{
namespace
{
    // Peak and RMS of a run of samples, pooled over all channels: count goes up once per channel
    // sample, so two stereo frames give a count of 4 and one RMS for both channels together.
    struct Levels
    {
        double peak = 0.0;
        double sumSquares = 0.0;
        juce::int64 count = 0;

        // Reads channels 0 to channels-1 only, so the key channels stored after them in the same
        // buffer never enter the levels.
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

        // Folding one Levels into another gives the same peak, sum and count as adding all their
        // samples directly, which lets each block be measured on its own and then merged.
        void add (const Levels& other)
        {
            peak = std::max (peak, other.peak);
            sumSquares += other.sumSquares;
            count += other.count;
        }

        double peakDb() const { return toDb (peak); }
        // With no samples the RMS is taken as 0 linear, which toDb turns into its floor.
        double rmsDb() const { return toDb (count > 0 ? std::sqrt (sumSquares / static_cast<double> (count)) : 0.0); }
        // The 1e-12 floor keeps log10 away from zero, so silence reads -240 dB instead of minus
        // infinity.
        static double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }
    };

    // Processors are made, set up and destroyed one at a time: those steps touch the preset folders
    // and the settings file. Rendering itself runs in parallel.
    std::mutex& setupLock()
    {
        // A function-local static is built once, on first use, and C++ guarantees that this is
        // thread-safe.
        static std::mutex lock;
        return lock;
    }

    // Owns one processor and destroys it under setupLock, so destruction is serialised like
    // creation. Copying is deleted so that only one holder can reset a given processor.
    struct SetUpProcessor
    {
        SetUpProcessor() = default;
        SetUpProcessor (const SetUpProcessor&) = delete;
        SetUpProcessor& operator= (const SetUpProcessor&) = delete;
        ~SetUpProcessor()
        {
            const std::scoped_lock lock (setupLock());
            processor.reset();
        }
        std::unique_ptr<KL24Processor> processor;
    };

    // Searches the controls list first, then the input trim and link specs. Parameters with none
    // of these specs return nullptr, and applySetting then handles them as a choice or as a
    // switch.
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

    juce::String rangeText (const kl24::ParameterSpec& spec)
    {
        // The bounds go through formatValue, so an error message shows them as the plug-in
        // displays them.
        return "from " + kl24::formatValue (spec, spec.minimum) + " to " + kl24::formatValue (spec, spec.maximum);
    }

    // A setting is read as the user would type it into the plug-in: in the parameter's own units,
    // with or without the unit, or as a switch or choice name.
    void applySetting (KL24Processor& processor, const juce::String& id, const juce::String& text)
    {
        // An unknown identifier is a command-line error and carries exit code 2, like every other
        // failure in this function.
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
            throw RenderFailure { "Unknown parameter \"" + id + "\" in --set " + id + "=" + text
                                  + ". The identifiers are listed by kl24-render --help.", 2 };

        float normalised = 0.0f;
        // Three readings in turn: a numeric parameter with a spec, a choice by name or index, and
        // anything else as an on/off switch.
        if (const auto* spec = specFor (id))
        {
            double value = 0.0;
            if (! kl24::parseEnteredValue (*spec, text, value) || ! std::isfinite (value))
                throw RenderFailure { "Cannot read \"" + text + "\" as a value of " + id + " (" + rangeText (*spec) + ").", 2 };
            // Half an interval of slack, so that a value typed as the plug-in shows its bound is taken.
            const double slack = 0.5 * spec->interval;
            if (value < spec->minimum - slack || value > spec->maximum + slack)
                throw RenderFailure { "The value " + text + " for " + id + " is outside its range, " + rangeText (*spec) + ".", 2 };
            // The slack can admit a value just past a bound; jlimit pulls it back inside before it
            // is converted to 0..1.
            normalised = parameter->convertTo0to1 (static_cast<float> (juce::jlimit<double> (spec->minimum, spec->maximum, value)));
        }
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            // The second argument makes the name match ignore case.
            const int index = choice->choices.indexOf (text, true);
            double number = -1.0;
            if (index >= 0)
                normalised = choice->convertTo0to1 (static_cast<float> (index));
            else if (tolvane::dynamics::parseDecimal (text.toRawUTF8(), number) && number >= 0.0 && number < choice->choices.size()
                     && juce::exactlyEqual (std::floor (number), number))
                normalised = choice->convertTo0to1 (static_cast<float> (number));
            else
                throw RenderFailure { "Cannot read \"" + text + "\" as a value of " + id + " (" + choice->choices.joinIntoString (", ") + ").", 2 };
        }
        else
        {
            // Lower-casing first means "ON", "True" and "YES" are read as well.
            const auto word = text.toLowerCase();
            if (word == "on" || word == "true" || word == "yes" || word == "1")
                normalised = 1.0f;
            else if (word == "off" || word == "false" || word == "no" || word == "0")
                normalised = 0.0f;
            else
                throw RenderFailure { "Cannot read \"" + text + "\" as on or off for " + id + ".", 2 };
        }
        parameter->setValueNotifyingHost (normalised);
    }

    // Levenshtein distance that ignores case, kept in a single row. Before row[j] is overwritten,
    // diagonal holds the previous row's value at j-1. For example, "bus glu" against "Bus Glue"
    // gives 1.
    int editDistance (const juce::String& a, const juce::String& b)
    {
        const auto x = a.toLowerCase(), y = b.toLowerCase();
        std::vector<int> row (static_cast<size_t> (y.length() + 1));
        for (size_t j = 0; j < row.size(); ++j)
            row[j] = static_cast<int> (j);
        for (int i = 1; i <= x.length(); ++i)
        {
            // row[0] still holds the previous row's first cell; it is saved before being set to i,
            // the cost of deleting i characters.
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= y.length(); ++j)
            {
                const int above = row[static_cast<size_t> (j)];
                row[static_cast<size_t> (j)] = std::min ({ above + 1, row[static_cast<size_t> (j - 1)] + 1,
                                                           diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
                // The old row[j] becomes the diagonal for column j+1.
                diagonal = above;
            }
        }
        // The last cell is the distance between the two whole strings.
        return row.back();
    }

    // Each catalogue preset is scored by the smaller of its distance to "category/name" and to the
    // bare name. stable_sort keeps catalogue order among equal scores, and the first three are
    // offered. With an empty catalogue the message has no "nearest" clause.
    juce::String unknownPreset (const KL24Processor& processor, const juce::String& name)
    {
        std::vector<std::pair<int, juce::String>> ranked;
        for (const auto& preset : processor.presetCatalogue())
        {
            const auto full = preset.category + "/" + preset.name;
            ranked.emplace_back (std::min (editDistance (name, full), editDistance (name, preset.name)), full);
        }
        std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        juce::StringArray nearest;
        for (size_t i = 0; i < std::min<size_t> (3, ranked.size()); ++i)
            nearest.add (ranked[i].second.quoted());
        return "No preset named " + name.quoted() + (nearest.isEmpty() ? juce::String() : "; the nearest are " + nearest.joinIntoString (", "))
               + ". kl24-render --list-presets lists them all.";
    }

    // A state comes first, then a preset on top of it, then the single settings.
    void applyOptions (KL24Processor& processor, const RenderOptions& options, juce::StringArray* notes)
    {
        // Each step writes over the ones before it, so a later source wins for any parameter that
        // it sets. clamped adds up the out-of-range values from both preset sources.
        juce::String error;
        if (options.state != juce::File() && ! processor.restoreStateFile (options.state, error))
            throw RenderFailure { error };
        int clamped = 0;
        if (options.presetFile != juce::File() && ! processor.loadPreset (options.presetFile, error, &clamped))
            throw RenderFailure { error };
        if (options.preset.isNotEmpty())
        {
            // Absolute paths skip the catalogue lookup and go straight to loadPresetNamed. An
            // unknown name fails here, with suggestions and exit code 2, before any loading.
            if (! juce::File::isAbsolutePath (options.preset) && PresetCatalogue::find (processor.presetCatalogue(), options.preset) < 0)
                throw RenderFailure { unknownPreset (processor, options.preset), 2 };
            int more = 0;
            if (! processor.loadPresetNamed (options.preset, error, &more))
                throw RenderFailure { error };
            clamped += more;
        }
        // notes is null when called from setUp, so rendering adds no notes; only checkSettings
        // collects them.
        if (notes != nullptr && clamped > 0)
            notes->add ("The preset holds " + juce::String (clamped) + (clamped == 1 ? " value" : " values")
                        + " outside the parameter's range, brought to the nearest end of it as the plug-in does; the settings line shows the values used.");

        for (const auto& [id, text] : options.settings)
        {
            applySetting (processor, id, text);
            // "mix=0.5" means half a percent, as the plug-in reads it; say so to whoever thinks in fractions.
            const auto* spec = specFor (id);
            double value = 0.0;
            // A note is added only for a percent parameter typed without "%" whose value lies
            // strictly between 0 and 1. For example, "mix=0.5" is read as 0.5 %, and the note
            // suggests mix=50.
            if (notes != nullptr && spec != nullptr && juce::String (spec->unit) == "%" && ! text.contains ("%")
                && kl24::parseEnteredValue (*spec, text, value) && value > 0.0 && value < 1.0)
                notes->add (id + "=" + text + " is read as " + kl24::formatValue (*spec, value) + " (percent, not a fraction); write "
                            + id + "=" + juce::String (juce::roundToInt (value * 100.0)) + " for " + juce::String (juce::roundToInt (value * 100.0)) + " %.");
        }
    }

    // Lists every ranged parameter whose normalised value differs from its default, in
    // getParameters order, as "id text". Parameters that are not ranged are skipped.
    juce::StringArray changedSettings (const KL24Processor& processor)
    {
        juce::StringArray changed;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (! juce::approximatelyEqual (ranged->getValue(), ranged->getDefaultValue()))
                    changed.add (ranged->getParameterID() + " " + ranged->getCurrentValueAsText());
        return changed;
    }

    // The lock is held for the whole setup: construction, layout, options and the saved state. Bus
    // 0 carries the main channels, bus 1 the key (disabled when there is none), and the output
    // matches the main channel count.
    void setUp (SetUpProcessor& holder, const RenderOptions& options, int channels, int keyChannels)
    {
        const std::scoped_lock lock (setupLock());
        holder.processor = std::make_unique<KL24Processor>();
        auto& processor = *holder.processor;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        layout.inputBuses.add (keyChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (keyChannels) : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        if (! processor.setBusesLayout (layout))
            throw RenderFailure { "The processor refused a layout of " + juce::String (channels) + " channels." };

        applyOptions (processor, options, nullptr);
        juce::String error;
        // The state is saved after the options are applied, so the file holds the resulting
        // settings.
        if (options.saveState != juce::File() && ! processor.saveStateFile (options.saveState, error))
            throw RenderFailure { error };
    }
} // namespace

// The processor is constructed under setupLock, and the holder destroys it under the same lock
// when the function returns.
SettingsCheck checkSettings (const RenderOptions& options)
{
    SetUpProcessor holder;
    {
        const std::scoped_lock lock (setupLock());
        holder.processor = std::make_unique<KL24Processor>();
    }
    SettingsCheck check;
    applyOptions (*holder.processor, options, &check.notes);
    check.changed = changedSettings (*holder.processor);
    return check;
}

// Checks every input and the output path, then sets up the processor, then creates the output
// file. A failure in the checks therefore throws before any file is made.
RenderSummary renderFile (const RenderOptions& options, const juce::File& input, const juce::File& output,
                          const juce::File& grPlot, const std::function<void (double)>& progress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    RenderSummary summary;

    // Check every input before anything is written.
    std::unique_ptr<AudioSource> source;
    Description description;
    // A file input also provides its description, which is carried into the output. --rate must
    // then agree with the file's rate to within 0.5 Hz.
    if (input != juce::File())
    {
        auto file = std::make_unique<FileSource> (formats, input, "The input");
        description = readDescription (input, file->getFormatName(), file->getMetadata());
        if (options.sampleRate > 0.0 && std::abs (options.sampleRate - file->getSampleRate()) > 0.5)
            throw RenderFailure { "--rate only applies to the generated signal; the input is at "
                                  + juce::String (file->getSampleRate()) + " Hz." };
        summary.warning = file->getWarning();
        source = std::move (file);
    }
    else
    {
        // The generated signal uses --rate, or 48000 Hz if none is given.
        source = std::make_unique<GeneratedSource> (options.sampleRate > 0.0 ? options.sampleRate : 48000.0, options.seconds);
    }
    const double sampleRate = source->getSampleRate();

    std::unique_ptr<FileSource> key;
    if (options.sidechain != juce::File())
    {
        key = std::make_unique<FileSource> (formats, options.sidechain, "The sidechain file");
        if (std::abs (key->getSampleRate() - sampleRate) > 0.5)
            throw RenderFailure { "The sidechain file is at " + juce::String (key->getSampleRate()) + " Hz but the input is at "
                                  + juce::String (sampleRate) + " Hz." };
        // The sidechain's warning is added to the input's, joined by a space.
        if (key->getWarning().isNotEmpty())
            summary.warning << (summary.warning.isEmpty() ? "" : " ") << key->getWarning();
    }

    if (output != juce::File())
    {
        // The output may not equal the input, the sidechain, the state or the preset file. Empty
        // entries are skipped.
        for (const auto& other : { input, options.sidechain, options.state, options.presetFile })
            if (other != juce::File() && output == other)
                throw RenderFailure { "The output would overwrite an input file: " + output.getFullPathName() + "." };
        if (! output.getParentDirectory().isDirectory())
            throw RenderFailure { "The output folder " + output.getParentDirectory().getFullPathName()
                                  + " does not exist; make it first (mkdir -p), or end -o with / to have it made." };
        if (output.isDirectory())
            throw RenderFailure { "The output " + output.getFullPathName() + " is a folder; name a file in it, such as "
                                  + output.getChildFile (input != juce::File() ? input.getFileNameWithoutExtension() + ".wav" : "render.wav").getFullPathName() + "." };
        // checkReplaceable returns an empty string when the output may be written.
        if (const auto refusal = checkReplaceable (output, options.force); refusal.isNotEmpty())
            throw RenderFailure { refusal };
    }

    const int channels = source->getNumChannels();
    const int keyChannels = key != nullptr ? key->getNumChannels() : 0;
    SetUpProcessor holder;
    setUp (holder, options, channels, keyChannels);
    auto& processor = *holder.processor;

    // total adds latency so the delayed tail of the input comes out. For example, a length of 1000
    // and a latency of 64 give 1064 samples processed.
    const int latency = processor.getLatencySamples();
    const juce::int64 length = source->getLength();
    const juce::int64 total = length + latency;
    // Both calls use options.blockSize as the maximum; only the last block can be shorter.
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    std::unique_ptr<OutputFile> written;
    if (output != juce::File())
    {
        OutputFormat format;
        juce::String error;
        if (! chooseOutputFormat (output, options.bits, options.dither, format, error))
            throw RenderFailure { error, 2 };
        // The output file is created only once every check has passed and the processor is ready.
        written = std::make_unique<OutputFile> (output, format, sampleRate, channels, description, options.force);
        summary.format = format.describe();
    }

    // The key channels follow the main ones in the same buffer, which matches the two-input-bus
    // layout built in setUp.
    juce::AudioBuffer<float> block (channels + keyChannels, options.blockSize);
    juce::MidiBuffer midi;
    Levels in, out;
    GainTrace trace (length, sampleRate, options.plotScale);
    double grSum = 0.0, grMax = 0.0;
    juce::int64 grBlocks = 0;
    int lastPercent = -1;

    for (juce::int64 start = 0; start < total; start += options.blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (options.blockSize, total - start));
        // Only the length changes here, and avoidReallocating reuses the memory when the last
        // block is shorter.
        block.setSize (channels + keyChannels, n, false, false, true);
        // The buffer still holds the previous block's processed output; clearing it means nothing
        // stale goes back in if a reader leaves samples untouched.
        block.clear();
        // The number of real input samples in this block. With 512-sample blocks, a length of 1000
        // and a latency of 64, the block at 512 has 488, and the 40-sample block at 1024 has 0.
        const int available = static_cast<int> (juce::jlimit<juce::int64> (0, n, length - start));
        source->readNext (block, 0, n);
        if (key != nullptr)
            key->readNext (block, channels, n);

        Levels blockIn, blockOut;
        // The input levels must be measured before processBlock overwrites the buffer in place.
        blockIn.add (block, channels, 0, available);
        processor.processBlock (block, midi);

        // The first `latency` samples are the processor's delay; the file stays aligned with the input.
        const int from = static_cast<int> (std::max<juce::int64> (0, latency - start));
        const int to = static_cast<int> (std::min<juce::int64> (n, length + latency - start));
        if (to > from)
        {
            blockOut.add (block, channels, from, to - from);
            if (written != nullptr)
                written->write (block, from, to - from);
        }

        in.add (blockIn);
        out.add (blockOut);

        // Gain reduction is sampled once per block, after processing. The mean is therefore per
        // block, and a short last block counts as much as a full one.
        const double gr = processor.gainReductionDb.load();
        grMax = std::max (grMax, gr);
        grSum += gr;
        ++grBlocks;
        // Blocks that hold only the latency tail are left out of the plot.
        if (available > 0)
            trace.add (start, static_cast<float> (gr), static_cast<float> (blockIn.peakDb()), static_cast<float> (blockOut.peakDb()));

        // Progress is told in whole percent: a long file has millions of blocks.
        const auto percent = static_cast<int> ((start + n) * 100 / total);
        if (progress && (percent != lastPercent || start + n == total))
        {
            lastPercent = percent;
            progress (static_cast<double> (start + n) / static_cast<double> (total));
        }
    }

    if (written != nullptr)
    {
        written->finish();
        // The clip count is read after finish, once all samples have been written.
        summary.clippedSamples = written->getClippedSamples();
    }

    juce::String error;
    // The plot is drawn only after the audio has been written and finished.
    if (grPlot != juce::File() && ! writeGainPlot (trace, grPlot, error))
        throw RenderFailure { error };

    summary.source = input != juce::File() ? input.getFileName() : juce::String ("generated loop");
    summary.channels = channels;
    summary.sampleRate = sampleRate;
    summary.length = length;
    summary.blockSize = options.blockSize;
    summary.inputPeakDb = in.peakDb();
    summary.inputRmsDb = in.rmsDb();
    summary.outputPeakDb = out.peakDb();
    summary.outputRmsDb = out.rmsDb();
    summary.maxReductionDb = grMax;
    summary.meanReductionDb = grBlocks > 0 ? grSum / static_cast<double> (grBlocks) : 0.0;
    summary.latency = latency;
    return summary;
}
} // namespace kl24::render
