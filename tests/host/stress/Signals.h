/*
 * Deterministic test signals and measurements shared by the checks. Noise gives reproducible white
 * noise from a seed, BadSamples accumulates counts of NaN, infinite and subnormal output over
 * successive blocks, and HighPass filters one sample at a time. gainOf converts dBFS to a linear
 * gain.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace kl24::stress
{
/** Seeded white noise, uniform between -peak and +peak; the same seed gives the same samples. */
class Noise
{
public:
    // The seed is scrambled and offset, so seed 0 still starts from state 1; the xorshift step
    // would stay at zero forever from a zero state.
    explicit Noise (std::uint64_t seed, double peakValue = 1.0) : state (seed * 0x9E3779B97F4A7C15ull + 1), peak (peakValue) {}

    double next() noexcept
    {
        // Three xorshift steps with shifts 13, 7 and 17 update the 64-bit state.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits times 2^-52 give a value in [0, 2); subtracting 1 maps it to [-1, 1),
        // which is then scaled by peak.
        return peak * (static_cast<double> (state >> 11) * 0x1.0p-52 - 1.0);
    }

    template <typename Sample>
    void fill (juce::AudioBuffer<Sample>& buffer, int firstChannel, int numChannels)
    {
        // Draws sample by sample across channels, so with two channels the draws alternate left
        // and right; the same seed with a different channel count gives different per-channel
        // signals.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int c = firstChannel; c < firstChannel + numChannels; ++c)
                buffer.setSample (c, i, static_cast<Sample> (next()));
    }

private:
    std::uint64_t state;
    double peak;
};

/** Linear gain of a level in dBFS. */
inline double gainOf (double dB) { return std::pow (10.0, dB / 20.0); }

/** Counts the output samples a host must never receive. */
struct BadSamples
{
    std::int64_t nonFinite = 0;
    std::int64_t subnormal = 0;
    std::int64_t firstBad = -1;
    // The number of samples per channel already scanned; scan adds it to each index, so firstBad
    // is a running sample position that does not record which channel it was in.
    std::int64_t position = 0;

    template <typename Sample>
    void scan (const juce::AudioBuffer<Sample>& buffer, int numChannels)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const Sample* data = buffer.getReadPointer (c);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const int kind = std::fpclassify (data[i]);
                // Zeros and normal numbers pass.
                const bool bad = kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL;
                if (! bad)
                    continue;
                (kind == FP_SUBNORMAL ? subnormal : nonFinite) += 1;
                if (firstBad < 0)
                    firstBad = position + i;
            }
        }
        // Advances by one block length, whatever the number of channels scanned.
        position += buffer.getNumSamples();
    }

    bool clean() const noexcept { return nonFinite == 0 && subnormal == 0; }

    std::string describe() const
    {
        return std::to_string (nonFinite) + " non-finite and " + std::to_string (subnormal)
               + " subnormal samples, the first at sample " + std::to_string (firstBad);
    }
};

/** Eighth-order Butterworth high-pass (four biquads), to measure energy above a corner. */
class HighPass
{
public:
    HighPass (double corner, double sampleRate)
    {
        // Pole pairs of an eighth-order Butterworth: Q = 1 / (2 cos(theta)).
        const double w0 = 2.0 * juce::MathConstants<double>::pi * corner / sampleRate;
        for (int k = 0; k < 4; ++k)
        {
            // Worked numbers: for k = 0 to 3 the four Q values come out near 0.51, 0.60, 0.90 and
            // 2.56.
            const double theta = juce::MathConstants<double>::pi * (2 * k + 1) / 16.0;
            const double q = 1.0 / (2.0 * std::cos (theta));
            const double alpha = std::sin (w0) / (2.0 * q);
            const double cs = std::cos (w0);
            const double a0 = 1.0 + alpha;
            auto& s = sections[static_cast<size_t> (k)];
            s.b0 = (1.0 + cs) / 2.0 / a0;
            s.b1 = -(1.0 + cs) / a0;
            s.b2 = s.b0;
            s.a1 = -2.0 * cs / a0;
            s.a2 = (1.0 - alpha) / a0;
        }
    }

    double next (double x) noexcept
    {
        for (auto& s : sections)
        {
            // Transposed direct form II; each section's output becomes the next section's input.
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Section
    {
        // With these defaults a section passes its input through unchanged until the constructor
        // sets the coefficients.
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    };
    std::array<Section, 4> sections;
};
} // namespace kl24::stress
