// Engine cost per stereo sample at 48 kHz, in blocks of 512 samples.
#include "dynamics/Compressor.h"
#include "dynamics/DriveStage.h"
#include "BenchMaterial.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#if defined(__x86_64__)
    #include <immintrin.h>
#endif
#include <cmath>
#include <cstddef>
#include <vector>

using tolvane::dynamics::Compressor;
using tolvane::dynamics::CompressorParameters;

namespace
{
constexpr std::size_t blockSize = 512;
constexpr double fs = 48000.0;

using kl24::bench::Material;

void run (benchmark::State& state, CompressorParameters p, bool externalKey, bool telemetry = false, bool automated = false,
          bool silent = false)
{
    tolvane::dynamics::DriveFrame frames[Compressor::frameQueueLength];
    tolvane::dynamics::ScopeCapture capture;
    static const Material material;
    Compressor engine;
    engine.prepare (fs, 2, p);
    if (telemetry)
        engine.openTelemetry();
    std::vector<double> l (blockSize), r (blockSize), kl (blockSize), kr (blockSize);
    double* channels[] = { l.data(), r.data() };
    const double* key[] = { kl.data(), kr.data() };
    size_t position = 0;
    double reduction = 0.0;
    // The block is refilled by copies of runs of the loop (no division per sample), so that the
    // refill adds well under a nanosecond per stereo sample to the engine's figure.
    auto refill = [&] {
        for (size_t done = 0; done < blockSize;)
        {
            const size_t run = std::min (blockSize - done, material.left.size() - position);
            std::copy_n (material.left.begin() + static_cast<std::ptrdiff_t> (position), run, l.begin() + static_cast<std::ptrdiff_t> (done));
            std::copy_n (material.right.begin() + static_cast<std::ptrdiff_t> (position), run, r.begin() + static_cast<std::ptrdiff_t> (done));
            std::copy_n (material.keyLeft.begin() + static_cast<std::ptrdiff_t> (position), run, kl.begin() + static_cast<std::ptrdiff_t> (done));
            std::copy_n (material.keyRight.begin() + static_cast<std::ptrdiff_t> (position), run, kr.begin() + static_cast<std::ptrdiff_t> (done));
            done += run;
            position += run;
            if (position == material.left.size())
                position = 0;
        }
    };
    if (silent)
    {
        // Music first, then silence until every state the block changes has come to rest, as after
        // the end of a song with the editor left open.
        for (int i = 0; i < 10 * 48000 / static_cast<int> (blockSize); ++i)
        {
            refill();
            if (i >= 48000 / static_cast<int> (blockSize))
            {
                std::fill (l.begin(), l.end(), 0.0);
                std::fill (r.begin(), r.end(), 0.0);
            }
            engine.setParameters (p, false);
            engine.process (channels, 2, static_cast<int> (blockSize), static_cast<const double* const*> (nullptr), 0);
            if (telemetry)
            {
                engine.takeFrames (frames);
                engine.takeCapture (capture);
            }
        }
    }
    for (auto _ : state)
    {
        if (silent)
        {
            // The host hands over fresh silence every block.
            std::fill (l.begin(), l.end(), 0.0);
            std::fill (r.begin(), r.end(), 0.0);
        }
        else
            refill();
        if (telemetry)
        {
            engine.takeFrames (frames);
            engine.takeCapture (capture);
        }
        if (automated)
            p.threshold = p.threshold > -18.0 ? -18.5 : -17.5; // a new target every block: ramps never end
        engine.setParameters (p, false);
        engine.process (channels, 2, static_cast<int> (blockSize), externalKey ? key : nullptr, externalKey ? 2 : 0);
        reduction += engine.getGainReductionDb();
        benchmark::DoNotOptimize (l.data());
    }
    state.counters["ns/stereo sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * static_cast<double> (blockSize),
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["reduction dB"] = reduction / static_cast<double> (state.iterations());
}

CompressorParameters compressing()
{
    CompressorParameters p;
    p.threshold = -18.0; // about 8 dB of reduction on the material
    return p;
}

void BM_Compressing (benchmark::State& state) { run (state, compressing(), false); }

CompressorParameters coloured()
{
    auto p = compressing();
    p.drive = 100;
    p.warmth = 50;
    p.air = 50;
    p.driveComp = true;
    return p;
}

void BM_Coloured (benchmark::State& state) { run (state, coloured(), false); }

void BM_ExternalKey (benchmark::State& state)
{
    auto p = compressing();
    p.sidechainExternal = true;
    p.sidechainHPF = 100;
    p.sidechainSlope12 = true;
    p.adaptiveRecovery = true;
    p.link = 50;
    run (state, p, true);
}

// The coloured case with the character page open: history frames and scope captures taken every block.
void BM_ColouredWithTelemetry (benchmark::State& state) { run (state, coloured(), false, true); }

// The compressing case with the editor open: its telemetry runs on every page.
void BM_CompressingWithTelemetry (benchmark::State& state) { run (state, compressing(), false, true); }

// Silence after music with the editor open, the engine at rest: an idle session.
void BM_SilenceWithTelemetry (benchmark::State& state) { run (state, compressing(), false, true, false, true); }

// The same silence with the editor closed.
void BM_Silence (benchmark::State& state) { run (state, compressing(), false, false, false, true); }

// What the processor's floating-point units can issue: independent chains of multiply-adds, so that
// the time per operation is their throughput rather than their latency. Against it, the arithmetic
// the colour stage must issue per stereo sample (bench/dynamics/arithmetic-count.sh) is the least
// time it can take with these kernels' vectors.
#if defined(__x86_64__) && defined(__GNUC__)
// Twelve chains of V updated by STEP, as many as the registers hold, in a function built for the
// instructions STEP needs: the vectors never cross a call.
#define KL24_MULTIPLY_ADDS(V, STEP)                                                                                   \
    V sums[12];                                                                                                      \
    for (int i = 0; i < 12; ++i)                                                                                     \
        sums[i] = V {} + (1.0 + 1.0e-3 * i);                                                                         \
    const V factor = V {} + 0.999999;                                                                                \
    const V added = V {} + 1.0e-7;                                                                                   \
    for (auto _ : state)                                                                                             \
        for (int k = 0; k < 1000; ++k)                                                                               \
        {                                                                                                            \
            _Pragma ("GCC unroll 12") for (int i = 0; i < 12; ++i) sums[i] = STEP (sums[i], factor, added);         \
            /* Keeps the sums in registers and the loop from being folded. */                                        \
            asm volatile ("" : "+v"(sums[0]), "+v"(sums[1]), "+v"(sums[2]), "+v"(sums[3]), "+v"(sums[4]), "+v"(sums[5]), \
                          "+v"(sums[6]), "+v"(sums[7]), "+v"(sums[8]), "+v"(sums[9]), "+v"(sums[10]), "+v"(sums[11])); \
        }                                                                                                            \
    state.counters["ns/multiply-add"] = benchmark::Counter (static_cast<double> (state.iterations()) * 12 * 1000,  \
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert)

[[gnu::target ("avx2,fma")]] void BM_MultiplyAddRate (benchmark::State& state)
{
    if (! __builtin_cpu_supports ("avx2") || ! __builtin_cpu_supports ("fma"))
    {
        state.SkipWithError ("no AVX2 and FMA");
        return;
    }
    KL24_MULTIPLY_ADDS (__m256d, _mm256_fmadd_pd);
}

// The same with 512-bit registers, eight values an operation instead of four.
[[gnu::target ("avx512f")]] void BM_MultiplyAddRate512 (benchmark::State& state)
{
    if (! __builtin_cpu_supports ("avx512f"))
    {
        state.SkipWithError ("no AVX-512");
        return;
    }
    KL24_MULTIPLY_ADDS (__m512d, _mm512_fmadd_pd);
}
#endif

// The compressing case under host automation: a setting moves every block, so a ramp is always in flight.
void BM_Automated (benchmark::State& state) { run (state, compressing(), false, false, true); }

// The coloured case under the same automation: the colour stage then runs one sample at a time.
void BM_ColouredAutomated (benchmark::State& state) { run (state, coloured(), false, false, true); }
} // namespace

BENCHMARK (BM_Compressing);
BENCHMARK (BM_Automated);
BENCHMARK (BM_Coloured);
BENCHMARK (BM_ExternalKey);
BENCHMARK (BM_ColouredWithTelemetry);
BENCHMARK (BM_ColouredAutomated);
BENCHMARK (BM_CompressingWithTelemetry);
BENCHMARK (BM_SilenceWithTelemetry);
BENCHMARK (BM_Silence);
#if defined(__x86_64__) && defined(__GNUC__)
BENCHMARK (BM_MultiplyAddRate);
BENCHMARK (BM_MultiplyAddRate512);
#endif

int main (int argc, char** argv)
{
    // KL24_KERNELS picks another colour kernel set than the processor's best; the report says which ran.
    using tolvane::dynamics::DriveStage;
    benchmark::AddCustomContext ("colour kernels", DriveStage::nameOf (DriveStage::startingInstructionSet()));
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
