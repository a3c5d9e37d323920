#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace kl24::realhost
{
/** What one run of the real-window host does, from its command line. */
struct HostOptions
{
    enum class Format
    {
        vst3,
        lv2
    };

    enum class Audio
    {
        jack,   // a JACK client on the server named by JACK_DEFAULT_SERVER
        thread  // the host's own thread, paced like a 48 kHz device with 256-sample blocks
    };

    Format format = Format::vst3;
    Audio audio = Audio::thread;
    juce::File bundle;                 // empty: the bundle this build made
    int cycles = 0;                    // close and reopen the editor this many times, then quit
    int openMilliseconds = 250;        // how long each reopened editor stays on screen
    double holdSeconds = 0.0;          // without cycles: keep the editor open this long (0: until the quit file or the window closes)
    juce::File quitFile;               // quit once this file exists
    juce::File readyFile;              // written with the window's placement once the editor is on screen
    std::vector<std::pair<juce::String, float>> settings; // parameter name and value in its own units, set before opening

    /** Parses the arguments; a message on error (or for --help). */
    static std::optional<HostOptions> parse (const juce::StringArray& args, juce::String& message);

    static juce::String usage();
};
} // namespace kl24::realhost
