#pragma once

// How often the threads of this process go to sleep, for tests that show a process stays asleep
// while it has nothing to do. Linux only; no JUCE, so that the bare LV2 host tests can use it too.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace kl24::test
{
/** How many times each thread of this process has gone to sleep of its own accord so far, by
    thread id. Being preempted by another busy process is not waking up, so those switches are
    left out. */
inline std::map<std::string, long> voluntarySwitches()
{
    std::map<std::string, long> counts;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream status (task.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                counts[task.path().filename().string()] = std::atol (line.substr (line.find (':') + 1).c_str());
    }
    return counts;
}
} // namespace kl24::test
