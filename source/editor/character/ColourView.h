#pragma once

#include "dynamics/DriveFrame.h"
#include "dynamics/ScopeCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <span>
#include <utility>

class KL24Processor;

/** The character page: the clean and the coloured signal of the last capture with the area between
    them shaded, the colour stage's transfer curve with the part the signal uses highlighted, and the
    amount of colour as text and bar.

    It is the one consumer of the engine's history frames and scope captures: it switches them on when
    it is made and off when it goes, and the editor's timer feeds it through advance(). */
class ColourView : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ColourView (KL24Processor& processor);
    ~ColourView() override;

    /** Replaces the base font and repaints. */
    void setFont (juce::Font newFont);

    /** Takes the engine's telemetry that arrived since the last call and updates the readout. */
    void advance (float seconds);

    /** The same step from given telemetry: frames oldest first, the index of the engine's newest
        frame, and a capture that arrived in this step (nullptr for none). */
    void advance (float seconds, std::span<const tolvane::dynamics::DriveFrame> newFrames,
                  std::int32_t latestFrameIndex, const tolvane::dynamics::ScopeCapture* newCapture);

    /** The parts of the view (local coordinates) whose picture has changed since the last call, the
        whole view on the first call: the display timer repaints only these. */
    juce::RectangleList<int> takeChangedAreas();

    /** Whether any part of the picture has changed since the last call (on the first call, always). */
    bool takePictureChange() { return ! takeChangedAreas().isEmpty(); }

    /** The amount readout's tip over the amount row, the page's tip elsewhere. */
    juce::String getTooltip() override;

    /** The tip for a pointer at a height in the view. */
    static juce::String tooltipAt (int y);

    void paint (juce::Graphics&) override;

    /** The wave display: clean and coloured traces, the difference shaded. */
    void paintScope (juce::Graphics&, juce::Rectangle<float> area);

    /** The drive and warmth transfer curve with the used part highlighted. */
    void paintShape (juce::Graphics&, juce::Rectangle<float> area);

    // What the page shows --------------------------------------------------------------------------

    /** The amount row's value text: "BYPASSED", "NO SIGNAL", "CLEAN" or a percentage. */
    juce::String amountText() const;
    /** Lit segments of the 40-segment amount bar. */
    int litSegments() const noexcept;
    /** The current amount in dB (-60 to +12). */
    float amountDb() const noexcept { return amount; }
    /** The amount in dB the text shows. */
    float shownAmountDb() const noexcept { return shownAmount; }
    /** Strength of the difference shading, 0 to 1. */
    float shading() const noexcept { return shade; }
    /** Peak follower scaling the wave display. */
    float waveScale() const noexcept { return scale; }
    bool isWaveShown() const noexcept { return waveValid; }
    bool hasSignal() const noexcept { return signal; }
    bool isBypassed() const noexcept { return bypassed; }
    bool isAtFloor() const noexcept { return atFloor; }
    /** The capture the wave display shows. */
    const tolvane::dynamics::ScopeCapture& lastCapture() const noexcept { return capture; }

    static constexpr int segments = 40;
    /** y from which the pointer is over the amount row. */
    static constexpr int amountRowTop = 106;

private:
    void deriveFonts();
    void restart() noexcept;
    bool takeFrames (std::span<const tolvane::dynamics::DriveFrame> newFrames, std::int32_t latestFrameIndex) noexcept;
    bool takeCapture (float dt, const tolvane::dynamics::ScopeCapture* newCapture);
    void updateReadout (float dt, bool force) noexcept;
    const juce::String& percentText (int percent) const;
    /** What each part of the picture is drawn from, in the order of pictureParts(). */
    std::array<std::array<double, 7>, 5> pictureInputs() const noexcept;
    /** The parts of the picture (local): the wave display, its caption, the transfer curve, the
        amount row and the amount bar. */
    std::array<juce::Rectangle<int>, 5> pictureParts() const;
    /** The lowest and highest clean sample of the capture, within -1 to 1: the used part of the curve. */
    std::pair<float, float> usedRange() const noexcept;

    KL24Processor& processor;
    juce::Font font { juce::FontOptions (12.5f) };
    tolvane::dynamics::ScopeCapture capture;
    bool waveValid = false;
    float scale = 0.0f;
    float sinceCapture = 10.0f;
    float shade = 0.0f;
    std::int32_t lastGeneration = 0;
    std::int32_t lastIndex = 0;
    double cleanPower = 0.0;
    double differencePower = 0.0;
    int silentFrames = 1000;
    float amount = -60.0f;
    float sinceFrames = 10.0f;
    float sinceReadout = 0.0f;
    float shownAmount = -60.0f;
    bool signal = false;
    bool bypassed = false;
    bool atFloor = true;

    // What the last picture was drawn from; captureHash stands for the wave on show.
    std::array<std::array<double, 7>, 5> seenInputs {};
    std::uint64_t captureHash = 0;
    bool firstLook = true;
    juce::RectangleList<int> changedAreas;

    // Preallocated so that advance() and paint() do not allocate.
    std::array<tolvane::dynamics::DriveFrame, 512> frames {};
    std::array<juce::String, 121> percentTexts;
    juce::Font titleFont = font, legendFont = font, captionFont = font, amountFont = font;
    juce::Path cleanTrace, colouredTrace, between, curve, used;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourView)
};
