/*
 * Models the compressor one sample at a time for comparison with the engine. prepare clamps the
 * rate and channel count and builds ramps, filter coefficients, the drive stage's filter and level
 * table, then clears state. setParameters turns settings into per-quantity targets that ramp
 * linearly. process advances every ramp each sample, then runs trim, key high-pass, detector, gain
 * computer, envelope, drive, air shelf, mix, output gain, safety clip, bypass and listen, writing
 * results in place. Filter, detector and delay state in ch, dch and the key arrays carries across
 * blocks until reset.
 */
#include "ReferenceCompressor.h"

#include <algorithm>
#include <cmath>

namespace kl24test
{
namespace
{
const double pi = std::acos (-1.0);

// Sanitises one input sample: NaN or infinity becomes 0, and anything beyond ±1e6 is clamped, so
// 1e300 gives 1e6.
double fin (double x)
{
    if (! std::isfinite (x))
        return 0;
    if (x > 1000000)
        return 1000000;
    if (x < -1000000)
        return -1000000;
    return x;
}

// Magnitudes up to t pass unchanged. Above t the excess is squashed by tanh, whose slope is 1 at
// zero, so the curve stays smooth at t and approaches t + rest without reaching it. The sign is
// kept.
double clip (double v)
{
    const double t = 0.8912509381337456, rest = 0.10874906186625444;
    if (std::fabs (v) <= t)
        return v;
    const double mag = t + rest * std::tanh ((std::fabs (v) - t) / rest);
    return v < 0 ? -mag : mag;
}

// One high-pass filter step on a state pair.
double highPass (double x, double g, double slope12, double& s1, double& s2)
{
    double h1, h2;
    // With g = tan(pi * fc / fs), each stage is a trapezoidal one-pole whose low-pass output is l.
    // The high-pass output is the input minus l, and the second stage filters the first stage's
    // high-pass output again.
    if (g > 0)
    {
        double w1 = (x - s1) * g / (1 + g);
        double l1 = s1 + w1;
        h1 = x - l1;
        s1 = l1 + w1;
        double w2 = (h1 - s2) * g / (1 + g);
        double l2 = s2 + w2;
        h2 = h1 - l2;
        s2 = l2 + w2;
        // Tiny states are flushed to zero so long silences do not leave the filter running on
        // subnormal values.
        if (std::fabs (s1) < 1e-30)
            s1 = 0;
        if (std::fabs (s2) < 1e-30)
            s2 = 0;
    }
    else
    {
        // g of 0 means off: the input passes through and both states track it, so switching the
        // filter on starts from the present signal.
        h1 = h2 = x;
        s1 = s2 = x;
    }
    if (slope12 == 0)
        return h1;
    // slope12 blends from the single stage (0) to the two cascaded stages (1).
    return h1 + (h2 - h1) * slope12;
}
} // namespace

// Times become one-pole coefficients exp(-1 / (time * fs)): attack 10 ms at 48 kHz with contour 0
// gives exp(-1/480) ≈ 0.99792. Percentages become 0..1, and switches become 0 or 1.
std::array<double, ReferenceCompressor::qCount> ReferenceCompressor::targetsFor (
    const tolvane::dynamics::CompressorParameters& raw, bool hostBypassed) const
{
    auto p = raw.sanitised();
    double c = p.contour / 100;
    std::array<double, qCount> t {};
    t[qThreshold] = p.threshold;
    // Decibels of reduction per decibel over threshold: ratio 4 gives 0.75.
    t[qSlope] = 1 - 1 / p.ratio;
    // Positive contour widens the knee and negative contour narrows it. Knee 6 with contour 50
    // gives min(6 + 3, 30) = 9, and with contour -100 it gives 6 * 0.5 = 3.
    t[qKnee] = c >= 0 ? std::min (p.knee + 6 * c, 30.0) : p.knee * (1 + c / 2);
    t[qAttack] = std::exp (-1 / (std::pow (2.0, c) * p.attack * 0.001 * fs));
    t[qRelease] = std::exp (-1 / (std::pow (2.5, c) * p.release * 0.001 * fs));
    t[qMakeup] = p.makeup;
    // The cutoff is capped at 0.45 fs so the tan argument stays below pi/2 and finite. A target of
    // 0 turns the high-pass off.
    t[qHpf] = p.sidechainHPF > 0 ? std::tan (pi * std::min (0.45 * fs, p.sidechainHPF) / fs) : 0;
    bool off = p.bypass || hostBypassed;
    t[qActive] = off ? 0 : 1;
    t[qScGain] = p.sidechainGain;
    t[qExternal] = p.sidechainExternal ? 1 : 0;
    t[qRms] = std::max (c, 0.0);
    t[qDrive] = p.drive / 100;
    t[qAir] = p.air / 100;
    t[qWarmth] = p.warmth / 100;
    t[qOutput] = p.output;
    t[qTrim] = p.inputTrim;
    t[qAdaptive] = p.adaptiveRecovery ? 1 : 0;
    t[qMix] = p.mix / 100;
    t[qLink] = p.link / 100;
    t[qSafety] = p.safetyClip ? 1 : 0;
    t[qSmoothPeak] = p.smoothPeak ? 1 : 0;
    t[qDriveComp] = p.driveComp ? 1 : 0;
    // Listening to the key is dropped while either bypass is on.
    t[qListen] = (p.sidechainListen && ! off) ? 1 : 0;
    t[qSlope12] = p.sidechainSlope12 ? 1 : 0;
    return t;
}

void ReferenceCompressor::prepare (double sampleRate, int numChannels, const tolvane::dynamics::CompressorParameters& p)
{
    // A non-finite rate falls back to 48 kHz, and the rate is then held within 8 kHz to 768 kHz.
    // Channels are held to 1 or 2 to fit the two-entry state arrays.
    fs = std::isfinite (sampleRate) ? sampleRate : 48000;
    fs = std::min (std::max (fs, 8000.0), 768000.0);
    channels = std::min (std::max (numChannels, 1), 2);
    auto t = targetsFor (p, false);
    for (int q = 0; q < qCount; ++q)
    {
        // Glides last 5 ms for bypass and safety clip, 10 ms for the key source and 20 ms
        // otherwise: 240, 480 and 960 samples at 48 kHz, never fewer than 1.
        double seconds = (q == qActive || q == qSafety) ? 0.005 : q == qExternal ? 0.01 : 0.02;
        ramps[q].length = std::max (1, (int) std::trunc (seconds * fs));
        // Each ramp starts at its target with nothing remaining, so the first block plays the
        // prepared settings without a glide.
        ramps[q].current = ramps[q].target = t[q];
        ramps[q].step = 0;
        ramps[q].remaining = 0;
    }
    holdLength = (int) std::lround (0.01 * fs);
    holdRelease = std::exp (-1 / (0.002 * fs));
    msCoefficient = std::exp (-1 / (0.025 * fs));
    adaptiveCoefficient = std::exp (-1 / (0.5 * fs));
    releaseCap = std::exp (-1 / (6 * fs));

    double A = 1.6788040181225603;
    // The corner of the air high-shelf is held at or below both 10 kHz and 0.38 fs, so it stays
    // under Nyquist at low rates. All coefficients are divided by a0.
    double f0 = std::min (0.38 * fs, 10000.0);
    double w0 = 2 * pi * f0 / fs;
    double cs = std::cos (w0);
    double alpha = std::sin (w0) / 2 * 1.7957484647304072;
    double a0 = (A + 1) - (A - 1) * cs + 2 * std::sqrt (A) * alpha;
    b0 = A * ((A + 1) + (A - 1) * cs + 2 * std::sqrt (A) * alpha) / a0;
    b1 = -2 * A * ((A - 1) + (A + 1) * cs) / a0;
    b2 = A * ((A + 1) + (A - 1) * cs - 2 * std::sqrt (A) * alpha) / a0;
    a1 = 2 * ((A - 1) - (A + 1) * cs) / a0;
    a2 = ((A + 1) - (A - 1) * cs - 2 * std::sqrt (A) * alpha) / a0;

    // Builds the 129-tap windowed-sinc low-pass that the drive stage uses at four times the rate,
    // centred on tap 64. The Blackman window is zero at taps 0 and 128 (0.42 - 0.5 + 0.08).
    double sum = 0;
    for (int i = 0; i <= 128; ++i)
    {
        int n = i - 64;
        double s = n == 0 ? 0.225 : std::sin (0.225 * pi * n) / (pi * n);
        double w = 0.42 - 0.5 * std::cos (2 * pi * i / 128) + 0.08 * std::cos (4 * pi * i / 128);
        taps[i] = s * w;
        sum += taps[i];
    }
    // Dividing by the sum gives the filter a DC gain of 1.
    for (auto& v : taps)
        v /= sum;
    dcCoefficient = std::exp (-1 / (4 * fs * 0.03183098861837907));
    // For each drive amount a = i / 100, this measures one cycle of a fixed sine through the drive
    // curve and stores the gain sqrt(ss / yy) that restores its RMS. G uses the same formula as
    // preGain in process, and entry 0 is 1 because a = 0 leaves the sine unchanged.
    for (int i = 0; i <= 100; ++i)
    {
        double a = i / 100.0;
        double G = std::pow (10, 12 * a * std::sqrt (a) / 20);
        double ss = 0, yy = 0;
        for (int j = 0; j < 256; ++j)
        {
            double s = 0.35481338923357547 * std::sin (2 * pi * (j + 0.5) / 256);
            double y = s + (std::tanh (G * s) / G - s) * a;
            ss += s * s;
            yy += y * y;
        }
        table[i] = i == 0 ? 1 : std::sqrt (ss / yy);
    }
    // Clears signal state. Ramps and coefficients set above are kept.
    reset();
}

// Only quantities whose target changed get a fresh ramp, starting from wherever current stands and
// lasting the full length. Target 1 from current 0 with length 960 steps by 1/960. Repeating the
// same settings every block leaves running glides alone.
void ReferenceCompressor::setParameters (const tolvane::dynamics::CompressorParameters& p, bool hostBypassed)
{
    auto t = targetsFor (p, hostBypassed);
    for (int q = 0; q < qCount; ++q)
        if (t[q] != ramps[q].target)
        {
            ramps[q].target = t[q];
            ramps[q].remaining = ramps[q].length;
            ramps[q].step = (ramps[q].target - ramps[q].current) / ramps[q].length;
        }
}

void ReferenceCompressor::reset()
{
    ch = {};
    dch = {};
    scHp1 = {};
    scHp2 = {};
    grDelay = {};
    grPos = 0;
    inputPeak = {};
    gainReductionDb = 0;
    keyLevelDb = -240;
}

// Adds saturation as a band-limited deviation on top of a delayed clean signal. The input is
// upsampled four times by polyphase filtering, the curve is applied at each fast sample, and only
// the difference from the linear value is kept, filtered again and taken at phase 0. The 32-sample
// clean delay equals the two filters' centre taps: 64 fast samples, or 16 base samples, each.
double ReferenceCompressor::drive (double x, int c, double driveAmount, double preGain, double warmth)
{
    auto& s = dch[c];
    s.in[s.inPos] = x;
    double outDev = 0;
    if (driveAmount > 0)
    {
        for (int p = 0; p < 4; ++p)
        {
            double u = 0;
            // Phase p uses taps p, p+4, … up to 128, with k up to 32, which the 33-sample history
            // covers. The double modulo keeps the index non-negative, because % of a negative
            // number is negative.
            for (int k = 0; p + 4 * k <= 128; ++k)
                u += taps[p + 4 * k] * s.in[((s.inPos - k) % 33 + 33) % 33];
            // Times 4 restores the level lost to the zeros of upsampling under unity-DC taps.
            u *= 4;
            double v = preGain * u;
            // ds is the symmetric tanh deviation from u. da comes from tanh biased by 0.3, so it
            // is lopsided and carries a DC part, which s.dc tracks so it can be subtracted.
            double ds = std::tanh (v) / preGain - u;
            double da = (std::tanh (v + 0.3) - 0.2913126124515909) / (0.9151369618266292 * preGain) - u;
            s.dc = da + (s.dc - da) * dcCoefficient;
            double dev = warmth == 0 ? ds : ds + ((da - s.dc) - ds) * warmth;
            dev *= driveAmount;
            if (std::fabs (s.dc) < 1e-30)
                s.dc = 0;
            s.over[s.overPos] = dev;
            int before = s.silence;
            // Counts consecutive zero deviations, held at 129.
            s.silence = dev != 0 ? 0 : std::min (s.silence, 128) + 1;
            if (p == 0)
            {
                // Once 129 zeros fill the whole filter window the sum is exactly 0, so it is
                // skipped. Keeping only phase 0 decimates back to the base rate.
                if (dev != 0 || before < 128)
                {
                    outDev = 0;
                    for (int j = 0; j <= 128; ++j)
                        outDev += taps[j] * s.over[((s.overPos - j) % 129 + 129) % 129];
                }
                else
                    outDev = 0;
            }
            s.overPos = (s.overPos + 1) % 129;
        }
    }
    else
    {
        // With drive at 0, zeros still enter the buffer and the DC tracker decays, so any earlier
        // deviation still drains out through the filter.
        for (int p = 0; p < 4; ++p)
        {
            s.dc *= dcCoefficient;
            if (std::fabs (s.dc) < 1e-30)
                s.dc = 0;
            s.over[s.overPos] = 0;
            if (p == 0 && s.silence <= 127)
            {
                outDev = 0;
                for (int j = 0; j <= 128; ++j)
                    outDev += taps[j] * s.over[((s.overPos - j) % 129 + 129) % 129];
            }
            s.overPos = (s.overPos + 1) % 129;
        }
        // Four zeros were written, so the count moves by 4, held at 129.
        s.silence = std::min (s.silence, 125) + 4;
    }
    s.inPos = (s.inPos + 1) % 33;
    double clean = s.dry[s.dryPos];
    s.dry[s.dryPos] = x;
    s.dryPos = (s.dryPos + 1) % 32;
    s.lastClean = clean;
    s.lastDeviation = outDev;
    return clean + outDev;
}

void ReferenceCompressor::process (std::vector<std::vector<double>>& main, const std::vector<std::vector<double>>& sc,
                                   int numChannels, int numSidechain, int numSamples)
{
    if (numChannels <= 0 || numSamples <= 0)
        return;
    // Channels beyond those prepared are left untouched, and key channels beyond two are ignored.
    int nch = std::min (numChannels, channels);
    int nsc = std::min (std::max (numSidechain, 0), 2);
    inputPeak = {};
    double keyMax = 0, detMax = 0;

    for (int n = 0; n < numSamples; ++n)
    {
        std::array<double, qCount> v {};
        for (int q = 0; q < qCount; ++q)
        {
            auto& r = ramps[q];
            if (r.remaining > 0)
            {
                r.current += r.step;
                r.remaining--;
                // The last step snaps to the target so rounding in step cannot leave current
                // slightly off.
                if (r.remaining == 0)
                    r.current = r.target;
            }
            v[q] = r.current;
        }
        double sg = std::pow (10, v[qScGain] / 20);
        double tg = std::pow (10, v[qTrim] / 20);
        double og = std::pow (10, v[qOutput] / 20);
        double dd = std::max (0.0, std::min (v[qDrive], 1.0));
        double preGain = std::pow (10, 12 * dd * std::sqrt (dd) / 20);
        double comp = 1;
        if (v[qDriveComp] != 0)
        {
            // Interpolates the drive table: drive 0.634 gives q = 63.4, so the result is table[63]
            // plus 0.4 of the gap to table[64]. Drive 1 gives i = 100 and uses table[100] alone.
            double q = dd * 100;
            int i = (int) q;
            double tv = i <= 99 ? table[i] + (table[i + 1] - table[i]) * (q - i) : table[100];
            comp = 1 + v[qDriveComp] * (tv - 1);
        }
        double E = v[qExternal];

        double d[2] {}, t[2] {}, k[2] {};
        double Li = 0;
        for (int c = 0; c < nch; ++c)
        {
            // d keeps the untrimmed sample for the bypass path. The peak readout and everything
            // downstream see the trimmed sample.
            d[c] = fin (main[c][n]);
            t[c] = d[c] * tg;
            inputPeak[c] = std::max (inputPeak[c], std::fabs (t[c]));
            k[c] = highPass (t[c], v[qHpf], v[qSlope12], ch[c].hp1, ch[c].hp2);
            Li = std::max (Li, std::fabs (k[c]));
        }
        // A missing key channel is fed zeros but still filtered, so its state stays in step.
        double e0 = nsc >= 1 ? fin (sc[0][n]) : 0;
        double x0 = highPass (e0, v[qHpf], v[qSlope12], scHp1[0], scHp2[0]);
        double e1 = nsc >= 2 ? fin (sc[1][n]) : 0;
        double x1 = highPass (e1, v[qHpf], v[qSlope12], scHp1[1], scHp2[1]);
        double Le = std::max (std::fabs (x0), std::fabs (x1));
        double Lk = E == 0 ? Li : E == 1 ? Le : Li + (Le - Li) * E;

        double msMax = 0;
        for (int c = 0; c < nch; ++c)
        {
            double a = std::fabs (k[c]);
            double level = E == 0 ? a : E == 1 ? Le : a + (Le - a) * E;
            double p = (level * sg) * (level * sg);
            ch[c].ms = p + (ch[c].ms - p) * msCoefficient;
            if (ch[c].ms < 1e-30)
                ch[c].ms = 0;
            msMax = std::max (msMax, ch[c].ms);
        }

        double g[2] {};
        double envMax = 0;
        for (int c = 0; c < nch; ++c)
        {
            auto& s = ch[c];
            double a = std::fabs (k[c]);
            double L = v[qLink];
            // Link blends each channel's own level toward that of the loudest channel.
            double linked = L == 1 ? Li : a + (Li - a) * L;
            double src = E == 0 ? linked : E == 1 ? Le : linked + (Le - linked) * E;
            double pk = src * sg;
            // A new peak restarts a hold of holdLength samples. After the hold, the held value
            // falls toward the present peak at holdRelease.
            if (pk >= s.hold)
            {
                s.hold = pk;
                s.holdCount = holdLength;
            }
            else if (s.holdCount > 0)
                s.holdCount--;
            else
                s.hold = pk + (s.hold - pk) * holdRelease;
            if (s.hold < 1e-30)
                s.hold = 0;
            double peak = v[qSmoothPeak] == 0 ? pk : pk + (s.hold - pk) * v[qSmoothPeak];
            double lms = L == 1 ? msMax : s.ms + (msMax - s.ms) * L;
            double rms = std::sqrt (std::max (lms, 0.0));
            double det = peak + (rms - peak) * v[qRms];
            // The 1e-12 floor keeps the log finite, at -240 dB.
            double o = 20 * std::log10 (std::max (det, 1e-12)) - v[qThreshold];
            double K = v[qKnee], sl = v[qSlope], r;
            // Soft knee: zero below -K/2, full slope above +K/2, and a parabola between that meets
            // both. With slope 0.75 and K = 6, o = 2 gives 0.75 * 25 / 12 ≈ 1.56, and o = 3 gives
            // 2.25, which equals 0.75 * 3.
            if (K <= 0)
                r = sl * std::max (o, 0.0);
            else if (o <= -K / 2)
                r = 0;
            else if (o >= K / 2)
                r = sl * o;
            else
                r = sl * (o + K / 2) * (o + K / 2) / (2 * K);
            s.avg = r + (s.avg - r) * adaptiveCoefficient;
            if (s.avg < 1e-30)
                s.avg = 0;
            double amount = (1 - E) * v[qAdaptive];
            double R = v[qRelease];
            if (amount != 0)
            {
                // m rises from 1 to 3 as avg reaches 12 dB. Raising the coefficient to 1/m
                // multiplies the release time by m, so 100 ms becomes 300 ms, capped at 6 s. An
                // external key (E toward 1) fades this out.
                double m = 1 + 2 * amount * std::min (s.avg / 12, 1.0);
                R = std::min (std::pow (v[qRelease], 1 / m), releaseCap);
            }
            // Attack applies while the reduction is rising and release while it is falling.
            double coef = s.env < r ? v[qAttack] : R;
            s.env = r + (s.env - r) * coef;
            if (s.env < 1e-12)
                s.env = 0;
            g[c] = std::pow (10, (v[qMakeup] - s.env) / 20);
            envMax = std::max (envMax, s.env);
            detMax = std::max (detMax, det);
        }

        for (int c = 0; c < nch; ++c)
        {
            auto& s = ch[c];
            double cc = drive (g[c] * t[c], c, v[qDrive], preGain, v[qWarmth]);
            double y = cc * comp;
            // Transposed direct form II biquad. qAir blends from the unshelved to the shelved
            // signal.
            double yf = b0 * y + s.z1;
            s.z1 = b1 * y - a1 * yf + s.z2;
            s.z2 = b2 * y - a2 * yf;
            if (std::fabs (s.z1) < 1e-30)
                s.z1 = 0;
            if (std::fabs (s.z2) < 1e-30)
                s.z2 = 0;
            double ya = v[qAir] == 0 ? y : y + (yf - y) * v[qAir];
            // The untrimmed and trimmed inputs are delayed 32 samples to line up with the drive
            // stage's clean path.
            double dDry = s.dryDelay[s.dryPos];
            s.dryDelay[s.dryPos] = d[c];
            s.dryPos = (s.dryPos + 1) % 32;
            double dTrim = s.trimDelay[s.trimPos];
            s.trimDelay[s.trimPos] = t[c];
            s.trimPos = (s.trimPos + 1) % 32;
            double M = v[qMix];
            double m = M == 1 ? ya : dTrim + (ya - dTrim) * M;
            m = m * og;
            double F = v[qSafety];
            if (F != 0)
                m = m + (clip (m) - m) * F;
            double A = v[qActive];
            // Bypass crossfades to the raw untrimmed input, skipping trim and output gain.
            double o = A == 0 ? dDry : A == 1 ? m : dDry + (m - dDry) * A;
            double Lv = v[qListen];
            if (Lv != 0)
            {
                double xs[2] = { x0, x1 };
                // Each channel listens to its own key channel. With one key channel, both channels
                // listen to it; otherwise they hear silence.
                double kx = c < nsc ? xs[c] : nsc == 1 ? x0 : 0;
                double kk = E == 0 ? k[c] : E == 1 ? kx : k[c] + (kx - k[c]) * E;
                kk *= sg;
                if (F != 0)
                    kk = kk + (clip (kk) - kk) * F;
                o = Lv == 1 ? kk : o + (kk - o) * Lv;
            }
            main[c][n] = o;
        }

        // The reduction readout goes through a 32-sample delay to match the output. During a
        // bypass glide it reports the blended gain: D = 6 and A = 0.5 give -20 log10(0.501 * 0.5 +
        // 0.5) ≈ 2.49 dB.
        double D = grDelay[grPos];
        grDelay[grPos] = envMax;
        grPos = (grPos + 1) % 32;
        double A = v[qActive];
        gainReductionDb = A == 0 ? 0 : A == 1 ? D : -20 * std::log10 (std::max (std::pow (10, -D / 20) * A + (1 - A), 1e-12));
        keyMax = std::max (keyMax, Lk * sg);
    }
    // Key and detector readouts are the block's highest levels in dB, floored at -240.
    keyLevelDb = 20 * std::log10 (std::max (keyMax, 1e-12));
    detectorLevelDb = 20 * std::log10 (std::max (detMax, 1e-12));
}
} // namespace kl24test
