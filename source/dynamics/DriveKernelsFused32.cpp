// The same kernels for processors that also have AVX-512VL: built with its 32 vector registers
// instead of 16 (the vectors stay 256-bit), so that the filters keep both channels' sums and
// windows in registers. Nothing in it runs unless the processor has AVX2, FMA, AVX-512F and
// AVX-512VL.
#include "dynamics/FusedKernels.h"

namespace tolvane::dynamics::driveKernels
{
const Table fused32 = fusedTable;
} // namespace tolvane::dynamics::driveKernels
