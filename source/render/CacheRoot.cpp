/*
 * Picks the folder for knob caches: an override guarded by a mutex, or else the platform's
 * per-user cache location. The override lives in a function-local static that is built on first
 * use. setCacheRootOverride replaces it and currentCacheRoot reads it, both under the same lock.
 */
#include "render/CacheRoot.h"

#include <mutex>

namespace kl24::knob
{
namespace
{
const char* const cacheFolder = "Tolvane Audio/Knob Cache";

struct Override
{
    std::mutex lock;
    juce::File root;
};

Override& rootOverride()
{
    // A function-local static is initialised once, even when the first calls race.
    static Override instance;
    return instance;
}
} // namespace

juce::File platformCacheRoot()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
#if JUCE_MAC
    return home.getChildFile ("Library/Caches").getChildFile (cacheFolder);
#elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData).getChildFile (cacheFolder);
#else
    // Relative values are invalid by the base-directory convention and are ignored.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg) : home.getChildFile (".cache");
    return base.getChildFile (cacheFolder);
#endif
}

void setCacheRootOverride (const juce::File& root)
{
    auto& o = rootOverride();
    const std::scoped_lock hold (o.lock);
    o.root = root;
}

juce::File currentCacheRoot()
{
    auto& o = rootOverride();
    {
        const std::scoped_lock hold (o.lock);
        // A default juce::File stands for no override, so setting an empty file brings back the
        // platform folder.
        if (o.root != juce::File())
            return o.root;
    }
    // The platform folder is computed on each call, outside the lock.
    return platformCacheRoot();
}
} // namespace kl24::knob
