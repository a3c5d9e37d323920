#include "Bench.h"

namespace kl24::stress
{
int runBench() { return 0; }
} // namespace kl24::stress
