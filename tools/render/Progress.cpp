/*
 * Shows render progress on stderr, but only when stderr is a terminal. `BarProgress` draws one
 * 40-cell bar for a single render once it has run a second, and its destructor wipes the bar.
 * `BatchProgress` keeps a map of running files under a mutex and redraws one status line in place
 * with a carriage return and an ANSI erase. Finished lines and notes go above it: the line is
 * cleared, the text printed, and the status redrawn. Public methods take the lock, and the private
 * helpers rely on it already being held.
 */
#include "Progress.h"

#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kl24::render
{
namespace
{
    bool stderrIsTerminal() { return isatty (STDERR_FILENO) != 0; }

    int terminalWidth()
    {
        // Falls back to 80 columns when the ioctl fails or reports 20 columns or fewer.
        winsize size {};
        if (ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
            return size.ws_col;
        return 80;
    }
} // namespace

BarProgress::BarProgress() : terminal (stderrIsTerminal()), start (juce::Time::getMillisecondCounter()) {}

BarProgress::~BarProgress()
{
    // Sixty spaces cover the widest bar, "[" + 40 cells + "]" + " 100%", which is 47 characters.
    if (drawn)
        std::fprintf (stderr, "\r%60s\r", "");
}

void BarProgress::update (double fraction)
{
    // Short renders finish before a bar would be read.
    if (! terminal || juce::Time::getMillisecondCounter() - start < 1000)
        return;
    // Set once past the first second even when nothing is redrawn, so the destructor still clears
    // the line.
    drawn = true;
    // Redraws only when a cell changes: 0.5 fills 20 cells and shows 50%.
    const int filled = static_cast<int> (fraction * 40.0);
    if (filled == last)
        return;
    last = filled;
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string (static_cast<size_t> (filled), '#').c_str(),
                  std::string (static_cast<size_t> (40 - filled), ' ').c_str(), static_cast<int> (fraction * 100.0));
    std::fflush (stderr);
}

BatchProgress::BatchProgress (int files) : show (stderrIsTerminal()), total (files) {}

BatchProgress::~BatchProgress()
{
    const std::scoped_lock guard (lock);
    clearLine();
}

void BatchProgress::started (int index, const juce::String& name)
{
    const std::scoped_lock guard (lock);
    // A repeated index replaces the earlier entry, starting again at 0%.
    running[index] = { name, 0 };
    drawLine();
}

void BatchProgress::update (int index, double fraction)
{
    const std::scoped_lock guard (lock);
    auto found = running.find (index);
    const int percent = static_cast<int> (fraction * 100.0);
    // Unknown indexes and unchanged percentages are ignored.
    if (found == running.end() || found->second.percent == percent)
        return;
    found->second.percent = percent;
    // A few redraws a second are enough to read and cost nothing.
    const auto now = juce::Time::getMillisecondCounter();
    // A skipped redraw is shown by the next update or print.
    if (now - lastDraw >= 100)
        drawLine();
}

void BatchProgress::finished (int index, const juce::String& line, bool toError)
{
    const std::scoped_lock guard (lock);
    running.erase (index);
    // Counted before printing, so the first finished file reads "[1/5]".
    ++done;
    print ("[" + juce::String (done) + "/" + juce::String (total) + "] " + line, toError);
}

void BatchProgress::note (const juce::String& line)
{
    const std::scoped_lock guard (lock);
    print (line, true);
}

int BatchProgress::finishedCount()
{
    const std::scoped_lock guard (lock);
    return done;
}

void BatchProgress::print (const juce::String& line, bool toError)
{
    clearLine();
    // Flushing stdout first keeps earlier stdout output above this line on a shared terminal.
    std::fflush (stdout);
    std::fputs ((line + "\n").toRawUTF8(), toError ? stderr : stdout);
    std::fflush (toError ? stderr : stdout);
    drawLine();
}

void BatchProgress::clearLine()
{
    if (show)
    {
        // Carriage return, then erase to the end of the line.
        std::fputs ("\r\033[K", stderr);
        std::fflush (stderr);
    }
}

void BatchProgress::drawLine()
{
    // With no file running there is no status line to draw.
    if (! show || running.empty())
        return;
    lastDraw = juce::Time::getMillisecondCounter();
    juce::String status;
    status << done << " of " << total << " done";
    // The map is ordered, so files appear by index: "2 of 5 done   a.wav 40%   b.wav 75%".
    for (const auto& [index, file] : running)
        status << "   " << file.name << " " << file.percent << "%";
    // Longer than the terminal, the line would wrap and could not be redrawn in place.
    const int width = terminalWidth() - 1;
    // At 80 columns the limit is 79: a 100-character status keeps 76 characters plus "...".
    if (status.length() > width)
        status = status.substring (0, width - 3) + "...";
    std::fputs (("\r\033[K" + status).toRawUTF8(), stderr);
    std::fflush (stderr);
}
} // namespace kl24::render
