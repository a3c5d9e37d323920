#pragma once

namespace kl24::stress
{
/** Measures and prints the timing figures for both formats; asserts nothing. */
int runBench();
} // namespace kl24::stress
