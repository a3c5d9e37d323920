/*
 * Holds every editor tooltip as a fixed table of key and text pairs and answers look-ups against
 * it. The table lives in an anonymous namespace, so code elsewhere reaches it only through the
 * `entries` span or through `lookup`. Both see the same entries in the same order. The texts are
 * stored as UTF-8 bytes and become `juce::String` only when a look-up finds them, so nothing is
 * allocated until a tooltip is asked for. Line breaks inside a text are written as "\n", and the
 * tooltip window shows them as they stand.
 */
#include "editor/Tips.h"

namespace kl24::tips
{
namespace
{
// Texts are UTF-8: minus signs, typographic apostrophes and the multiplication sign are meant.
constexpr Entry table[] = {
    { "Power", "Bypass." },
    { "Value readout", "Selected value: double-click to enter\n"
                       "a value for the selected control." },
    { "Undo", "Undo: restore the previous parameter\n"
              "edit or preset selection." },
    { "Redo", "Redo: restore the edit that was undone." },
    { "Save", "Save: save user preset." },
    { "Previous preset", "Previous preset: load the previous preset." },
    { "Next preset", "Next preset: load the next preset." },
    { "Preset name", "Preset name: enter new preset name." },
    { "Preset folder", "Preset folder: choose save location." },
    { "New folder name", "New folder: enter new folder name." },
    { "Save confirmation", "Save: store the preset using\n"
                           "this name and folder." },
    { "Save cancellation", "Cancel: cancel preset save." },
    { "About", "About: show the version, the help links\n"
               "and the window size setting." },
    { "Screen lock", "Screen lock: lock current page." },
    { "Window size", "Window size: choose the interface size." },
    { "IN meter", "Input: shows the peak level after Input Trim, in dBFS. Amber begins at −6 dBFS; red at −1 dBFS." },
    { "OUT meter", "Output: shows the output peak level in dBFS. Amber begins at −6 dBFS; red at −1 dBFS." },
    { "Manual", "Manual: open the user manual\n"
                "on tolvane.audio." },
    { "Notices", "Notices: open the third-party\n"
                 "licence notices." },
    { "Support", "Support: open the support page.\n"
                 "Email support@tolvane.audio." },
    { "Previous page", "Previous page." },
    { "Next page", "Next page." },
    { "Threshold", "Threshold: sets where compression begins.\n"
                   "Lower to increase gain reduction.\n\n"
                   "Double-click to reset;\n"
                   "right-click to enter a value." },
    { "Ratio", "Ratio: sets compression strength above Threshold. Higher ratios apply stronger compression; 1:1 applies none.\n\n"
               "Double-click to reset;\n"
               "right-click to enter a value." },
    { "Knee", "Knee: softens compression around Threshold. Higher values make the transition more gradual.\n\n"
              "Double-click to reset;\n"
              "right-click to enter a value." },
    { "Attack", "Attack: sets compression response time.\n"
                "Slower lets more of the initial transient\n"
                "through. Contour affects timing.\n\n"
                "Double-click to reset;\n"
                "right-click to enter a value." },
    { "Release", "Release: sets gain reduction recovery speed.\n"
                 "Longer settings hold compression for longer.\n"
                 "Contour and Adaptive Recovery affect timing.\n\n"
                 "Double-click to reset;\n"
                 "right-click to enter a value." },
    { "Makeup", "Makeup: adjusts level after compression\n"
                "and before Drive.\n\n"
                "Double-click to reset;\n"
                "right-click to enter a value." },
    { "SC HPF", "Sidechain high-pass: reduces bass sensitivity\n"
                "in the detector without filtering the audio.\n\n"
                "Double-click to reset;\n"
                "right-click to enter a value." },
    { "SC Gain", "Sidechain gain: adjusts level reaching the\n"
                 "detector from either INT or EXT. Increase\n"
                 "to trigger more compression.\n\n"
                 "Double-click to reset;\n"
                 "right-click to enter a value." },
    { "Contour", "Contour: adjusts timing, knee and detector response together - left for tight/fast compression, right for smooth/slow compression.\n\n"
                 "Double-click to reset;\n"
                 "right-click to enter a value." },
    { "Drive", "Drive: adds saturation after compression and Makeup, rounding peaks and adding harmonics.\n\n"
               "Double-click to reset;\n"
               "right-click to enter a value." },
    { "Warmth", "Warmth: changes Drive towards asymmetric saturation. Requires Drive above 0 %.\n\n"
                "Double-click to reset;\n"
                "right-click to enter a value." },
    { "Air", "Air: adds a broad high-frequency\n"
             "lift after Drive.\n\n"
             "Double-click to reset;\n"
             "right-click to enter a value." },
    { "Mix", "Mix: blends the original with the\n"
             "compressed and coloured signal.\n\n"
             "Double-click to reset;\n"
             "right-click to enter a value." },
    { "Output", "Output: adjusts level after Mix\n"
                "and before Safety Clip.\n\n"
                "Double-click to reset;\n"
                "right-click to enter a value." },
    { "Input trim", "Input trim: adjusts level into compression, Drive and the internal detector." },
    { "SIDECHAIN switch", "Sidechain source: INT listens to this track. EXT listens to the signal routed to KL-24’s sidechain input in your host." },
    { "ADAPTIVE switch", "Adaptive recovery: extends release after\n"
                         "sustained compression, up to 3×.\n"
                         "Active only with the INT source." },
    { "Stereo link", "Stereo link: at 100 %, both channels receive the same compression. Lower values let each respond more to its own level. External keys remain linked.\n\n"
                     "Double-click to reset to 100 %." },
    { "Safety clip", "Safety clip: soft-clips after Mix and Output, keeping the processed output at or below 0 dBFS. Levels below −1 dBFS are unchanged." },
    { "Smooth peak", "Smooth peak: the detector follows each cycle’s peak instead of every sample, so gain reduction matches the curve and bass does not ripple at fast settings. Release starts about 10 ms later." },
    { "Drive comp", "Drive comp: restores level after Drive so colour can be judged at equal loudness. Matched for material peaking around −6 dBFS; louder material still comes down slightly." },
    { "Sidechain listen", "Sidechain listen: plays the detector key, after SC HPF and SC Gain, instead of the output so the filtering can be heard. Turns off when the window closes; never saved or automated." },
    { "SC HPF slope", "Sidechain high-pass slope: 6 dB per octave is gentle; 12 dB per octave keeps kick out of the detector with less effect on the low mids. Off (0 Hz) is unaffected." },
    { "VU face", "VU: shows the output RMS level relative\n"
                 "to the VU reference setting." },
    { "VU reference", "VU reference: sets the output RMS level that\n"
                      "reads 0 VU. Changes the meter reference,\n"
                      "not the audio level." },
    { "Gain-reduction bar", "Gain reduction: shows compression before Mix. Blending in dry signal reduces the compression heard at the output." },
    { "Dynamics page", "Dynamics: the curve shows Threshold (T), Ratio (R), Knee (K) and Makeup (M). The envelope shows attack and release timing. Right-click the corresponding knob to enter a value." },
    { "Sidechain page", "Sidechain: shows the key level and gain-reduction history. The lamp responds when the key exceeds Threshold. Blue: INT, Red: EXT." },
    { "Character page", "Character: compares clean (grey) and coloured\n"
                        "(blue) signals, with shading highlighting the\n"
                        "difference. The curve reflects Drive and Warmth.\n"
                        "Measured after Mix, before Output." },
    { "Character AMOUNT readout", "Amount: shows the change relative to the clean signal, including level changes. The scale runs from 0 % at −60 dB to 100 % at 0 dB. This is not a THD measurement." },
    { "A/B", "A/B: click to switch between settings;\n"
             "right-click to copy this side to the other." },
    { "Presets", "Presets: browse factory and user presets." },
};
} // namespace

// The span takes its length from the array itself, so adding or removing a row needs no count kept
// by hand. It runs in table order, which is also the order `lookup` searches in. If a key appears
// twice, the earlier row always wins and the later one can never be found.
const std::span<const Entry> entries { table };

// Scans the whole table linearly for each call, comparing keys without regard to case. So
// "character page" and "CHARACTER PAGE" both find the "Character page" row. An empty key or an
// unknown key matches nothing and falls through to the empty result.
juce::String lookup (juce::StringRef key)
{
    // Wrapping the stored bytes in `CharPointer_UTF8` makes them read as UTF-8, both in the
    // comparison and when the result is built. Without it, the minus signs, typographic
    // apostrophes and the multiplication sign in the texts would not be read as the characters
    // they encode.
    for (const auto& entry : entries)
        if (key.text.compareIgnoreCase (juce::CharPointer_UTF8 (entry.key)) == 0)
            return juce::String (juce::CharPointer_UTF8 (entry.text));

    // An empty string, not an error, means "no such key". Callers that pass it to `setTooltip`
    // therefore get no tooltip rather than a failure.
    return {};
}
} // namespace kl24::tips
