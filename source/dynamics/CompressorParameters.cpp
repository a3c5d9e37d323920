/*
 * Keeps a compressor's settings usable and tells when two sets of settings differ. sanitised()
 * copies the struct and forces each of its sixteen numbers into its range, while isSameAs()
 * compares each field so that a change in any one, down to its bits, counts as a difference.
 */
#include "dynamics/CompressorParameters.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

namespace tolvane::dynamics
{
namespace
{
    // A non-finite value (NaN or infinity) is first replaced by the fallback, which is then
    // clamped as well. For example, a NaN ratio gives 4.0, and a ratio of 30 gives 20.
    double safe (double value, double fallback, double low, double high)
    {
        return std::clamp (std::isfinite (value) ? value : fallback, low, high);
    }
} // namespace

CompressorParameters CompressorParameters::sanitised() const
{
    // The switches are carried over by this copy untouched; only the numbers below are rewritten.
    CompressorParameters p = *this;
    p.threshold = safe (threshold, -18.0, -60.0, 0.0);
    p.ratio = safe (ratio, 4.0, 1.0, 20.0);
    p.attack = safe (attack, 10.0, 0.1, 100.0);
    p.release = safe (release, 100.0, 10.0, 2000.0);
    p.knee = safe (knee, 6.0, 0.0, 24.0);
    p.makeup = safe (makeup, 0.0, -12.0, 24.0);
    p.sidechainHPF = safe (sidechainHPF, 0.0, 0.0, 400.0);
    p.drive = safe (drive, 0.0, 0.0, 100.0);
    p.contour = safe (contour, 0.0, -100.0, 100.0);
    p.air = safe (air, 0.0, 0.0, 100.0);
    p.sidechainGain = safe (sidechainGain, 0.0, -24.0, 24.0);
    p.warmth = safe (warmth, 0.0, 0.0, 100.0);
    p.output = safe (output, 0.0, -24.0, 12.0);
    p.inputTrim = safe (inputTrim, 0.0, -24.0, 12.0);
    // Mix and link fall back to 100 (fully wet, fully linked), matching their declared defaults.
    p.mix = safe (mix, 100.0, 0.0, 100.0);
    p.link = safe (link, 100.0, 0.0, 100.0);
    return p;
}
bool CompressorParameters::isSameAs (const CompressorParameters& other) const noexcept
{
    // Bitwise equality rather than ==: a NaN equals itself when its bits match, and +0.0 differs
    // from -0.0.
    auto same = [] (double a, double b) { return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b); };
    // Every field once (16 numbers, 8 switches): a new field must be added here too.
    static_assert (sizeof (CompressorParameters) == 160);
    return same (threshold, other.threshold)
           && same (ratio, other.ratio)
           && same (attack, other.attack)
           && same (release, other.release)
           && same (knee, other.knee)
           && same (makeup, other.makeup)
           && same (sidechainHPF, other.sidechainHPF)
           && same (drive, other.drive)
           && same (contour, other.contour)
           && same (air, other.air)
           && same (sidechainGain, other.sidechainGain)
           && same (warmth, other.warmth)
           && same (output, other.output)
           && same (inputTrim, other.inputTrim)
           && same (mix, other.mix)
           && same (link, other.link)
           && bypass == other.bypass
           && sidechainExternal == other.sidechainExternal
           && adaptiveRecovery == other.adaptiveRecovery
           && safetyClip == other.safetyClip
           && smoothPeak == other.smoothPeak
           && driveComp == other.driveComp
           && sidechainListen == other.sidechainListen
           && sidechainSlope12 == other.sidechainSlope12;
}
} // namespace tolvane::dynamics
