#pragma once

#include <cstdint>
#include <string>

namespace kl24::stress
{
/** Heap calls seen on threads inside a CountingScope; the hooks live in this program and the
    loaded plug-in's calls reach them because the program exports them. Calls made directly by
    this program's own code (JUCE's hosting side) are the host's, and are counted apart. */
struct AllocationCounts
{
    std::uint64_t mallocs = 0;
    std::uint64_t callocs = 0;
    std::uint64_t reallocs = 0;
    std::uint64_t frees = 0;
    std::uint64_t alignedAllocs = 0;
    std::uint64_t news = 0;
    std::uint64_t deletes = 0;
    std::uint64_t nullReleases = 0; ///< free or delete of a null pointer
    std::uint64_t hostCalls = 0;

    std::uint64_t total() const noexcept
    {
        return mallocs + callocs + reallocs + frees + alignedAllocs + news + deletes + nullReleases;
    }
    std::string describe() const;
};

/** Counts every heap call made by the calling thread while it lives; nests. */
class CountingScope
{
public:
    CountingScope() noexcept;
    ~CountingScope();
    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;

private:
    bool previous;
};

/** Clears the counters and the recorded call sites. */
void resetAllocationCounts() noexcept;

/** Counts since the last reset, summed over all threads that counted. */
AllocationCounts allocationCounts() noexcept;

/** The modules and symbols of the first counted call sites, one indented line each. */
std::string allocationSites();

/** True when the hooks of this program receive the calls of loaded libraries. */
bool allocationHooksActive();
} // namespace kl24::stress
