// kl24-render over a long generated 48 kHz stereo file: the tool's peak resident memory (its
// ru_maxrss as a child process) and its real-time factor, by the clock and by the processor time
// it used, with default settings and with a preset that drives the oversampled colour stage.
// Usage: kl24_offline_bench [--minutes M] [--folder DIR] [--tool PATH]
// (default 60 minutes, the temporary folder, the kl24-render of this build; another build's tool
// gives the figures to compare with)
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
constexpr double rate = 48000.0;

// Pink-ish noise under a slow swell and a low sine, so that the compressor has work to do.
bool writeInput (const juce::File& file, double minutes)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    const auto total = static_cast<juce::int64> (minutes * 60.0 * rate);
    juce::AudioBuffer<float> chunk (2, 65536);
    juce::Random random (60);
    double low[2] {};
    for (juce::int64 start = 0; start < total; start += chunk.getNumSamples())
    {
        const int n = static_cast<int> (std::min<juce::int64> (chunk.getNumSamples(), total - start));
        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double> (start + i) / rate;
            const double swell = 0.55 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.7 * t);
            for (int c = 0; c < 2; ++c)
            {
                low[c] = 0.97 * low[c] + 0.03 * (random.nextDouble() * 2.0 - 1.0);
                const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * (55.0 + 27.5 * c) * t);
                chunk.setSample (c, i, static_cast<float> (swell * (0.35 * tone + 2.0 * low[c])));
            }
        }
        if (! writer->writeFromAudioSampleBuffer (chunk, 0, n))
            return false;
    }
    return true;
}

struct Run
{
    bool ok = false;
    double seconds = 0.0;
    double cpuSeconds = 0.0; // user and system time: the figure that holds on a busy machine
    long peakKb = 0;
};

Run render (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    Run run;
    const auto started = std::chrono::steady_clock::now();
    // The tool's own report would break up the table.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4 (pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    run.peakKb = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1.0e-6;
    run.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return run;
}
} // namespace

int main (int argc, char** argv)
{
    double minutes = 60.0;
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    std::string tool = KL24_RENDER_TOOL;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        if (option == "--minutes")
            minutes = juce::String (argv[i + 1]).getDoubleValue();
        else if (option == "--folder")
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        else if (option == "--tool")
            tool = argv[i + 1];
    }
    if (minutes <= 0.0)
    {
        std::fprintf (stderr, "Usage: kl24_offline_bench [--minutes M] [--folder DIR] [--tool PATH]\n");
        return 2;
    }

    const auto input = folder.getChildFile ("kl24-offline-bench-in.wav");
    const auto output = folder.getChildFile ("kl24-offline-bench-out.wav");
    std::printf ("%s\n", tool.c_str());
    std::printf ("generating %.1f minutes of 48 kHz stereo 24-bit WAV at %s\n", minutes, input.getFullPathName().toRawUTF8());
    std::fflush (stdout);
    if (! writeInput (input, minutes))
    {
        std::fprintf (stderr, "could not write %s\n", input.getFullPathName().toRawUTF8());
        return 1;
    }

    struct Setting
    {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Setting settings[] = {
        { "default settings", {} },
        { "Drums/Bus Glue, drive 60 %", { "--preset", "Drums/Bus Glue", "--set", "drive=60" } },
    };
    int failures = 0;
    std::printf ("%-28s %10s %11s %14s %14s %12s\n", "settings", "seconds", "cpu seconds", "x real time", "x (cpu time)", "peak RSS");
    for (const auto& setting : settings)
    {
        std::vector<std::string> arguments { tool, input.getFullPathName().toStdString(), "-o",
                                             output.getFullPathName().toStdString() };
        arguments.insert (arguments.end(), setting.arguments.begin(), setting.arguments.end());
        const auto run = render (arguments);
        if (! run.ok)
            ++failures;
        std::printf ("%-28s %10.2f %11.2f %13.0fx %13.0fx %9.1f MB%s\n", setting.name, run.seconds, run.cpuSeconds,
                     minutes * 60.0 / run.seconds, minutes * 60.0 / run.cpuSeconds, static_cast<double> (run.peakKb) / 1024.0,
                     run.ok ? "" : "   FAILED");
        std::fflush (stdout);
    }
    input.deleteFile();
    output.deleteFile();
    return failures > 0 ? 1 : 0;
}
