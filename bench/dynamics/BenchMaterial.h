#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kl24::bench
{
/** The engine benches' program material at 48 kHz: a tone with noise at about -6 dBFS and a key
    of low tones, a second of each, to be looped. */
struct Material
{
    static constexpr double rate = 48000.0;
    std::vector<double> left, right, keyLeft, keyRight;

    Material()
    {
        std::mt19937 rng (3);
        std::uniform_real_distribution<double> u (-0.1, 0.1);
        for (int i = 0; i < 48000; ++i)
        {
            const double t = i / rate;
            left.push_back (0.4 * std::sin (2 * std::numbers::pi * 220 * t) + u (rng));
            right.push_back (0.4 * std::sin (2 * std::numbers::pi * 330 * t) + u (rng));
            keyLeft.push_back (0.7 * std::sin (2 * std::numbers::pi * 55 * t) + u (rng));
            keyRight.push_back (0.7 * std::sin (2 * std::numbers::pi * 80 * t) + u (rng));
        }
    }
};
} // namespace kl24::bench
