/*
 * Handles the command line before the application starts. helpText holds the usage text.
 * answerCommandLine scans every argument and then prints the help or the version, or it reports
 * the first unexpected argument together with the usage line. It returns an exit status only when
 * the program should stop.
 */
#include "standalone/CommandLine.h"

#include <ostream>
#include <string_view>

namespace kl24::standalone
{
const char* helpText()
{
    // This text is printed whole for --help, and its first line doubles as the short usage printed
    // on errors, so that first line must stay the usage line.
    return "Usage: kl24-studio-compressor [OPTION]...\n"
           "Run the KL-24 Studio Compressor as an application of its own: the plug-in and its editor\n"
           "between an audio input and an output of JACK or ALSA.\n"
           "\n"
           "The Options button at the top of the window chooses the audio system, the devices, the\n"
           "sample rate and the block size, and saves or loads the compressor's state as a file. On\n"
           "JACK the application is the client \"KL-24 Studio Compressor\" with the ports in_1, in_2,\n"
           "out_1 and out_2; connect them with qjackctl, jack_connect or a patchbay. The application\n"
           "has no sidechain input: with the sidechain source set to EXT it hears silence and does not\n"
           "compress. Use the VST3 or LV2 plug-in in a host to key it from another track.\n"
           "\n"
           "On ALSA, when the input and the output are one sound card, the input starts muted, as\n"
           "speakers can feed back into a microphone: the readout says INPUT MUTED, and \"Mute audio\n"
           "input\" in the audio settings turns it off. On JACK the input is never muted.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Exit status:\n"
           "  0  the window was closed, or --help or --version answered\n"
           "  1  there is no display to open the window on\n"
           "  2  an unknown option or an argument was given\n"
           "\n"
           "Files:\n"
           "  ~/.config/KL-24 Studio Compressor.settings\n"
           "      the application's audio settings and the compressor's last state\n"
           "  ~/.config/Tolvane Audio/KL-24/Presets/\n"
           "      user presets (.kl24preset), sub-folders as categories\n"
           "  ~/.config/Tolvane Audio/KL-24/KL-24.settings\n"
           "      the editor's window size\n"
           "  ~/.cache/Tolvane Audio/Knob Cache/\n"
           "      pre-rendered knob images; safe to delete\n"
           "\n"
           "Report bugs to <support@tolvane.audio>.\n";
}

std::optional<int> answerCommandLine (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    bool help = false, version = false;
    // Argument 0 is the program name and is skipped. Every argument is checked before anything is
    // printed: "-h -V" prints only the help, while "-h" followed by a stray word prints only the
    // error.
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg (argv[i]);
        if (arg == "-h" || arg == "--help")
            help = true;
        else if (arg == "-V" || arg == "--version")
            version = true;
        else
        {
            const std::string_view text (helpText());
            // Anything starting with a dash is reported as an unknown option, anything else as an
            // unexpected argument. The +1 after find keeps the first newline, so substr yields the
            // usage line together with its line break.
            err << "kl24-studio-compressor: " << (arg.starts_with ("-") ? "unknown option" : "unexpected argument") << " '" << arg << "'\n"
                << text.substr (0, text.find ('\n') + 1) << "Try 'kl24-studio-compressor --help' for more information.\n";
            return 2;
        }
    }
    // When both flags are given, help takes precedence and the version is not printed.
    if (help)
        out << helpText();
    else if (version)
        out << "kl24-studio-compressor " JucePlugin_VersionString "\n";
    // Nothing is returned only when neither flag was seen, which tells main to start the window;
    // with no arguments the loop never runs, so the application starts.
    return help || version ? std::optional<int> (0) : std::nullopt;
}
} // namespace kl24::standalone
