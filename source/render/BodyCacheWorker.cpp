// The body cache's background thread: one job at a time that works through the files to write,
// the bodies a paint is showing a stand-in for, and the warm-up order, resting between warm-up
// bodies so that a fresh cache fills in the background without holding a core.
#include "render/BodyCache.h"

#include <algorithm>

namespace kl24::knob
{
namespace
{
bool asked (const juce::ThreadPoolJob* job)
{
    return job != nullptr && job->shouldExit();
}
} // namespace

void BodyCache::warm (Style style, int size, int phase)
{
    const std::scoped_lock hold (cacheLock);
    warmLocked (style, size, phase);
}

double BodyCache::defaultBackgroundShare (double secondsShown) noexcept
{
    return secondsShown < openingSeconds ? openingShare : laterShare;
}

void BodyCache::setBackgroundShare (std::optional<double> share)
{
    const std::scoped_lock hold (cacheLock);
    backgroundShare = share.has_value() ? std::optional (std::clamp (*share, 0.001, 1.0)) : std::nullopt;
}

bool BodyCache::idle() const
{
    const std::scoped_lock hold (cacheLock);
    return ! workerRunning && pendingWrites.empty() && requested.empty() && queued.empty();
}

bool BodyCache::paused() const
{
    const std::scoped_lock hold (cacheLock);
    return pausedLocked();
}

bool BodyCache::working() const
{
    const std::scoped_lock hold (cacheLock);
    return workerRunning;
}

BodyCache::Viewer::Viewer (BodyCache& c) : cache (c)
{
    const std::scoped_lock hold (cache.cacheLock);
    ++cache.viewers;
    if (! cache.everViewed)
        cache.shownSince = juce::Time::getMillisecondCounterHiRes();
    cache.everViewed = true;
    if (! cache.requested.empty() || ! cache.queued.empty())
        cache.startWorkerLocked();
}

BodyCache::Viewer::~Viewer()
{
    {
        const std::scoped_lock hold (cache.cacheLock);
        --cache.viewers;
    }
    cache.wake.signal(); // ends a rest, after which the worker finds itself paused
}

void BodyCache::warmLocked (Style style, int size, int phase)
{
    if (! warming.insert ({ style, size }).second)
        return;

    if (style != Style::fluted)
    {
        queued.push_back ({ style, size, 0 });
    }
    else
    {
        // Nearest phases first: phase, phase + 1, phase - 1, phase + 2, ... up to phase + 45.
        std::set<int> scheduled;
        for (int i = 0; i <= phaseCount / 2; ++i)
            for (const int p : { (phase + i) % phaseCount, (phase - i + phaseCount) % phaseCount })
                if (scheduled.insert (p).second)
                    queued.push_back ({ style, size, p });
    }
    startWorkerLocked();
}

void BodyCache::requestLocked (const Key& key)
{
    if (std::find (requested.begin(), requested.end(), key) != requested.end())
        return;
    requested.push_front (key);
    wake.signal();
    startWorkerLocked();
}

void BodyCache::startWorkerLocked()
{
    if (workerRunning)
        return;
    workerRunning = true;
    pool.addJob ([this] { runWorker(); });
}

void BodyCache::runWorker()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();

    for (;;)
    {
        std::pair<juce::File, juce::Image> write;
        Key key;
        bool found = false;
        bool warmUp = false;
        {
            const std::scoped_lock hold (cacheLock);
            if (asked (job))
            {
                workerRunning = false;
                return;
            }

            const auto current = [this] (const Key& k) { return lastSize[static_cast<std::size_t> (k.style)] == k.size; };
            if (! pendingWrites.empty())
            {
                write = std::move (pendingWrites.front());
                pendingWrites.pop_front();
            }
            // With every editor closed only files are written; the bodies wait for the next editor.
            const bool paused = pausedLocked();
            while (write.first == juce::File() && ! paused && ! found && ! requested.empty())
            {
                key = requested.front();
                requested.pop_front();
                found = current (key) && images.count (key) == 0;
            }
            while (write.first == juce::File() && ! paused && ! found && ! queued.empty())
            {
                key = queued.front();
                queued.pop_front();
                if (! current (key))
                    warming.erase ({ key.style, key.size }); // a stale size is not rendered
                else
                    found = warmUp = images.count (key) == 0;
            }
            if (write.first == juce::File() && ! found)
            {
                workerRunning = false;
                return;
            }
        }

        if (write.first != juce::File())
        {
            writeBody (write.first, write.second);
            continue;
        }

        const double started = juce::Time::getMillisecondCounterHiRes();
        const auto image = loadOrRender (key.style, key.size, key.phase, false);
        if (image.isValid())
        {
            {
                const std::scoped_lock hold (cacheLock);
                insertLocked (key, image);
            }
            ++generation;
        }
        if (warmUp && ! restAfter (juce::Time::getMillisecondCounterHiRes() - started))
        {
            const std::scoped_lock hold (cacheLock);
            workerRunning = false;
            return;
        }
    }
}

// Rests in proportion to the work just done; a paint's request ends the rest early. False when
// the pool asks the job to stop.
bool BodyCache::restAfter (double renderMilliseconds)
{
    double share = 1.0;
    {
        const std::scoped_lock hold (cacheLock);
        share = backgroundShare.value_or (defaultBackgroundShare ((juce::Time::getMillisecondCounterHiRes() - shownSince) / 1000.0));
        if (! requested.empty() || ! pendingWrites.empty() || pausedLocked())
            return true;
    }

    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    const double until = juce::Time::getMillisecondCounterHiRes() + renderMilliseconds * (1.0 - share) / share;
    for (;;)
    {
        if (asked (job))
            return false;
        const double left = until - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            return true;
        if (wake.wait (std::min (left, 20.0)))
            return true;
    }
}
} // namespace kl24::knob
