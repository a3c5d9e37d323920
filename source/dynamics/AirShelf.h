#pragma once

namespace tolvane::dynamics
{
/** The fixed +9 dB high shelf that the air control blends in (transposed direct form II). */
struct AirShelf
{
    // The identity until prepared.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** Computes the coefficients for sampleRate (corner min(0.38 fs, 10 kHz), slope 0.65). */
    static AirShelf forSampleRate (double sampleRate) noexcept;

    struct State
    {
        double z1 = 0.0, z2 = 0.0;
    };

    /** Filters one sample. */
    double process (double y, State& s) const noexcept
    {
        const double yf = b0 * y + s.z1;
        s.z1 = flushed (b1 * y - a1 * yf + s.z2);
        s.z2 = flushed (b2 * y - a2 * yf);
        return yf;
    }

private:
    static double flushed (double x) noexcept { return x < 1e-30 && x > -1e-30 ? 0.0 : x; }
};
} // namespace tolvane::dynamics
