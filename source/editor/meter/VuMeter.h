#pragma once

#include "editor/meter/MeterTaps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24::meter
{
/** The VU needle: ballistics of the output's mean square, the needle angle against the VU reference
    and the repaints of the needle's old and new places. */
class VuMeter
{
public:
    /** Millisecond time from a high-resolution counter. */
    using Clock = std::function<double()>;

    VuMeter (KL24Processor& processor, juce::Component& editor);

    /** Where time comes from; the high-resolution millisecond counter unless replaced. */
    Clock clock;

    /** Timer step 1: takes the VU sums, moves the smoothed power and, on the METER page, repaints the needle
        when it moved by more than a quarter pixel at its tip. Returns the area it repainted (empty for none). */
    juce::Rectangle<int> tick (bool onMeterPage);

    /** Whether the processor's reference differs from the one last applied (or either is not a number). */
    bool referenceChanged() const noexcept;

    /** Applies a reference to the processor (validated) and sets the needle at once, without ballistics;
        repaints the face on the METER page. Returns the reference now in force. */
    float applyReference (float reference, bool onMeterPage);

    /** The needle angle for the current level and the processor's reference. */
    float needleAngle() const noexcept;

    /** The angle the needle was last painted at (1e9 before the first tick). */
    float paintedAngle() const noexcept { return angle; }

    /** The smoothed mean square of the output. */
    double power() const noexcept { return vuPower; }

    /** The smoothed level: the square root of the power. */
    float level() const noexcept { return vuLevel; }

    /** The reference last applied (1e9 before the first). */
    float appliedReference() const noexcept { return applied; }

    /** The smoothing factor of the first tick, for a tick of 1/60 s. */
    static constexpr double firstTickFactor = 0.1946273717669984;

    /** Time constant of the ballistics in seconds. */
    static constexpr double timeConstant = 0.077;

private:
    KL24Processor& processor;
    juce::Component& editor;
    MeterTaps taps;

    double vuPower = 0.0;
    float vuLevel = 0.0f;
    float angle = 1.0e9f;
    double lastTime = 0.0;
    bool ticked = false;
    float applied = 1.0e9f;
};
} // namespace kl24::meter
