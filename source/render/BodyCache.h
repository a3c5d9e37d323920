#pragma once

#include "render/Style.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace kl24::knob
{
/** Shaded knob bodies in memory under a byte budget, rendered on one low-priority background
    thread when missing, with fluted bodies also kept on disk so that later runs start at once.
    One per process, shared through juce::SharedResourcePointer. */
class BodyCache
{
public:
    /** One body image: style, size of the square image in pixels, and phase (fluted only, 0 to 89). */
    struct Key
    {
        Style style = Style::slim;
        int size = 0;
        int phase = 0;

        auto operator<=> (const Key&) const = default;
    };

    /** A style and size, all phases together. */
    using SizeKey = std::pair<Style, int>;

    /** Renders a body: style, size, phase angle; an invalid image when abandoned. */
    using RenderFunction = std::function<juce::Image (Style, int, float)>;

    /** The memory budget in bytes (96 MiB). */
    static constexpr std::int64_t byteCap = 100663296;

    /** Phases of a fluted body per flute period. */
    static constexpr int phaseCount = 90;

    /** One flute period in radians, as the phases count it. */
    static constexpr float flutePeriod = 0.62831855f;

    /** The share of the background thread's time spent on bodies no paint has asked for while the
        first editor opens. */
    static constexpr double openingShare = 0.08;

    /** The seconds from the first editor shown during which the opening share applies. */
    static constexpr double openingSeconds = 10.0;

    /** The share after the opening. */
    static constexpr double laterShare = 0.6;

    /** The share of the background thread's time spent on bodies no paint has asked for yet, by the
        seconds since the process's first editor was shown (or the cache was made, if none was). */
    static double defaultBackgroundShare (double secondsShown) noexcept;

    /** The shared cache: real bodies, stored under the current cache root. */
    BodyCache();

    /** A cache with its own root folder and body renderer. */
    BodyCache (juce::File root, RenderFunction render);

    /** Stops the background jobs (waiting up to 4 s for a running render) and frees everything. */
    ~BodyCache();

    /** The cache root folder of this platform, or the one set with setCacheRootOverride. */
    static juce::File cacheRoot();

    /** An image for the body at once, never waiting for a background render: the exact one if
        held, else a neighbouring phase or the nearest size held while the exact one is made. Only
        the very first request of a style renders on the calling thread. */
    juce::Image get (Style style, int size, int phase);

    /** Schedules background rendering of every phase of (style, size), nearest phases first. */
    void warm (Style style, int size, int phase);

    /** Sets the share (above 0, up to 1) of the background thread's time spent on bodies that no
        paint has asked for: after each, the thread rests so that a fresh cache fills without
        holding a core. Bodies a paint asked for (get() showing a stand-in) are made first and
        without rest. std::nullopt returns to defaultBackgroundShare's schedule. */
    void setBackgroundShare (std::optional<double> share);

    /** Reads a fluted body from disk or renders the body; a foreground render is written to disk
        by a background job. */
    juce::Image loadOrRender (Style style, int size, int phase, bool foreground);

    /** Adds an image and drops least recently used sizes that are not current while over budget. */
    void insert (const Key& key, const juce::Image& image);

    /** Held by every open editor. Once the first one has been made, bodies are made in the
        background only while at least one exists: with every editor closed nothing is drawn (files
        waiting to be written are still written), and the work left resumes with the next editor. */
    class Viewer
    {
    public:
        explicit Viewer (BodyCache& cache);
        ~Viewer();

    private:
        BodyCache& cache;
        JUCE_DECLARE_NON_COPYABLE (Viewer)
    };

    /** Whether the background thread has nothing left to do: no body to make, no file to write. */
    bool idle() const;

    /** Whether bodies wait for a viewer: there have been viewers, and none is left. */
    bool paused() const;

    /** Whether the background thread is running (making a body, writing a file or resting between bodies). */
    bool working() const;

    /** Whether any image of that style and size is held. */
    bool hasSize (SizeKey sizeKey) const;

    /** The bytes of all held images. */
    std::int64_t bytesHeld() const;

    /** The file of a fluted body in this renderer's folder (fixed, and older folders deleted, on first use);
        an empty file when the folder cannot be fixed now. */
    juce::File diskFile (int size, int phase);

    /** A body of the given size read from a body file, or an invalid image if the file is absent or unfit. */
    static juce::Image readBody (const juce::File& file, int size);

    /** Writes a body file; failures are silent. */
    static void writeBody (const juce::File& file, const juce::Image& image);

    /** Counts background insertions; the editor repaints its knobs when it changes. */
    std::atomic<std::uint32_t> generation { 0 };

private:
    void warmLocked (Style style, int size, int phase);
    void insertLocked (const Key& key, const juce::Image& image);
    bool hasSizeLocked (SizeKey sizeKey) const;
    void requestLocked (const Key& key);
    void startWorkerLocked();
    bool pausedLocked() const { return everViewed && viewers == 0; }
    void runWorker();
    bool restAfter (double renderMilliseconds);

    const juce::File root;
    const RenderFunction render;

    mutable std::mutex cacheLock;
    std::map<Key, juce::Image> images;
    std::map<SizeKey, std::uint64_t> recency;
    std::array<int, 3> lastSize {};
    std::uint64_t useCounter = 0;
    std::int64_t cachedBytes = 0;
    std::set<SizeKey> warming;

    // The background thread's work, in this order: files to write, bodies a paint is showing a
    // stand-in for (newest first), then the warm-up order.
    std::deque<std::pair<juce::File, juce::Image>> pendingWrites;
    std::deque<Key> requested;
    std::deque<Key> queued;
    bool workerRunning = false;
    int viewers = 0;
    bool everViewed = false;
    std::optional<double> backgroundShare;
    double shownSince = juce::Time::getMillisecondCounterHiRes();
    juce::WaitableEvent wake;

    std::mutex diskLock;
    juce::File diskFolder;

    // Last, so that it goes first: no job outlives the fields it uses.
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE (BodyCache)
};
} // namespace kl24::knob
