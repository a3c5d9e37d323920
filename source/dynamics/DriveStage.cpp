#include "dynamics/DriveStage.h"

// The 256-bit kernels below pass 256-bit vectors only between functions built for them.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dynamics/Exactly.h"
#include "dynamics/FastTanh.h"
#include "dynamics/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tolvane::dynamics
{
namespace
{
    using lanes::Pair;
    using lanes::broadcast;

    constexpr double tanhOffset = 0.3;
    constexpr double tanhOfOffset = 0.2913126124515909;        // tanh(0.3)
    constexpr double slopeAtOffset = 0.9151369618266292;       // 1 - tanh(0.3)^2
    constexpr double flushLevel = 1e-30;
    constexpr int silenceThreshold = 128;


    // Reads and writes one channel's lane of the side-by-side histories.
    struct OneLane
    {
        int channel;
        double load (const double* history, int index) const noexcept { return history[2 * index + channel]; }
        void store (double* history, int index, double v) const noexcept { history[2 * index + channel] = v; }
    };

    // Reads and writes both lanes at once.
    struct BothLanes
    {
        static Pair load (const double* history, int index) noexcept
        {
            Pair v;
            std::memcpy (&v, history + 2 * index, sizeof (v));
            return v;
        }
        static void store (double* history, int index, Pair v) noexcept
        {
            std::memcpy (history + 2 * index, &v, sizeof (v));
        }
    };

    double lane (double v, int) noexcept { return v; }
    double lane (Pair v, int i) noexcept { return v[i]; }

    double symmetricCurve (double s, double gain, double amount)
    {
        return s + (std::tanh (gain * s) / gain - s) * amount;
    }

#if defined(__x86_64__) && defined(__GNUC__)
    #define KL24_WIDE_KERNELS 1
    // 256-bit kernels for processors that have them. They perform exactly the scalar kernels'
    // operations lane by lane and in the same order (no fused multiply-add), so their results are
    // bit for bit the same; only two pairs travel in one register.
    namespace wide
    {
        using lanes::Quad;

        [[gnu::target ("avx2")]] Quad loadQuad (const double* p) noexcept
        {
            Quad v;
            std::memcpy (&v, p, sizeof (v));
            return v;
        }
        [[gnu::target ("avx2")]] Pair low (Quad v) noexcept { return Pair { v[0], v[1] }; }
        [[gnu::target ("avx2")]] Pair high (Quad v) noexcept { return Pair { v[2], v[3] }; }

        // The four phases of the interpolation; history points at the oldest of the 33 inputs.
        [[gnu::target ("avx2")]] void interpolate (const double* history, const double* phaseTapPairs, int stride, Pair* u) noexcept
        {
            for (int p = 0; p < 4; ++p)
            {
                const double* t = phaseTapPairs + p * stride;
                Quad evenOdd = broadcast<Quad> (0.0);
#pragma GCC unroll 16
                for (int i = 0; i < 32; i += 2)
                    evenOdd += loadQuad (t + 2 * i) * loadQuad (history + 2 * i);
                const Pair even = low (evenOdd) + BothLanes::load (t, 32) * BothLanes::load (history, 32);
                u[p] = even + high (evenOdd);
            }
        }

        [[gnu::target ("avx2")]] void curves (const Pair* u, double preGain, Pair* symmetric, Pair* asymmetric) noexcept
        {
            const Quad gain = broadcast<Quad> (preGain);
            for (int p = 0; p < 4; p += 2)
            {
                const Quad x = Quad { u[p][0], u[p][1], u[p + 1][0], u[p + 1][1] };
                const Quad v = gain * x;
                Quad n1, d1, n2, d2;
                tanhParts (v, n1, d1);
                tanhParts (v + broadcast<Quad> (tanhOffset), n2, d2);
                const Quad sym = n1 / (d1 * gain) - x;
                const Quad asym = (n2 - broadcast<Quad> (tanhOfOffset) * d2) / (d2 * broadcast<Quad> (slopeAtOffset) * gain) - x;
                symmetric[p] = low (sym);
                symmetric[p + 1] = high (sym);
                asymmetric[p] = low (asym);
                asymmetric[p + 1] = high (asym);
            }
        }

        // window points at the oldest of the 129 values; reversedTapPairs holds tap 128 - j at pair j.
        [[gnu::target ("avx2")]] Pair decimate (const double* window, const double* reversedTapPairs) noexcept
        {
            Quad first = broadcast<Quad> (0.0), second = broadcast<Quad> (0.0);
#pragma GCC unroll 32
            for (int i = 0; i + 3 < 129; i += 4)
            {
                first += loadQuad (reversedTapPairs + 2 * i) * loadQuad (window + 2 * i);
                second += loadQuad (reversedTapPairs + 2 * i + 4) * loadQuad (window + 2 * i + 4);
            }
            const Pair a0 = low (first) + BothLanes::load (reversedTapPairs, 128) * BothLanes::load (window, 128);
            return (a0 + high (first)) + (low (second) + high (second));
        }

        const bool available = __builtin_cpu_supports ("avx2");
    } // namespace wide
#endif
} // namespace

void DriveStage::prepare (double sampleRate, int)
{
    constexpr double pi = std::numbers::pi;
    double sum = 0.0;
    for (int i = 0; i < numTaps; ++i)
    {
        const int n = i - 64;
        const double sinc = n == 0 ? 0.225 : std::sin (0.225 * pi * n) / (pi * n);
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * i / 128.0) + 0.08 * std::cos (4.0 * pi * i / 128.0);
        taps[static_cast<std::size_t> (i)] = sinc * window;
        sum += sinc * window;
    }
    for (auto& t : taps)
        t /= sum;

    for (int p = 0; p < oversampling; ++p)
        for (int i = 0; i < inputLength; ++i)
        {
            const int tap = p + oversampling * (inputLength - 1 - i);
            phaseTaps[static_cast<std::size_t> (p)][static_cast<std::size_t> (i)] =
                tap < numTaps ? 4.0 * taps[static_cast<std::size_t> (tap)] : 0.0;
        }

    for (std::size_t i = 0; i < taps.size(); ++i)
    {
        tapPairs[2 * i] = tapPairs[2 * i + 1] = taps[i];
        reversedTapPairs[2 * i] = reversedTapPairs[2 * i + 1] = taps[taps.size() - 1 - i];
    }
    for (std::size_t p = 0; p < phaseTaps.size(); ++p)
        for (std::size_t i = 0; i < phaseTaps[p].size(); ++i)
            phaseTapPairs[p][2 * i] = phaseTapPairs[p][2 * i + 1] = phaseTaps[p][i];

    dcCoefficient = std::exp (-1.0 / (4.0 * sampleRate * 0.03183098861837907));

    constexpr double sinePeak = 0.35481338923357547; // -9 dBFS
    compensation[0] = 1.0;
    for (int i = 1; i <= 100; ++i)
    {
        const double a = i / 100.0;
        const double gain = std::pow (10.0, 12.0 * a * std::sqrt (a) / 20.0);
        double inPower = 0.0, outPower = 0.0;
        for (int j = 0; j < 256; ++j)
        {
            const double s = sinePeak * std::sin (2.0 * pi * (j + 0.5) / 256.0);
            const double y = symmetricCurve (s, gain, a);
            inPower += s * s;
            outPower += y * y;
        }
        compensation[static_cast<std::size_t> (i)] = std::sqrt (inPower / outPower);
    }

    reset();
}

void DriveStage::reset() noexcept
{
    inputHistory.fill (0.0);
    oversampledHistory.fill (0.0);
    for (auto& c : channels)
        c = Channel {};
}

double DriveStage::interpolateCompensation (double drive) const noexcept
{
    const double q = std::clamp (drive, 0.0, 1.0) * 100.0;
    const int n = static_cast<int> (q);
    if (n > 99)
        return compensation[100];
    const auto i = static_cast<std::size_t> (n);
    return compensation[i] + (compensation[i + 1] - compensation[i]) * (q - n);
}

template <typename V, typename Access>
void DriveStage::run (Access access, double drive, double preGain, double warmth, V& deviationOut) noexcept
{
    constexpr int laneCount = std::is_same_v<V, double> ? 1 : 2;
    auto laneChannel = [&] (int l) {
        if constexpr (laneCount == 1)
            return access.channel;
        else
            return l;
    };

    // Tap i of a table, in every lane.
    auto tap = [] (const auto& single, const auto& paired, int i) {
        if constexpr (laneCount == 1)
            return single[static_cast<std::size_t> (i)];
        else
            return BothLanes::load (paired.data(), i);
    };

    auto& first = channels[static_cast<std::size_t> (laneChannel (0))];
    const int inPos = first.inputPosition;
    int osPos = first.oversampledPosition;

    V dc;
    if constexpr (laneCount == 1)
        dc = first.dcState;
    else
        dc = Pair { channels[0].dcState, channels[1].dcState };

    // Decimation of the oversampled window ending at osPos (oldest value first).
    auto decimate = [&] {
        const double* window = oversampledHistory.data();
#ifdef KL24_WIDE_KERNELS
        if constexpr (laneCount == 2)
            if (wide::available)
                return wide::decimate (window + 2 * (osPos + 1), reversedTapPairs.data());
#endif
        V acc[4] = { broadcast<V> (0.0), broadcast<V> (0.0), broadcast<V> (0.0), broadcast<V> (0.0) };
        int i = 0;
        for (; i + 3 < numTaps; i += 4)
            for (int a = 0; a < 4; ++a)
                acc[a] += tap (taps, tapPairs, numTaps - 1 - i - a) * access.load (window, osPos + 1 + i + a);
        for (; i < numTaps; ++i)
            acc[0] += tap (taps, tapPairs, numTaps - 1 - i) * access.load (window, osPos + 1 + i);
        return (acc[0] + acc[1]) + (acc[2] + acc[3]);
    };

    auto writeOversampled = [&] (V value) {
        access.store (oversampledHistory.data(), osPos, value);
        access.store (oversampledHistory.data(), osPos + numTaps, value);
    };

    V deviation = broadcast<V> (0.0);

    if (drive > 0.0)
    {
        // Interpolation: the four phases of the 33 newest inputs.
        V u[oversampling];
        V symmetric[oversampling], asymmetric[oversampling];
        const V gain = broadcast<V> (preGain);
        bool done = false;
#ifdef KL24_WIDE_KERNELS
        if constexpr (laneCount == 2)
            if (wide::available)
            {
                wide::interpolate (inputHistory.data() + 2 * (inPos + 1), phaseTapPairs[0].data(),
                                   static_cast<int> (phaseTapPairs[0].size()), u);
                wide::curves (u, preGain, symmetric, asymmetric);
                done = true;
            }
#endif
        for (int p = 0; p < oversampling && ! done; ++p)
        {
            const auto& t = phaseTaps[static_cast<std::size_t> (p)];
            const auto& tp = phaseTapPairs[static_cast<std::size_t> (p)];
            V even = broadcast<V> (0.0), odd = broadcast<V> (0.0);
            int i = 0;
            for (; i + 1 < inputLength; i += 2)
            {
                even += tap (t, tp, i) * access.load (inputHistory.data(), inPos + 1 + i);
                odd += tap (t, tp, i + 1) * access.load (inputHistory.data(), inPos + 2 + i);
            }
            even += tap (t, tp, i) * access.load (inputHistory.data(), inPos + 1 + i);
            u[p] = even + odd;
        }

        for (int p = 0; p < oversampling && ! done; ++p)
        {
            const V v = gain * u[p];
            V n1, d1, n2, d2;
            tanhParts (v, n1, d1);
            tanhParts (v + broadcast<V> (tanhOffset), n2, d2);
            symmetric[p] = n1 / (d1 * gain) - u[p];
            asymmetric[p] = (n2 - broadcast<V> (tanhOfOffset) * d2) / (d2 * broadcast<V> (slopeAtOffset) * gain) - u[p];
        }

        const V coefficient = broadcast<V> (dcCoefficient);
        for (int p = 0; p < oversampling; ++p)
        {
            dc = asymmetric[p] + (dc - asymmetric[p]) * coefficient;
            V value = isExactly (warmth, 0.0) ? symmetric[p]
                                    : symmetric[p] + ((asymmetric[p] - dc) - symmetric[p]) * broadcast<V> (warmth);
            value *= broadcast<V> (drive);
            dc = lanes::select (lanes::absolute (dc) < broadcast<V> (flushLevel), broadcast<V> (0.0), dc);
            writeOversampled (value);

            bool needed = false;
            for (int l = 0; l < laneCount; ++l)
            {
                auto& c = channels[static_cast<std::size_t> (laneChannel (l))];
                const bool nonZero = ! isExactly (lane (value, l), 0.0);
                needed = needed || nonZero || c.silenceCount < silenceThreshold;
                c.silenceCount = nonZero ? 0 : std::min (c.silenceCount, silenceThreshold) + 1;
            }
            if (p == 0 && needed)
                deviation = decimate();
            osPos = osPos + 1 == numTaps ? 0 : osPos + 1;
        }
    }
    else
    {
        bool needed = false;
        for (int l = 0; l < laneCount; ++l)
            needed = needed || channels[static_cast<std::size_t> (laneChannel (l))].silenceCount < silenceThreshold;

        for (int p = 0; p < oversampling; ++p)
        {
            dc *= broadcast<V> (dcCoefficient);
            dc = lanes::select (lanes::absolute (dc) < broadcast<V> (flushLevel), broadcast<V> (0.0), dc);
            writeOversampled (broadcast<V> (0.0));
            if (p == 0 && needed)
                deviation = decimate();
            osPos = osPos + 1 == numTaps ? 0 : osPos + 1;
        }
        for (int l = 0; l < laneCount; ++l)
        {
            auto& c = channels[static_cast<std::size_t> (laneChannel (l))];
            c.silenceCount = std::min (c.silenceCount, silenceThreshold - 3) + 4;
        }
    }

    for (int l = 0; l < laneCount; ++l)
    {
        auto& c = channels[static_cast<std::size_t> (laneChannel (l))];
        c.dcState = lane (dc, l);
        c.oversampledPosition = osPos;
        c.inputPosition = inPos + 1 == inputLength ? 0 : inPos + 1;
    }
    deviationOut = deviation;
}

double DriveStage::process (double x, int channel, double drive, double preGain, double warmth) noexcept
{
    const OneLane access { channel };
    auto& c = channels[static_cast<std::size_t> (channel)];
    access.store (inputHistory.data(), c.inputPosition, x);
    access.store (inputHistory.data(), c.inputPosition + inputLength, x);

    double deviation = 0.0;
    run<double> (access, drive, preGain, warmth, deviation);

    c.lastClean = c.dry.push (x);
    c.lastDeviation = deviation;
    return c.lastClean + deviation;
}

void DriveStage::processPair (const double (&x)[2], double (&out)[2], double drive, double preGain,
                              double warmth) noexcept
{
    alignChannels();
    const int pos = channels[0].inputPosition;
    const Pair in { x[0], x[1] };
    BothLanes::store (inputHistory.data(), pos, in);
    BothLanes::store (inputHistory.data(), pos + inputLength, in);

    Pair deviation;
    run<Pair> (BothLanes {}, drive, preGain, warmth, deviation);

    for (int l = 0; l < 2; ++l)
    {
        auto& c = channels[static_cast<std::size_t> (l)];
        c.lastClean = c.dry.push (x[l]);
        c.lastDeviation = deviation[l];
        out[l] = c.lastClean + deviation[l];
    }
}

#ifdef KL24_WIDE_KERNELS
// The driven path of run for both channels, sample by sample, in one function built for 256-bit
// registers so that the kernels are inlined; each value comes from the same operations as in run.
struct DriveKernels
{
    [[gnu::target ("avx2")]] static void drivenRun (DriveStage& s, const double* const (&x)[2], double* const (&clean)[2],
                                                    double* const (&deviation)[2], int count, double drive, double preGain,
                                                    double warmth) noexcept
    {
        using Stage = DriveStage;
        int inPos = s.channels[0].inputPosition, osPos = s.channels[0].oversampledPosition;
        int silence[2] = { s.channels[0].silenceCount, s.channels[1].silenceCount };
        Pair dc { s.channels[0].dcState, s.channels[1].dcState };
        const Pair coefficient = broadcast<Pair> (s.dcCoefficient);
        double* const inputs = s.inputHistory.data();
        double* const oversampled = s.oversampledHistory.data();
        for (int i = 0; i < count; ++i)
        {
            const Pair in { x[0][i], x[1][i] };
            BothLanes::store (inputs, inPos, in);
            BothLanes::store (inputs, inPos + Stage::inputLength, in);
            Pair u[Stage::oversampling], symmetric[Stage::oversampling], asymmetric[Stage::oversampling];
            wide::interpolate (inputs + 2 * (inPos + 1), s.phaseTapPairs[0].data(), static_cast<int> (s.phaseTapPairs[0].size()), u);
            wide::curves (u, preGain, symmetric, asymmetric);

            Pair filtered = broadcast<Pair> (0.0);
            for (int p = 0; p < Stage::oversampling; ++p)
            {
                dc = asymmetric[p] + (dc - asymmetric[p]) * coefficient;
                Pair value = isExactly (warmth, 0.0) ? symmetric[p]
                                                     : symmetric[p] + ((asymmetric[p] - dc) - symmetric[p]) * broadcast<Pair> (warmth);
                value *= broadcast<Pair> (drive);
                dc = sampleSteps::flushedPair (dc, flushLevel);
                BothLanes::store (oversampled, osPos, value);
                BothLanes::store (oversampled, osPos + Stage::numTaps, value);

                // While driven, both values are almost always non-zero: then neither lane is silent.
                bool needed = true;
                const auto zero = value == broadcast<Pair> (0.0);
                if (__builtin_expect (zero[0] != 0 || zero[1] != 0, 0))
                {
                    needed = false;
                    for (int l = 0; l < 2; ++l)
                    {
                        const bool nonZero = zero[l] == 0;
                        needed = needed || nonZero || silence[l] < silenceThreshold;
                        silence[l] = nonZero ? 0 : std::min (silence[l], silenceThreshold) + 1;
                    }
                }
                else
                {
                    silence[0] = silence[1] = 0;
                }
                if (p == 0 && needed)
                    filtered = wide::decimate (oversampled + 2 * (osPos + 1), s.reversedTapPairs.data());
                osPos = osPos + 1 == Stage::numTaps ? 0 : osPos + 1;
            }
            inPos = inPos + 1 == Stage::inputLength ? 0 : inPos + 1;
            deviation[0][i] = filtered[0];
            deviation[1][i] = filtered[1];
        }
        for (int l = 0; l < 2; ++l)
        {
            auto& c = s.channels[static_cast<std::size_t> (l)];
            c.dry.pushRun (x[l], clean[l], count);
            c.dcState = dc[l];
            c.silenceCount = silence[l];
            c.inputPosition = inPos;
            c.oversampledPosition = osPos;
            if (count > 0)
            {
                c.lastClean = clean[l][count - 1];
                c.lastDeviation = deviation[l][count - 1];
            }
        }
    }
};
#endif

void DriveStage::processPairs (const double* const (&x)[2], double* const (&clean)[2], double* const (&deviation)[2],
                               int count, double drive, double preGain, double warmth) noexcept
{
    alignChannels();
    // Quiet: no drive, both oversampled rings all zeros (more than 128 zeros written) and no DC
    // left. Then every phase writes a zero over a zero, skips the decimation and keeps the count.
    const bool quiet = ! (drive > 0.0) && channels[0].silenceCount > silenceThreshold
                       && channels[1].silenceCount > silenceThreshold && isExactly (channels[0].dcState, 0.0)
                       && isExactly (channels[1].dcState, 0.0);
#ifdef KL24_WIDE_KERNELS
    if (drive > 0.0 && wide::available)
    {
        DriveKernels::drivenRun (*this, x, clean, deviation, count, drive, preGain, warmth);
        return;
    }
#endif
    if (! quiet)
    {
        for (int i = 0; i < count; ++i)
        {
            double out[2];
            processPair ({ x[0][i], x[1][i] }, out, drive, preGain, warmth);
            for (int l = 0; l < 2; ++l)
            {
                clean[l][i] = channels[static_cast<std::size_t> (l)].lastClean;
                deviation[l][i] = channels[static_cast<std::size_t> (l)].lastDeviation;
            }
        }
        return;
    }

    int pos = channels[0].inputPosition;
    for (int i = 0; i < count; ++i)
    {
        const Pair in { x[0][i], x[1][i] };
        BothLanes::store (inputHistory.data(), pos, in);
        BothLanes::store (inputHistory.data(), pos + inputLength, in);
        pos = pos + 1 == inputLength ? 0 : pos + 1;
    }
    for (int l = 0; l < 2; ++l)
    {
        channels[static_cast<std::size_t> (l)].dry.pushRun (x[l], clean[l], count);
        std::fill (deviation[l], deviation[l] + count, 0.0);
    }
    const int osPos = (channels[0].oversampledPosition + oversampling * count) % numTaps;
    for (int l = 0; l < 2; ++l)
    {
        auto& c = channels[static_cast<std::size_t> (l)];
        c.inputPosition = pos;
        c.oversampledPosition = osPos;
        c.dcState = 0.0;
        if (count > 0)
        {
            c.lastClean = clean[l][count - 1];
            c.lastDeviation = 0.0;
        }
    }
}

void DriveStage::alignChannels() noexcept
{
    auto align = [] (double* history, int length, int target, int& position) {
        if (position == target)
            return;
        // Keep every value's age: value j of the right lane moves to j - (position - target).
        double values[numTaps];
        for (int j = 0; j < length; ++j)
            values[j] = history[2 * (((j + position - target) % length + length) % length) + 1];
        for (int j = 0; j < length; ++j)
            history[2 * j + 1] = history[2 * (j + length) + 1] = values[j];
        position = target;
    };
    align (inputHistory.data(), inputLength, channels[0].inputPosition, channels[1].inputPosition);
    align (oversampledHistory.data(), numTaps, channels[0].oversampledPosition, channels[1].oversampledPosition);
}
} // namespace tolvane::dynamics
