// Renders a fixed set of engine scenarios and writes every output byte, so that two builds of the
// engine can be compared bit for bit (cmp of the two files) before and after a change to its speed.
//
//   kl24_engine_scenarios out.bin        writes the outputs and prints one digest per scenario, and
//                                        one of its audio alone
//   kl24_engine_scenarios out.bin ref.bin  also prints each scenario's largest difference from the
//                                        values of ref.bin, written by another build
//
// Each scenario runs in both precisions and at block sizes 1, 7, 512 and 4096; the file holds the
// processed samples, the readouts after every block and the telemetry frames and captures taken.
#include "dynamics/Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using tolvane::dynamics::Compressor;
using tolvane::dynamics::CompressorParameters;

namespace
{
constexpr double fs = 48000.0;
// Twelve thousand samples at 48 kHz; every render covers exactly this length whatever its block
// size, so the last block is short unless the size divides it: at 7 it is 1714 blocks of 7 then
// one of 2, at 512 it is 23 blocks then 224, at 4096 it is two then 3808.
constexpr int length = 12000; // a quarter second: every ramp ends, the 10 ms frames close

// One row of the scenario table; render reads every field, and the table's order fixes the order
// of the output file, so both builds must list the same scenarios in the same order for cmp to
// line up.
struct Scenario
{
    const char* name;
    int channels;
    int sidechainChannels;
    bool telemetry;
    bool hostile;                                          // non-finite and huge input samples
    // Called once before prepare and once per block with the render's own generator, so a random
    // scenario's settings depend on every draw made before them.
    std::function<CompressorParameters (int block, std::mt19937&)> settings; // per block
    // True for a block marks the host's bypass, passed to setParameters beside the settings.
    std::function<bool (int block)> hostBypassed;
};

// Builds a channel-major double signal of the full length; a count of zero gives an empty set,
// which render turns into a null key.
std::vector<std::vector<double>> material (int channels, unsigned seed, double level, bool hostile)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<std::vector<double>> out (static_cast<size_t> (channels), std::vector<double> (length));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double t = i / fs;
            // Bursts with silence between them, so that the quiet and the driven paths both run.
            const bool silent = (i / 2000) % 3 == 2;
            // Each channel gets its own low tone (110 Hz, then 180 Hz for channel 1) plus a fixed
            // 1234.5 Hz partial, so channels differ and unlinked detection has something to
            // separate.
            const double tone = std::sin (2.0 * std::numbers::pi * (110.0 + 70.0 * c) * t) + 0.3 * std::sin (2.0 * std::numbers::pi * 1234.5 * t);
            // The noise draw happens only outside silence, so the generator's sequence depends on
            // the silent pattern.
            double x = silent ? 0.0 : level * (0.7 * tone + 0.3 * u (rng)) * (0.3 + 0.7 * std::abs (std::sin (7.0 * t)));
            // Every 997th sample from 5 is replaced in turn: i = 5 gets NaN, i = 1002 infinity, i
            // = 1999 3e7, then the cycle repeats.
            if (hostile && i % 997 == 5)
                x = (i / 997) % 3 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                        : (i / 997) % 3 == 1 ? std::numeric_limits<double>::infinity() : 3.0e7;
            out[static_cast<size_t> (c)][static_cast<size_t> (i)] = x;
        }
    return out;
}

// Each pick or flag takes one draw, and a pick behind a flag draws only when the flag comes out
// false; reordering or adding a line changes every later setting and so the whole reference file.
CompressorParameters randomSettings (std::mt19937& rng)
{
    std::uniform_real_distribution<double> u (0.0, 1.0);
    auto pick = [&] (double lo, double hi) { return lo + (hi - lo) * u (rng); };
    // True with the given probability, e.g. flag (0.2) zeroes the knee about one time in five.
    auto flag = [&] (double chance) { return u (rng) < chance; };
    CompressorParameters p;
    p.threshold = pick (-50, 0);
    p.ratio = pick (1, 20);
    p.attack = pick (0.1, 100);
    p.release = pick (10, 2000);
    p.knee = flag (0.2) ? 0.0 : pick (0, 24);
    p.makeup = pick (-12, 24);
    p.sidechainHPF = flag (0.5) ? 0.0 : pick (20, 400);
    p.bypass = flag (0.15);
    p.drive = flag (0.4) ? 0.0 : pick (0, 100);
    p.contour = flag (0.3) ? 0.0 : pick (-100, 100);
    p.air = flag (0.4) ? 0.0 : pick (0, 100);
    p.sidechainGain = flag (0.5) ? 0.0 : pick (-24, 24);
    p.sidechainExternal = flag (0.4);
    p.warmth = flag (0.4) ? 0.0 : pick (0, 100);
    p.output = pick (-24, 12);
    p.adaptiveRecovery = flag (0.5);
    p.inputTrim = flag (0.5) ? 0.0 : pick (-24, 12);
    // Half the time mix and link stay at 100, so the full-wet and fully linked paths keep being
    // exercised.
    p.mix = flag (0.5) ? 100.0 : pick (0, 100);
    p.link = flag (0.5) ? 100.0 : pick (0, 100);
    p.safetyClip = flag (0.5);
    p.smoothPeak = flag (0.5);
    p.driveComp = flag (0.5);
    p.sidechainListen = flag (0.15);
    p.sidechainSlope12 = flag (0.5);
    return p;
}

CompressorParameters compressing()
{
    CompressorParameters p;
    p.threshold = -24.0;
    return p;
}

CompressorParameters coloured()
{
    auto p = compressing();
    p.drive = 100;
    p.warmth = 50;
    p.air = 50;
    p.driveComp = true;
    return p;
}

// Sets every field except bypass, the external key and listening, which the scenarios choose
// themselves.
CompressorParameters everyStage()
{
    CompressorParameters p;
    p.threshold = -30.0;
    p.ratio = 6.0;
    p.attack = 3.0;
    p.release = 250.0;
    p.knee = 12.0;
    p.makeup = 6.0;
    p.sidechainHPF = 120.0;
    p.drive = 35.0;
    p.contour = 40.0;
    p.air = 70.0;
    p.sidechainGain = 3.0;
    p.warmth = 80.0;
    p.output = -2.0;
    p.adaptiveRecovery = true;
    p.inputTrim = 4.0;
    p.mix = 70.0;
    p.link = 30.0;
    p.safetyClip = true;
    p.smoothPeak = true;
    p.driveComp = true;
    p.sidechainSlope12 = true;
    return p;
}

std::vector<Scenario> scenarios()
{
    // Wraps a constant setting so it ignores the block and never draws from the generator.
    auto fixed = [] (CompressorParameters p) { return [p] (int, std::mt19937&) { return p; }; };
    auto never = [] (int) { return false; };
    auto external = [] (bool listen) {
        auto p = everyStage();
        p.sidechainExternal = true;
        p.sidechainListen = listen;
        p.contour = -60.0;
        return p;
    };
    auto unlinked = [] {
        auto p = compressing();
        p.link = 0.0;
        p.contour = 100.0;
        return p;
    };
    // Several rows pair a key bus with settings that do not select the external key, and mono rows
    // use one main channel.
    return {
        { "compressing", 2, 0, false, false, fixed (compressing()), never },
        { "coloured", 2, 0, false, false, fixed (coloured()), never },
        { "every stage", 2, 0, false, false, fixed (everyStage()), never },
        { "unlinked smooth", 2, 0, false, false, fixed (unlinked()), never },
        { "external key", 2, 2, false, false, fixed (external (false)), never },
        { "external mono key, listening", 2, 1, false, false, fixed (external (true)), never },
        { "key bus without external", 2, 2, false, false, fixed (everyStage()), never },
        { "mono", 1, 0, false, false, fixed (everyStage()), never },
        { "mono coloured", 1, 1, false, false, fixed (coloured()), never },
        { "coloured with telemetry", 2, 0, true, false, fixed (coloured()), never },
        { "compressing with telemetry", 2, 0, true, false, fixed (compressing()), never },
        { "hostile input", 2, 2, true, true, fixed (everyStage()), never },
        { "host bypass toggling", 2, 0, true, false, fixed (coloured()), [] (int block) { return (block / 3) % 2 == 1; } },
        { "automation, new settings every block", 2, 2, true, false, [] (int, std::mt19937& rng) { return randomSettings (rng); }, never },
        { "automation, new settings every few blocks", 2, 1, false, false,
          [held = CompressorParameters {}] (int block, std::mt19937& rng) mutable {
              // Block 0 always draws, so whatever this std::function kept from the previous render
              // is replaced before it is used.
              if (block % 4 == 0)
                  held = randomSettings (rng);
              return held;
          },
          never },
        { "threshold ramp every block", 2, 0, false, false,
          [] (int block, std::mt19937&) {
              auto p = coloured();
              // Alternating 2 dB apart keeps a ramp running at every block.
              p.threshold = block % 2 == 0 ? -23.0 : -25.0;
              return p;
          },
          never },
    };
}

// The file that another build wrote, read value by value alongside the writing.
struct Reference
{
    // The whole reference file, read before writing starts; offset walks it in the same order as
    // the writes.
    std::vector<unsigned char> bytes;
    size_t offset = 0;
    double largest = 0.0;  // largest absolute difference of a double value
    // The floor of 1e-3 keeps values near zero from inflating the ratio: a reference of 0 against
    // 1e-6 counts as 1e-3.
    double relative = 0.0; // largest difference of a double relative to max(|reference|, 1e-3)
    double floatRelative = 0.0; // the same for float values, where one rounding is about 6e-8
    // Never cleared, so once set every later line reports the layout as differing and comparison
    // stops.
    bool mismatched = false; // a count or index differs, or the reference ended

    template <typename T>
    void compare (const T* v, size_t n)
    {
        // Running past the end of the reference counts as a layout mismatch rather than reading
        // out of bounds.
        if (mismatched || offset + n * sizeof (T) > bytes.size())
        {
            mismatched = true;
            return;
        }
        for (size_t i = 0; i < n; ++i)
        {
            T r;
            std::memcpy (&r, bytes.data() + offset + i * sizeof (T), sizeof (T));
            // Floats are tracked only relatively; largest and relative cover wider floating types
            // alone.
            if constexpr (std::is_same_v<T, float>)
            {
                const double d = std::abs (static_cast<double> (v[i]) - static_cast<double> (r));
                floatRelative = std::max (floatRelative, d / std::max (std::abs (static_cast<double> (r)), 1e-3));
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                const double d = std::abs (static_cast<double> (v[i]) - static_cast<double> (r));
                largest = std::max (largest, d);
                relative = std::max (relative, d / std::max (std::abs (static_cast<double> (r)), 1e-3));
            }
            else if (v[i] != r)
                mismatched = true;
        }
        offset += n * sizeof (T);
    }
};

struct Writer
{
    std::FILE* file;
    Reference* reference = nullptr;
    // The FNV-1a 64-bit offset basis; each block of values is folded in byte by byte with the FNV
    // prime.
    std::uint64_t digest = 1469598103934665603ull;

    template <typename T>
    void values (const T* data, size_t count)
    {
        const size_t size = count * sizeof (T);
        // The raw in-memory bytes are written, so the file is only comparable between builds with
        // the same type sizes and byte order.
        std::fwrite (data, 1, size, file);
        const auto* b = reinterpret_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            digest = (digest ^ b[i]) * 1099511628211ull;
        if (reference != nullptr)
            reference->compare (data, count);
    }
    // Writes a copy of one value through the same path, so readouts and fields are digested and
    // compared like arrays.
    template <typename T>
    void value (T v) { values (&v, 1); }
};

// FNV-1a over bytes, for the processed audio alone.
std::uint64_t digestOf (const void* data, size_t size, std::uint64_t digest)
{
    const auto* b = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size; ++i)
        digest = (digest ^ b[i]) * 1099511628211ull;
    return digest;
}

// Writes the scenario's outputs; returns the digest of its audio alone, which for a scenario whose
// settings do not change with the block is the same at every block size.
template <typename Sample>
std::uint64_t render (const Scenario& s, int blockSize, Writer& out)
{
    // Fixed seeds and levels make the input identical for every block size and precision; the
    // doubles are narrowed when Sample is float.
    const auto main = material (s.channels, 11, 0.5, s.hostile);
    const auto key = material (s.sidechainChannels, 23, 0.8, s.hostile);
    std::vector<std::vector<Sample>> buffer (main.size()), sidechain (key.size());
    for (size_t c = 0; c < main.size(); ++c)
        buffer[c].assign (main[c].begin(), main[c].end());
    for (size_t c = 0; c < key.size(); ++c)
        sidechain[c].assign (key[c].begin(), key[c].end());

    // A fresh generator per render gives every block size and precision the same sequence of
    // settings by block index.
    std::mt19937 rng (5);
    Compressor engine;
    // This call consumes draws for random scenarios, so the settings prepared differ from those
    // set for block 0.
    engine.prepare (fs, s.channels, s.settings (0, rng));
    if (s.telemetry)
        engine.openTelemetry();
    tolvane::dynamics::DriveFrame frames[Compressor::frameQueueLength];
    tolvane::dynamics::ScopeCapture capture;

    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
    {
        // The last block takes whatever is left of the length.
        const int n = std::min (blockSize, length - start);
        // The engine processes the buffers in place at this block's offset, so after the loop they
        // hold the whole processed signal.
        std::vector<Sample*> channels;
        std::vector<const Sample*> keys;
        for (auto& b : buffer)
            channels.push_back (b.data() + start);
        for (auto& b : sidechain)
            keys.push_back (b.data() + start);
        engine.setParameters (s.settings (block, rng), s.hostBypassed (block));
        // Scenarios with no key channels pass a null key and a count of zero.
        engine.process (channels.data(), s.channels, n, keys.empty() ? nullptr : keys.data(), static_cast<int> (keys.size()));

        out.value (engine.getGainReductionDb());
        out.value (engine.getKeyLevelDb());
        out.value (engine.getDetectorLevelDb());
        // Both peaks are written even for one channel, keeping the record layout the same for
        // every scenario.
        out.value (engine.getInputPeak (0));
        out.value (engine.getInputPeak (1));
        if (s.telemetry)
        {
            // Only the frames this block completed are written, so their number varies and the
            // reference check relies on both builds producing the same count.
            const int taken = engine.takeFrames (frames);
            for (int f = 0; f < taken; ++f)
            {
                out.value (frames[f].cleanMeanSquare);
                out.value (frames[f].differenceMeanSquare);
                out.value (frames[f].index);
                out.value (frames[f].generation);
            }
            // A capture is written only when one is ready, adding its length and flag before both
            // sample arrays.
            if (engine.takeCapture (capture))
            {
                out.value (capture.length);
                out.value (capture.triggered);
                out.values (capture.clean.data(), capture.clean.size());
                out.values (capture.coloured.data(), capture.coloured.size());
            }
        }
    }
    // Chained across channels in order, so swapping channels changes the digest.
    std::uint64_t audio = 1469598103934665603ull;
    for (const auto& b : buffer)
    {
        out.values (b.data(), b.size());
        audio = digestOf (b.data(), b.size() * sizeof (Sample), audio);
    }
    return audio;
}
} // namespace

int main (int argc, char** argv)
{
    // Help is only recognised as the sole argument.
    const bool help = argc == 2 && (std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0);
    if (help)
    {
        std::printf ("usage: %s OUTPUT [REFERENCE]\n", argv[0]);
        return 0;
    }
    // An option we do not know is a mistake, not a file to write the scenarios to.
    if ((argc != 2 && argc != 3) || argv[1][0] == '-' || (argc == 3 && argv[2][0] == '-'))
    {
        std::fprintf (stderr, "usage: %s OUTPUT [REFERENCE]\n", argv[0]);
        return 2;
    }
    Reference reference;
    if (argc == 3)
    {
        std::FILE* in = std::fopen (argv[2], "rb");
        if (in == nullptr)
        {
            std::fprintf (stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        // Reads the reference in 64 KiB chunks until fread returns nothing, appending each to the
        // buffer.
        unsigned char buffer[65536];
        for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), in)) > 0;)
            reference.bytes.insert (reference.bytes.end(), buffer, buffer + n);
        std::fclose (in);
    }
    std::FILE* file = std::fopen (argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // The overall digest starts at the FNV basis and is never compared with a reference.
    Writer all { file };
    double largest = 0.0, relative = 0.0, floatRelative = 0.0;
    bool mismatched = false;
    for (const auto& s : scenarios())
        for (const int blockSize : { 1, 7, 512, 4096 })
            for (const bool single : { true, false })
            {
                // Only the differences are reset per line; offset and the mismatch flag carry
                // through the whole file.
                reference.largest = reference.relative = reference.floatRelative = 0.0;
                Writer one { file, argc == 3 ? &reference : nullptr };
                const std::uint64_t audio = single ? render<float> (s, blockSize, one) : render<double> (s, blockSize, one);
                // An order-dependent combination of the line digests, so the same lines in another
                // order give a different total.
                all.digest ^= one.digest + 0x9e3779b97f4a7c15ull + (all.digest << 6) + (all.digest >> 2);
                std::printf ("%016llx  %-44s %5d %s  audio %016llx", static_cast<unsigned long long> (one.digest), s.name,
                             blockSize, single ? "float " : "double", static_cast<unsigned long long> (audio));
                if (argc == 3)
                    std::printf ("  largest difference %.3g (relative %.3g), of floats relative %.3g%s", reference.largest,
                                 reference.relative, reference.floatRelative, reference.mismatched ? ", layout differs" : "");
                std::printf ("\n");
                largest = std::max (largest, reference.largest);
                relative = std::max (relative, reference.relative);
                floatRelative = std::max (floatRelative, reference.floatRelative);
                mismatched = mismatched || reference.mismatched;
            }
    std::printf ("%016llx  all\n", static_cast<unsigned long long> (all.digest));
    if (argc == 3)
        std::printf ("largest difference from the reference: doubles %.3g (relative %.3g), floats relative %.3g%s\n",
                     largest, relative, floatRelative, mismatched || reference.offset != reference.bytes.size() ? ", layout differs" : "");
    // A failed close is reported as failure, since buffered output may not have reached the file.
    return std::fclose (file) == 0 ? 0 : 1;
}
