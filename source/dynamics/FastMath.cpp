#include "dynamics/FastMath.h"

#include <cmath>

namespace tolvane::dynamics::fastmath
{
namespace
{
    Tables build()
    {
        Tables t;
        for (std::size_t j = 0; j < t.inverse.size(); ++j)
        {
            const double centre = 1.0 + (static_cast<double> (j) + 0.5) / static_cast<double> (t.inverse.size());
            t.inverse[j] = 1.0 / centre;
            t.log10Centre[j] = -std::log10 (t.inverse[j]);
        }
        for (std::size_t j = 0; j < t.powerOfTwo.size(); ++j)
            t.powerOfTwo[j] = std::exp2 (static_cast<double> (j) / static_cast<double> (t.powerOfTwo.size()));
        return t;
    }

    // Built before main, so the audio thread never meets a first-use guard.
    const Tables tables = build();
} // namespace

const Tables& Tables::get() noexcept { return tables; }
} // namespace tolvane::dynamics::fastmath
