/*
 * Holds a ramp per smoothed quantity, precomputed coefficients and tables, and detector, filter,
 * delay and drive state for up to two main and two key channels. prepare must run before process,
 * and each process call rewrites the public readouts.
 */
#pragma once

#include "dynamics/CompressorParameters.h"

#include <array>
#include <vector>

namespace kl24test
{
/** A plain, unoptimised implementation of the compressor's documented algorithm, written
    independently of the engine, sample by sample in the documented order. The engine must agree
    with it. Telemetry is left out. */
class ReferenceCompressor
{
public:
    void prepare (double sampleRate, int numChannels, const tolvane::dynamics::CompressorParameters& p);
    void setParameters (const tolvane::dynamics::CompressorParameters& p, bool hostBypassed);
    void reset();

    /** Processes one block in place (numChannels main, numSidechain sidechain channels). */
    void process (std::vector<std::vector<double>>& main, const std::vector<std::vector<double>>& sidechain, int numChannels,
                  int numSidechain, int numSamples);

    // Gain reduction at the block's last sample. Key and detector levels are block maxima in dB,
    // and inputPeak is each channel's largest trimmed magnitude in the block.
    double gainReductionDb = 0.0;
    double keyLevelDb = -240.0;
    double detectorLevelDb = -240.0;
    std::array<double, 2> inputPeak {};

private:
    // A linear glide: step is added to current each sample while remaining counts down to 0.
    struct Ramp
    {
        double current = 0, target = 0, step = 0;
        int remaining = 0, length = 1;
    };
    // Indexes both ramps and the target array. qCount must stay last because it sizes both.
    enum
    {
        qThreshold, qSlope, qKnee, qAttack, qRelease, qMakeup, qHpf, qActive, qScGain, qExternal, qRms, qDrive, qAir,
        qWarmth, qOutput, qTrim, qAdaptive, qMix, qLink, qSafety, qSmoothPeak, qDriveComp, qListen, qSlope12, qCount
    };
    std::array<double, qCount> targetsFor (const tolvane::dynamics::CompressorParameters& raw, bool hostBypassed) const;
    double drive (double x, int ch, double driveAmount, double preGain, double warmth);

    double fs = 48000;
    int channels = 2;
    std::array<Ramp, qCount> ramps {};

    // Defaults suit 48 kHz; prepare recomputes all of them.
    int holdLength = 480;
    double holdRelease = 0, msCoefficient = 0, adaptiveCoefficient = 0, releaseCap = 0;
    // An identity biquad until prepare.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // drive stage
    std::array<double, 129> taps {};
    std::array<double, 101> table {};
    double dcCoefficient = 0;
    struct DriveChannel
    {
        // in covers the 33 taps of one polyphase phase, and over holds one fast sample per tap.
        // dry is the 32-sample clean delay.
        std::array<double, 33> in {};
        std::array<double, 129> over {};
        std::array<double, 32> dry {};
        int dryPos = 0, inPos = 0, overPos = 0, silence = 0;
        double dc = 0, lastClean = 0, lastDeviation = 0;
    };
    std::array<DriveChannel, 2> dch {};

    struct Channel
    {
        double hp1 = 0, hp2 = 0, ms = 0, hold = 0, avg = 0, env = 0, z1 = 0, z2 = 0;
        int holdCount = 0;
        std::array<double, 32> dryDelay {}, trimDelay {};
        int dryPos = 0, trimPos = 0;
    };
    std::array<Channel, 2> ch {};
    std::array<double, 2> scHp1 {}, scHp2 {};
    std::array<double, 32> grDelay {};
    int grPos = 0;
};
} // namespace kl24test
