#include "render/ParallelRows.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace kl24::knob::detail
{
void forEachRow (int rows, const std::function<void (int)>& body)
{
    const int threads = std::clamp (static_cast<int> (std::thread::hardware_concurrency()), 1, std::min (8, std::max (rows, 1)));

    // Interleaved rows keep the share of each thread even where some rows are costlier.
    const auto work = [&] (int first) {
        for (int row = first; row < rows; row += threads)
            body (row);
    };

    std::vector<std::thread> helpers;
    helpers.reserve (static_cast<std::size_t> (threads - 1));
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back (work, t);
    work (0);
    for (auto& helper : helpers)
        helper.join();
}
} // namespace kl24::knob::detail
