/*
 * Caches rendered knob body images in memory, keyed by style, size and phase, and also keeps
 * fluted bodies as files under the cache root. get answers at once with the exact image, a nearby
 * phase or the nearest cached size, and renders on the caller's thread only when the style has
 * nothing cached. cacheLock guards the maps and counters, and byteCap bounds memory by evicting
 * whole sizes, least recently used first.
 */
#include "render/BodyCache.h"

#include "render/BodyShader.h"
#include "render/CacheRoot.h"

#include <cstdlib>
#include <limits>

namespace kl24::knob
{
namespace
{
std::size_t styleIndex (Style style)
{
    return static_cast<std::size_t> (style);
}

std::int64_t bytesOf (const juce::Image& image)
{
    // Four bytes per pixel: a 200 by 200 body counts as 160000 bytes.
    return static_cast<std::int64_t> (image.getWidth()) * image.getHeight() * 4;
}
} // namespace

BodyCache::BodyCache() : BodyCache (cacheRoot(), detail::renderBody) {}

BodyCache::BodyCache (juce::File rootFolder, RenderFunction renderFunction)
    : root (std::move (rootFolder)),
      render (std::move (renderFunction)),
      pool (juce::ThreadPoolOptions {}
                .withThreadName ("Tolvane knob bodies")
                .withNumberOfThreads (1)
                .withDesiredThreadPriority (juce::Thread::Priority::low))
{
}

BodyCache::~BodyCache()
{
    // Interrupts running jobs and waits up to 4000 ms for them before the members they use are
    // destroyed.
    pool.removeAllJobs (true, 4000);
}

juce::File BodyCache::cacheRoot()
{
    return currentCacheRoot();
}

juce::Image BodyCache::get (Style style, int size, int phase)
{
    size = std::max (size, 1);
    // Fluted phases wrap into 0 to phaseCount - 1, so -1 becomes phaseCount - 1; other styles keep
    // one image per size under phase 0.
    phase = style == Style::fluted ? ((phase % phaseCount) + phaseCount) % phaseCount : 0;
    const Key key { style, size, phase };

    {
        const std::scoped_lock hold (cacheLock);
        // Recorded on every call: eviction spares each style's last requested size and goes by
        // these stamps.
        lastSize[styleIndex (style)] = size;
        recency[{ style, size }] = ++useCounter;

        if (const auto found = images.find (key); found != images.end())
            return found->second;

        if (style == Style::fluted)
        {
            // Nearest phase first, checking the one below before the one above at each distance.
            for (int i = 1; i <= phaseCount / 2; ++i)
            {
                for (const int neighbour : { (phase - i + phaseCount) % phaseCount, (phase + i) % phaseCount })
                {
                    if (const auto found = images.find ({ style, size, neighbour }); found != images.end())
                    {
                        warmLocked (style, size, phase);
                        requestLocked (key);
                        return found->second;
                    }
                }
            }
        }

        // Any cached size of the style stands in; among equal distances the first in key order,
        // the smaller size, is kept.
        const juce::Image* nearest = nullptr;
        int nearestDistance = 0;
        for (const auto& [held, image] : images)
        {
            if (held.style != style)
                continue;
            const int distance = std::abs (held.size - size);
            if (nearest == nullptr || distance < nearestDistance)
            {
                nearest = &image;
                nearestDistance = distance;
            }
        }
        if (nearest != nullptr)
        {
            // Copied before the calls below, so the result does not rely on the map entry staying
            // in place.
            const auto image = *nearest;
            warmLocked (style, size, phase);
            requestLocked (key);
            return image;
        }
    }

    // Nothing of this style is cached, so the body is rendered outside the lock; insertLocked
    // ignores the key if another thread stored it in the meantime.
    auto image = loadOrRender (style, size, phase, true);

    const std::scoped_lock hold (cacheLock);
    insertLocked (key, image);
    warmLocked (style, size, phase);
    return image;
}

juce::Image BodyCache::loadOrRender (Style style, int size, int phase, bool foreground)
{
    const float angle = static_cast<float> (phase) * flutePeriod / static_cast<float> (phaseCount);
    if (style != Style::fluted)
        return render (style, size, angle);

    const auto file = diskFile (size, phase);
    if (auto stored = readBody (file, size); stored.isValid())
        return stored;

    auto image = render (style, size, angle);
    if (image.isValid() && file != juce::File())
    {
        // A foreground render queues its file write for the worker instead of writing on the
        // caller's thread.
        if (foreground)
        {
            const std::scoped_lock hold (cacheLock);
            pendingWrites.emplace_back (file, image);
            startWorkerLocked();
        }
        else
            writeBody (file, image);
    }
    return image;
}

void BodyCache::insert (const Key& key, const juce::Image& image)
{
    const std::scoped_lock hold (cacheLock);
    insertLocked (key, image);
}

void BodyCache::insertLocked (const Key& key, const juce::Image& image)
{
    if (! image.isValid() || images.count (key) > 0)
        return;

    images.emplace (key, image);
    cachedBytes += bytesOf (image);

    // Evicts whole sizes, least recently used first, skipping each style's last requested size and
    // sizes with no images; when none qualifies, the cache stays above the cap.
    while (cachedBytes > byteCap)
    {
        const SizeKey* victim = nullptr;
        std::uint64_t oldest = 0;
        for (const auto& [sizeKey, stamp] : recency)
        {
            if (sizeKey.second == lastSize[styleIndex (sizeKey.first)] || ! hasSizeLocked (sizeKey))
                continue;
            if (victim == nullptr || stamp < oldest)
            {
                victim = &sizeKey;
                oldest = stamp;
            }
        }
        if (victim == nullptr)
            return;

        const SizeKey dropped = *victim;
        // Keys order by style, size, then phase, so all phases of the dropped size follow this
        // lower bound in one run.
        for (auto it = images.lower_bound ({ dropped.first, dropped.second, std::numeric_limits<int>::min() });
             it != images.end() && it->first.style == dropped.first && it->first.size == dropped.second;)
        {
            cachedBytes -= bytesOf (it->second);
            it = images.erase (it);
        }
        recency.erase (dropped);
        warming.erase (dropped);
    }
}

bool BodyCache::hasSize (SizeKey sizeKey) const
{
    const std::scoped_lock hold (cacheLock);
    return hasSizeLocked (sizeKey);
}

bool BodyCache::hasSizeLocked (SizeKey sizeKey) const
{
    const auto it = images.lower_bound ({ sizeKey.first, sizeKey.second, std::numeric_limits<int>::min() });
    return it != images.end() && it->first.style == sizeKey.first && it->first.size == sizeKey.second;
}

std::int64_t BodyCache::bytesHeld() const
{
    const std::scoped_lock hold (cacheLock);
    return cachedBytes;
}
} // namespace kl24::knob
