// The colour stage's kernels for processors with AVX2 and FMA: this file is built with -mavx2 -mfma,
// and nothing in it runs unless the processor has both.
#include "dynamics/FusedKernels.h"

namespace tolvane::dynamics::driveKernels
{
const Table fused = fusedTable;
} // namespace tolvane::dynamics::driveKernels
