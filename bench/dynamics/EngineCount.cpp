// Not a timed benchmark: runs the engine bench's compressing or coloured case (or the compressing
// one with the editor's telemetry taken every block) for a fixed number of stereo blocks of 512
// samples (or another size), for instruction counts under callgrind, which do not drift with the
// machine's load. A run of none less a run of N gives the instructions of N blocks. silent-key is
// the compressing case with a stereo key bus of +0.0 samples, as LV2 hosts hand over an unconnected one;
// silence is the compressing case at rest: two seconds of silence first (in every run, so that a
// run of none less a run of N leaves them out), then N blocks of it.
#include "dynamics/Compressor.h"
#include "dynamics/DriveStage.h"
#include "BenchMaterial.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using tolvane::dynamics::Compressor;
using tolvane::dynamics::CompressorParameters;
using tolvane::dynamics::DriveStage;

int main (int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "";
    if (which != "compressing" && which != "coloured" && which != "silent-key" && which != "compressing-telemetry"
        && which != "silence")
    {
        std::fprintf (stderr, "usage: kl24_engine_count compressing|coloured|silent-key|compressing-telemetry|silence [blocks] [block size]\n");
        return 2;
    }
    const bool telemetry = which == "compressing-telemetry";
    const int blocks = argc > 2 ? std::atoi (argv[2]) : 200;
    const std::size_t blockSize = argc > 3 ? static_cast<std::size_t> (std::atoi (argv[3])) : 512;
    if (blockSize < 1 || blockSize > 8192)
    {
        std::fprintf (stderr, "block size out of 1..8192\n");
        return 2;
    }
    constexpr double fs = 48000.0;

    CompressorParameters p;
    p.threshold = -18.0;
    if (which == "coloured")
    {
        p.drive = 100;
        p.warmth = 50;
        p.air = 50;
        p.driveComp = true;
    }
    // The engine bench's material, looped.
    const kl24::bench::Material material;
    const auto& left = material.left;
    const auto& right = material.right;

    Compressor engine;
    engine.prepare (fs, 2, p);
    if (telemetry)
        engine.openTelemetry();
    tolvane::dynamics::DriveFrame frames[Compressor::frameQueueLength];
    tolvane::dynamics::ScopeCapture capture;
    std::vector<double> l (blockSize), r (blockSize);
    double* channels[] = { l.data(), r.data() };
    const std::vector<double> silence (blockSize, 0.0);
    const double* key[] = { silence.data(), silence.data() };
    const int keyChannels = which == "silent-key" ? 2 : 0;
    std::size_t position = 0;
    double sum = 0.0;
    const bool silent = which == "silence";
    const int resting = silent ? static_cast<int> (2 * fs) / static_cast<int> (blockSize) : 0;
    for (int b = -resting; b < blocks; ++b)
    {
        for (std::size_t i = 0; i < blockSize; ++i)
        {
            l[i] = silent ? 0.0 : left[position];
            r[i] = silent ? 0.0 : right[position];
            position = (position + 1) % left.size();
        }
        if (telemetry)
        {
            engine.takeFrames (frames);
            engine.takeCapture (capture);
        }
        engine.setParameters (p, false);
        engine.process (channels, 2, static_cast<int> (blockSize), keyChannels > 0 ? key : nullptr, keyChannels);
        sum += l[0] + r[blockSize - 1];
    }
    std::printf ("%s, %d blocks of %zu, colour kernels %s: %.17g\n", which.c_str(), blocks, blockSize,
                 DriveStage::nameOf (DriveStage::startingInstructionSet()), sum);
    return 0;
}
