#pragma once

#include <functional>

namespace kl24::knob::detail
{
/** Calls body (row) for every row in [0, rows), spread over the machine's cores. Each row must
    depend on nothing but its own index, so that the result equals that of a plain loop. */
void forEachRow (int rows, const std::function<void (int)>& body);
} // namespace kl24::knob::detail
