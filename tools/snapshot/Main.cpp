// kl24-snapshot: builds the processor and its editor without a window, plays the generated loop
// through processBlock while running the editor's timer (so the needle, meters and history move),
// and writes one PNG per page and scale.
#include "DefaultSignal.h"
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "editor/meter/MeterTaps.h"
#include "render/BodyCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// Indexed by page number, so pageNumber, the default page list 0..6 and each PNG's name prefix all
// follow this order.
const char* const pageNames[] { "meter", "dynamics", "sidechain", "character", "presets", "about", "save" };

// Filled by parse: pages and scales get their defaults only when none were given, folder starts at
// the working directory, and an empty vuReference leaves the processor's own value in place.
struct Options
{
    std::vector<int> pages;
    std::vector<int> scales;
    juce::String preset;
    std::vector<std::pair<juce::String, juce::String>> settings;
    juce::File folder { juce::File::getCurrentWorkingDirectory() };
    double seconds = 3.0;
    std::optional<float> vuReference;
    juce::String newFolder;
    bool replaceRequest = false;
    bool fillKnobCache = false;
    bool help = false;
};

/** The VU references the METER page offers, e.g. "-18, -14, -10 or -8". */
juce::String vuReferenceList()
{
    // Each reference is rounded to whole-number text. The last one is split off so it joins with "
    // or " and the rest with commas, e.g. -18, -14, -10, -8 become "-18, -14, -10 or -8".
    juce::StringArray texts;
    for (const float reference : KL24Processor::vuReferences)
        texts.add (juce::String (juce::roundToInt (reference)));
    const auto last = texts.strings.getLast();
    texts.remove (texts.size() - 1);
    return texts.joinIntoString (", ") + " or " + last;
}

juce::String usage()
{
    return "usage: kl24-snapshot [options] [OUTPUT-FOLDER]\n"
           "  --page NAME|N      a page (meter, dynamics, sidechain, character, presets, about, save or 0..6); repeatable\n"
           "  --scale PERCENT    a scale in percent (e.g. 75, 100, 200); repeatable\n"
           "  --preset NAME      load a factory or user preset first (\"Name\" or \"Category/Name\")\n"
           "  --set ID=VALUE     set a parameter as the host would from text (\"-18 dB\", \"On\"); repeatable\n"
           "  --seconds S        seconds of the loop played before the pictures (default 3)\n"
           "  --vu-reference DB  the METER page's 0 VU in dBFS, one of " + vuReferenceList() + " (as a new editor: -18)\n"
           "  --new-folder NAME  the save page in new-folder mode with that folder name\n"
           "  --replace          the save page after one SAVE, asking to replace when the file exists\n"
           "  --fill-knob-cache  first make every knob body of the scales asked for, all phases, at full speed\n"
           "                     and keep them in the knob cache (so later runs and hosts start complete)\n"
           "Without --page every page is written; without --scale 75, 100 and 200 %.\n"
           "Files are named PAGE-PERCENT.png, e.g. meter-100.png.\n";
}

// A page name is matched case-insensitively first. Otherwise only digit text below 7 counts: "3"
// gives 3, while "9", "-1" and "" give -1.
int pageNumber (const juce::String& text)
{
    for (int i = 0; i < 7; ++i)
        if (text.equalsIgnoreCase (pageNames[i]))
            return i;
    return text.containsOnly ("0123456789") && text.isNotEmpty() && text.getIntValue() < 7 ? text.getIntValue() : -1;
}

bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the following argument by advancing i, so the main loop skips it. At the end of
        // the list it returns an empty string, which each option then validates like any other
        // text.
        const auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--page")
        {
            const auto text = next();
            const int page = pageNumber (text);
            if (page < 0)
                return (error = "Unknown page \"" + text + "\".", false);
            options.pages.push_back (page);
        }
        else if (arg == "--scale")
        {
            // "150%" and "150 %" both trim to "150". Digits only, so "-50" and "1.5" are rejected
            // as well as anything outside 25..400.
            const auto text = next().trimCharactersAtEnd ("% ");
            const int percent = text.getIntValue();
            if (! text.containsOnly ("0123456789") || percent < 25 || percent > 400)
                return (error = "--scale expects a percentage from 25 to 400.", false);
            options.scales.push_back (percent);
        }
        else if (arg == "--preset")
            options.preset = next();
        else if (arg == "--set")
        {
            const auto text = next();
            if (! text.contains ("="))
                return (error = "--set expects ID=VALUE, got \"" + text + "\".", false);
            // Splits at the first '=' only, so the value may itself contain '='. "threshold = -18
            // dB" becomes ("threshold", "-18 dB").
            options.settings.emplace_back (text.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           text.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--seconds")
        {
            options.seconds = next().getDoubleValue();
            // Written as a negation so that NaN also fails. Text that is not a number reads as 0,
            // which means pictures at rest.
            if (! (options.seconds >= 0.0 && options.seconds <= 60.0))
                return (error = "--seconds expects 0 to 60.", false);
        }
        else if (arg == "--vu-reference")
        {
            // Strips any trailing characters from the set " dBFSdbfs", so "-18 dBFS" becomes
            // "-18". The value must then equal one of vuReferences exactly; "-18.0" parses to -18
            // and matches.
            const auto text = next().trimCharactersAtEnd (" dBFSdbfs");
            const float reference = (float) text.getDoubleValue();
            const auto& choices = KL24Processor::vuReferences;
            if (text.isEmpty() || ! text.containsOnly ("-+0123456789.")
                || std::find (choices.begin(), choices.end(), reference) == choices.end())
                return (error = "--vu-reference expects " + vuReferenceList() + ".", false);
            options.vuReference = reference;
        }
        else if (arg == "--new-folder")
            options.newFolder = next();
        else if (arg == "--replace")
            options.replaceRequest = true;
        else if (arg == "--fill-knob-cache")
            options.fillKnobCache = true;
        else if (arg.startsWith ("-"))
            return (error = "Unknown option \"" + arg + "\".", false);
        else
            options.folder = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }
    // Defaults are filled in after the loop, so any explicit --page or --scale replaces the whole
    // default set.
    if (options.pages.empty())
        options.pages = { 0, 1, 2, 3, 4, 5, 6 };
    if (options.scales.empty())
        options.scales = { 75, 100, 200 };
    return true;
}

bool applySettings (KL24Processor& processor, const Options& options, juce::String& error)
{
    // The preset is loaded before the --set values, so those override it. They are applied in
    // command-line order, so a later duplicate id wins.
    if (options.preset.isNotEmpty() && ! processor.loadPresetNamed (options.preset, error, nullptr))
        return false;
    for (const auto& [id, text] : options.settings)
    {
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
            return (error = "Unknown parameter \"" + id + "\".", false);
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
    return true;
}

/** Plays the loop through the processor, one editor tick per 1/60 s of audio. */
void play (KL24Processor& processor, KL24Editor& editor, const juce::AudioBuffer<float>& loop, double sampleRate, double seconds)
{
    // 400 samples is 1/120 s at 48 kHz, so a tick every second block gives the 1/60 s tick. For
    // 0.1 s: 4800 samples, 12 blocks, 6 ticks.
    constexpr int blockSize = 400; // 1/120 s at 48 kHz: two blocks per tick
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto total = (juce::int64) (seconds * sampleRate);
    // Each call restarts at the loop's first sample. The modulo wraps reads past its end, and
    // channel % getNumChannels lets a mono loop feed both channels.
    int position = 0;
    int blocks = 0;
    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, loop.getSample (channel % loop.getNumChannels(), (position + i) % loop.getNumSamples()));
        position = (position + blockSize) % loop.getNumSamples();
        processor.processBlock (block, midi);
        // Ticks are counted within one call, so a trailing odd block plays without a tick. With
        // seconds 0 nothing plays and nothing ticks.
        if (++blocks % 2 == 0)
            editor.timerCallback();
    }
}

/** The save page as the save icon opens it, then in the state the options ask for. */
void openSaveForm (KL24Editor& editor, const Options& options)
{
    editor.openSaveForm();
    auto& form = editor.saveForm();
    if (options.newFolder.isNotEmpty())
    {
        form.chooseFolderMenuItem (kl24::SaveForm::newFolderItem, {});
        // The text is set without a change notification (false), so updateSaveForm is called
        // explicitly to bring the form in line with it.
        form.newFolderField.setText (options.newFolder, false);
        editor.updateSaveForm();
    }
    // Only a request: a target that does not exist yet is left unwritten.
    if (options.replaceRequest && editor.saveTarget().exists())
        editor.commitSave();
}

/** One picture at a scale, with the meters fresh as the pages draw them. Drawing the panel at a new
    scale for the first time takes longer than the meters stay fresh without audio (250 ms), so a
    first drawing warms the caches, a moment of audio refreshes the meters, and the picture follows.
    Nothing plays while it is drawn: meters still fresh afterwards were fresh throughout. Without
    audio (--seconds 0) the pages are shot at rest, as with the host stopped. */
std::optional<juce::Image> shoot (KL24Processor& processor, KL24Editor& editor, const juce::AudioBuffer<float>& loop,
                                  double sampleRate, float scale, bool withAudio)
{
    const auto area = editor.getLocalBounds();
    if (! withAudio)
        return editor.createComponentSnapshot (area, true, scale);
    // This first snapshot is discarded: it only warms the drawing caches at this scale before the
    // meters are refreshed.
    editor.createComponentSnapshot (area, true, scale);
    // Up to three rounds of 0.1 s audio followed by a picture. Staleness is checked after drawing,
    // so an image is returned only if the meters were still fresh once it was finished.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        play (processor, editor, loop, sampleRate, 0.1);
        auto image = editor.createComponentSnapshot (area, true, scale);
        if (! kl24::meter::MeterTaps (processor).stale())
            return image;
    }
    return std::nullopt;
}

/** Draws the editor at each scale and waits until the knob cache has every body it asked for. */
void fillKnobCache (KL24Editor& editor, const std::vector<int>& scales)
{
    // A SharedResourcePointer, so this is the same cache instance the editor's knobs draw from
    // while any pointer to it exists. The background share is set to 1.0 for the fill and returned
    // to nullopt afterwards.
    const juce::SharedResourcePointer<kl24::knob::BodyCache> bodies;
    bodies->setBackgroundShare (1.0);
    for (const int percent : scales)
    {
        editor.createComponentSnapshot (editor.getLocalBounds(), true, (float) percent / 100.0f);
        // Polls every 20 ms until the cache reports idle, blocking this thread until every body
        // asked for at this scale is made.
        while (! bodies->idle())
            juce::Thread::sleep (20);
    }
    bodies->setBackgroundShare (std::nullopt);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Deleted first because a JUCE FileOutputStream on an existing file writes after its old
    // contents rather than replacing them.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char* argv[])
{
    // Components and images need JUCE's GUI subsystem initialised even though no window or message
    // loop is used.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String error;
    if (! parse (args, options, error))
    {
        std::cerr << error << "\n" << usage();
        // Exit code 2 for bad arguments; runtime failures below return 1.
        return 2;
    }
    if (options.help)
    {
        std::cout << usage();
        return 0;
    }
    // createDirectory also succeeds when the folder already exists.
    if (! options.folder.createDirectory())
    {
        std::cerr << "Cannot create " << options.folder.getFullPathName() << "\n";
        return 1;
    }

    constexpr double sampleRate = 48000.0;
    auto processor = std::make_unique<KL24Processor>();
    processor->prepareToPlay (sampleRate, 512);
    // Settings are applied before the editor is created, so the editor starts from the preset and
    // --set values.
    if (! applySettings (*processor, options, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    if (options.vuReference.has_value())
        processor->vuReference.store (*options.vuReference);
    // An 8-second loop regardless of --seconds; play wraps around it for longer runs.
    const auto loop = kl24::render::makeDefaultSignal (sampleRate, 8.0);

    std::unique_ptr<KL24Editor> editor (static_cast<KL24Editor*> (processor->createEditor()));
    // The cache is filled before any page is shot, at every scale requested.
    if (options.fillKnobCache)
        fillKnobCache (*editor, options.scales);
    for (const int page : options.pages)
    {
        // The save page has to be opened through openSaveForm to get its new-folder and replace
        // states; every other page is simply selected.
        if (page == kl24::SaveForm::pageIndex)
            openSaveForm (*editor, options);
        else
            editor->setPage (page);
        // Plays the full --seconds on each page before any of its scales are shot, so the needle
        // and history have moved.
        play (*processor, *editor, loop, sampleRate, options.seconds);
        for (const int percent : options.scales)
        {
            const float scale = (float) percent / 100.0f;
            const auto image = shoot (*processor, *editor, loop, sampleRate, scale, options.seconds > 0.0);
            if (! image.has_value())
            {
                std::cerr << "The meters went stale while the " << pageNames[page] << " page was drawn at " << percent << " %.\n";
                return 1;
            }
            // Named PAGE-PERCENT.png, e.g. page 0 at 100 % gives "meter-100.png".
            const auto file = options.folder.getChildFile (juce::String (pageNames[page]) + "-" + juce::String (percent) + ".png");
            if (! writePng (*image, file))
            {
                std::cerr << "Cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
            std::cout << file.getFullPathName() << "\n";
        }
    }
    // The editor is destroyed before the processor releases its resources.
    editor.reset();
    processor->releaseResources();
    return 0;
}
