#pragma once

#include <juce_core/juce_core.h>

namespace kl24::knob
{
/** The per-user folder where this platform keeps caches, with the knob cache's sub-folder:
    "Library/Caches/Tolvane Audio/Knob Cache" under the home folder on macOS,
    "$XDG_CACHE_HOME/Tolvane Audio/Knob Cache" (or "~/.cache/...") on Linux. */
juce::File platformCacheRoot();

/** Makes every later knob cache use another root folder (tests and tools); an empty file
    restores the platform's folder. */
void setCacheRootOverride (const juce::File& root);

/** The folder in use: the override if one is set, else the platform's folder. */
juce::File currentCacheRoot();
} // namespace kl24::knob
