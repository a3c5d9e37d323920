#include "DefaultSignal.h"

#include <cmath>

namespace kl24::render
{
juce::AudioBuffer<float> makeDefaultSignal (double sampleRate, double seconds)
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const int length = juce::jmax (1, static_cast<int> (sampleRate * seconds));
    juce::AudioBuffer<float> signal (2, length);
    juce::Random random (174);

    const double beat = 60.0 / 174.0;
    // Two-step pattern in sixteenths: kick on 1 and the "and" of 3, snare on 2 and 4.
    const double bassNotes[] = { 43.65, 43.65, 51.91, 38.89 };
    double bassPhase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBar = std::fmod (t, 4.0 * beat);
        const double kickStarts[] = { 0.0, 2.5 * beat };
        double kick = 0.0;
        for (const double start : kickStarts)
        {
            const double k = inBar - start;
            if (k >= 0.0 && k < beat)
                kick += std::exp (-k * 14.0) * std::sin (twoPi * (48.0 * k + 3.0 * (1.0 - std::exp (-k * 35.0))));
        }

        const double s = std::fmod (t + beat, 2.0 * beat);
        const double snare = s < 0.25 ? std::exp (-s * 22.0) * (0.6 * (random.nextDouble() * 2.0 - 1.0)
                                                               + 0.4 * std::sin (twoPi * 190.0 * s))
                                      : 0.0;

        const double h = std::fmod (t, beat / 2.0);
        const double hat = std::exp (-h * 90.0) * (random.nextDouble() * 2.0 - 1.0);

        const int bar = static_cast<int> (t / (4.0 * beat));
        bassPhase += bassNotes[bar % 4] / sampleRate;
        const double bass = std::sin (twoPi * bassPhase) + 0.2 * std::sin (2.0 * twoPi * bassPhase);

        const double mid = 0.55 * kick + 0.3 * snare + 0.22 * bass;
        signal.setSample (0, i, static_cast<float> (mid + 0.08 * hat));
        signal.setSample (1, i, static_cast<float> (mid - 0.06 * hat));
    }
    return signal;
}
} // namespace kl24::render
