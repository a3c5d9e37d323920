/*
 * Turns the host's command line into a HostOptions and supplies the usage text that parse returns
 * for --help and appends to every error. Options are read left to right. A repeated option
 * overwrites the earlier one, except --set, whose pairs accumulate. Any option parse cannot use
 * stops parsing with a message and no options.
 */
#include "HostOptions.h"

namespace kl24::realhost
{
juce::String HostOptions::usage()
{
    return "usage: kl24-realhost [options]\n"
           "  --format vst3|lv2      which built bundle to load (default vst3)\n"
           "  --bundle PATH          another bundle (a .vst3 folder, or an LV2 bundle folder)\n"
           "  --audio jack|thread    run audio as a JACK client (JACK_DEFAULT_SERVER picks the server)\n"
           "                         or on the host's own real-time paced thread (default)\n"
           "  --cycles N             close and reopen the editor N times while audio runs, then quit\n"
           "  --open-ms MS           how long each reopened editor stays open (default 250)\n"
           "  --hold SECONDS         keep the editor open that long, then quit\n"
           "  --quit-file PATH       quit as soon as PATH exists\n"
           "  --ready-file PATH      write the editor window's id, position and size there once shown\n"
           "  --set NAME=VALUE       set a parameter (by its name, value in its own units) before opening\n"
           "On quitting it prints every parameter as NAME=TEXT and the number of audio blocks run.\n";
}

std::optional<HostOptions> HostOptions::parse (const juce::StringArray& args, juce::String& message)
{
    HostOptions options;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the following argument by advancing i, so the loop skips it. On the last
        // argument it returns nothing and leaves i alone.
        const auto value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        // Checked before a value is taken, so --help needs none. Its message begins with "usage",
        // which is how the caller tells it from an error.
        if (arg == "--help" || arg == "-h")
        {
            message = usage();
            return std::nullopt;
        }

        // Every other argument, even an unknown one, takes the next argument as its value first.
        // So an unknown option is reported together with that value.
        const auto v = value();
        if (! v)
        {
            message = arg + " needs a value\n" + usage();
            return std::nullopt;
        }

        if (arg == "--format" && (*v == "vst3" || *v == "lv2"))
            options.format = *v == "vst3" ? Format::vst3 : Format::lv2;
        else if (arg == "--bundle")
            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        else if (arg == "--audio" && (*v == "jack" || *v == "thread"))
            options.audio = *v == "jack" ? Audio::jack : Audio::thread;
        else if (arg == "--cycles" && v->containsOnly ("0123456789") && v->isNotEmpty())
            options.cycles = v->getIntValue();
        else if (arg == "--open-ms" && v->containsOnly ("0123456789") && v->isNotEmpty())
            options.openMilliseconds = v->getIntValue();
        else if (arg == "--hold" && v->containsOnly ("0123456789.") && v->isNotEmpty())
            options.holdSeconds = v->getDoubleValue();
        else if (arg == "--quit-file")
            options.quitFile = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        else if (arg == "--ready-file")
            options.readyFile = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        else if (arg == "--set" && v->contains ("="))
            options.settings.emplace_back (v->upToFirstOccurrenceOf ("=", false, false).trim(),
                                           v->fromFirstOccurrenceOf ("=", false, false).trim().getFloatValue());
        else
        {
            message = "cannot use " + arg + " " + *v + "\n" + usage();
            return std::nullopt;
        }
    }
    return options;
}
} // namespace kl24::realhost
