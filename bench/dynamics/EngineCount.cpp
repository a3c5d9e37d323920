// Not a timed benchmark: runs the engine bench's compressing or coloured case for a fixed number of
// 512-sample stereo blocks, for instruction counts under callgrind, which do not drift with the
// machine's load. A run of none less a run of N gives the instructions of N blocks. silent-key is
// the compressing case with a stereo key bus of +0.0 samples, as LV2 hosts hand over an unconnected one.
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
    if (which != "compressing" && which != "coloured" && which != "silent-key")
    {
        std::fprintf (stderr, "usage: kl24_engine_count compressing|coloured|silent-key [blocks]\n");
        return 2;
    }
    const int blocks = argc > 2 ? std::atoi (argv[2]) : 200;
    constexpr int blockSize = 512;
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
    std::vector<double> l (blockSize), r (blockSize);
    double* channels[] = { l.data(), r.data() };
    const std::vector<double> silence (blockSize, 0.0);
    const double* key[] = { silence.data(), silence.data() };
    const int keyChannels = which == "silent-key" ? 2 : 0;
    std::size_t position = 0;
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (std::size_t i = 0; i < blockSize; ++i)
        {
            l[i] = left[position];
            r[i] = right[position];
            position = (position + 1) % left.size();
        }
        engine.setParameters (p, false);
        engine.process (channels, 2, blockSize, keyChannels > 0 ? key : nullptr, keyChannels);
        sum += l[0] + r[blockSize - 1];
    }
    std::printf ("%s, %d blocks, colour kernels %s: %.17g\n", which.c_str(), blocks,
                 DriveStage::nameOf (DriveStage::startingInstructionSet()), sum);
    return 0;
}
