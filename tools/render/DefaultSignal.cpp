/*
 * Synthesises the loop one frame at a time. Each frame's time picks the kick, snare and hat
 * envelopes from its place in the beat and bar, while the bass advances a running phase. The mix
 * goes to two channels, with the hat weighted differently on each. position, bassPhase and the
 * seeded Random persist across generate calls, so successive blocks continue one signal and every
 * run gives the same noise.
 */
#include "DefaultSignal.h"

#include <cmath>

namespace kl24::render
{
DefaultSignal::DefaultSignal (double rate) : sampleRate (rate) {}

void DefaultSignal::generate (juce::AudioBuffer<float>& buffer, int firstChannel, int startSample, int numSamples)
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const double beat = 60.0 / 174.0;
    // Two-step pattern in sixteenths: kick on 1 and the "and" of 3, snare on 2 and 4.
    const double bassNotes[] = { 43.65, 43.65, 51.91, 38.89 };

    for (int n = 0; n < numSamples; ++n, ++position)
    {
        const double t = static_cast<double> (position) / sampleRate;
        const double inBar = std::fmod (t, 4.0 * beat);
        const double kickStarts[] = { 0.0, 2.5 * beat };
        double kick = 0.0;
        for (const double start : kickStarts)
        {
            const double k = inBar - start;
            if (k >= 0.0 && k < beat)
                kick += std::exp (-k * 14.0) * std::sin (twoPi * (48.0 * k + 3.0 * (1.0 - std::exp (-k * 35.0))));
        }

        // Adding one beat puts the snare on the second and fourth beats; it sounds for the first
        // 0.25 s of each.
        const double s = std::fmod (t + beat, 2.0 * beat);
        const double snare = s < 0.25 ? std::exp (-s * 22.0) * (0.6 * (random.nextDouble() * 2.0 - 1.0)
                                                               + 0.4 * std::sin (twoPi * 190.0 * s))
                                      : 0.0;

        const double h = std::fmod (t, beat / 2.0);
        const double hat = std::exp (-h * 90.0) * (random.nextDouble() * 2.0 - 1.0);

        const auto bar = static_cast<juce::int64> (t / (4.0 * beat));
        // Accumulating phase keeps the bass continuous when the note changes at a bar line, and
        // bar % 4 cycles through the four notes.
        bassPhase += bassNotes[bar % 4] / sampleRate;
        const double bass = std::sin (twoPi * bassPhase) + 0.2 * std::sin (2.0 * twoPi * bassPhase);

        const double mid = 0.55 * kick + 0.3 * snare + 0.22 * bass;
        buffer.setSample (firstChannel, startSample + n, static_cast<float> (mid + 0.08 * hat));
        buffer.setSample (firstChannel + 1, startSample + n, static_cast<float> (mid - 0.06 * hat));
    }
}

juce::AudioBuffer<float> makeDefaultSignal (double sampleRate, double seconds)
{
    // The buffer gets at least one frame, so a zero or negative length still yields a valid
    // buffer.
    const int length = juce::jmax (1, static_cast<int> (sampleRate * seconds));
    juce::AudioBuffer<float> signal (2, length);
    DefaultSignal (sampleRate).generate (signal, 0, 0, length);
    return signal;
}
} // namespace kl24::render
