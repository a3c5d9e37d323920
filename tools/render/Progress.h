#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>

namespace kl24::render
{
/** A bar on the terminal for a render that takes more than a second; nothing when stderr is not a terminal. */
class BarProgress
{
public:
    BarProgress();
    ~BarProgress();
    BarProgress (const BarProgress&) = delete;
    BarProgress& operator= (const BarProgress&) = delete;

    void update (double fraction);

private:
    const bool terminal;
    const juce::uint32 start;
    bool drawn = false;
    int last = -1;
};

/** One status line for files rendering at once ("2 of 5 done  a.wav 40%  b.wav 75%"), kept below
    the finished files' lines; nothing but those lines when stderr is not a terminal. Thread-safe. */
class BatchProgress
{
public:
    explicit BatchProgress (int files);
    ~BatchProgress();
    BatchProgress (const BatchProgress&) = delete;
    BatchProgress& operator= (const BatchProgress&) = delete;

    void started (int index, const juce::String& name);
    void update (int index, double fraction);

    /** Prints a finished file's line, numbered "[2/5]", to stdout (stderr when `toError`) above the status line. */
    void finished (int index, const juce::String& line, bool toError);

    /** Prints a note to stderr above the status line. */
    void note (const juce::String& line);

    /** Files finished so far. */
    int finishedCount();

private:
    struct Running
    {
        juce::String name;
        int percent = 0;
    };

    void print (const juce::String& line, bool toError);
    void clearLine();
    void drawLine();

    const bool show;
    const int total;
    std::mutex lock;
    std::map<int, Running> running;
    int done = 0;
    juce::uint32 lastDraw = 0;
};
} // namespace kl24::render
