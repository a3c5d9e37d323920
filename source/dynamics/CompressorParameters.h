#pragma once

namespace tolvane::dynamics
{
/** The engine's settings for one block, in the parameters' own units. */
struct CompressorParameters
{
    double threshold = -18.0;       // dB
    double ratio = 4.0;             // x:1
    double attack = 10.0;           // ms
    double release = 100.0;         // ms
    double knee = 6.0;              // dB, full width
    double makeup = 0.0;            // dB
    double sidechainHPF = 0.0;      // Hz, 0 = off
    bool bypass = false;
    double drive = 0.0;             // %
    double contour = 0.0;           // %, -100 tight to +100 smooth
    double air = 0.0;               // %
    double sidechainGain = 0.0;     // dB
    bool sidechainExternal = false;
    double warmth = 0.0;            // %
    double output = 0.0;            // dB
    bool adaptiveRecovery = false;
    double inputTrim = 0.0;         // dB
    double mix = 100.0;             // % wet
    double link = 100.0;            // % stereo link
    bool safetyClip = false;
    bool smoothPeak = false;
    bool driveComp = false;
    bool sidechainListen = false;
    bool sidechainSlope12 = false;  // false: 6 dB/oct

    /** Returns a copy with every number finite and inside its range; switches are kept as they are. */
    CompressorParameters sanitised() const;

    /** True when every field holds the same bits as in other. */
    bool isSameAs (const CompressorParameters& other) const noexcept;
};
} // namespace tolvane::dynamics
