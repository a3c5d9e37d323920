/*
 * Builds test signals and runs the compressor over them for the dynamics tests. sine, noise and
 * constant make one channel each, and uncompressed and with build parameter sets. processed
 * prepares a fresh Compressor and hands it to runEngine, which copies the channels into buffers of
 * the chosen sample type, feeds them in block by block, and widens the result back to double.
 * peakOf and rmsOf then measure windows of that output.
 */
#pragma once

#include "dynamics/Compressor.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kl24test
{
using Channels = std::vector<std::vector<double>>;

// Phase advances by 2π·frequency/fs per sample: 1000 Hz at 48 kHz repeats every 48 samples.
inline std::vector<double> sine (int n, double frequency, double amplitude, double fs = 48000.0, double phase = 0.0)
{
    std::vector<double> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = amplitude * std::sin (2.0 * std::numbers::pi * frequency * i / fs + phase);
    return v;
}

inline std::vector<double> noise (int n, unsigned seed, double amplitude)
{
    // A fixed seed gives the same noise on every run, so results can be compared across runs.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-amplitude, amplitude);
    std::vector<double> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = u (rng);
    return v;
}

/** Settings with nothing above the threshold: only the colour and output stages act. */
inline tolvane::dynamics::CompressorParameters uncompressed()
{
    tolvane::dynamics::CompressorParameters p;
    p.threshold = 0.0;
    p.ratio = 1.0;
    return p;
}

/** A copy of p changed by change. */
inline tolvane::dynamics::CompressorParameters with (tolvane::dynamics::CompressorParameters p, auto change)
{
    // change must take its argument by reference, or the returned copy stays as passed.
    change (p);
    return p;
}

inline std::vector<double> constant (int n, double value) { return std::vector<double> (static_cast<size_t> (n), value); }

/** Runs the engine over whole signals in blocks of blockSize, setting the same parameters before each block. */
template <typename Sample = double>
Channels runEngine (tolvane::dynamics::Compressor& engine, const tolvane::dynamics::CompressorParameters& p, Channels main,
                    const Channels& sidechain = {}, int blockSize = 256, bool hostBypassed = false)
{
    // main must not be empty: the length comes from channel 0, and every main and sidechain
    // channel must be at least that long.
    const int n = static_cast<int> (main[0].size());
    const int nch = static_cast<int> (main.size());
    const int nsc = static_cast<int> (sidechain.size());
    // Copying into Sample buffers lets a float engine be tested from double signals.
    std::vector<std::vector<Sample>> buf (main.size()), sc (sidechain.size());
    for (size_t c = 0; c < main.size(); ++c)
        buf[c].assign (main[c].begin(), main[c].end());
    for (size_t c = 0; c < sidechain.size(); ++c)
        sc[c].assign (sidechain[c].begin(), sidechain[c].end());
    for (int start = 0; start < n; start += blockSize)
    {
        // The last block may be shorter: n = 1000 with blockSize 256 gives blocks of 256, 256, 256
        // and 232.
        const int len = std::min (blockSize, n - start);
        std::vector<Sample*> ptr;
        std::vector<const Sample*> scPtr;
        for (auto& b : buf)
            ptr.push_back (b.data() + start);
        for (auto& b : sc)
            scPtr.push_back (b.data() + start);
        engine.setParameters (p, hostBypassed);
        // Without sidechain channels the engine gets nullptr rather than an empty pointer array.
        engine.process (ptr.data(), nch, len, nsc > 0 ? scPtr.data() : nullptr, nsc);
    }
    Channels out (main.size());
    for (size_t c = 0; c < main.size(); ++c)
        out[c].assign (buf[c].begin(), buf[c].end());
    return out;
}

/** A prepared engine run over signals with one set of parameters. */
inline Channels processed (const tolvane::dynamics::CompressorParameters& p, const Channels& main, const Channels& sidechain = {},
                           int blockSize = 256, double fs = 48000.0)
{
    tolvane::dynamics::Compressor engine;
    engine.prepare (fs, static_cast<int> (main.size()), p);
    return runEngine (engine, p, main, sidechain, blockSize);
}

/** Largest absolute value over [from, to) of a signal. */
inline double peakOf (const std::vector<double>& v, size_t from, size_t to)
{
    double m = 0.0;
    // The range is clipped to the signal, and an empty range gives 0.
    for (size_t i = from; i < to && i < v.size(); ++i)
        m = std::max (m, std::abs (v[i]));
    return m;
}

inline double rmsOf (const std::vector<double>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += v[i] * v[i];
    // Needs from < to <= v.size(): unlike peakOf, the range is not clipped.
    return std::sqrt (s / static_cast<double> (to - from));
}
} // namespace kl24test
