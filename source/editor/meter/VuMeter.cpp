/*
 * Smooths the output's mean square into a VU level and repaints the needle only when its tip moves
 * visibly. applyReference sets the needle straight to its new angle.
 */
#include "editor/meter/VuMeter.h"

#include "editor/meter/VuFace.h"
#include "PluginProcessor.h"

#include <cmath>

namespace kl24::meter
{
VuMeter::VuMeter (KL24Processor& p, juce::Component& e)
    : clock ([] { return juce::Time::getMillisecondCounterHiRes(); }), processor (p), editor (e), taps (p)
{
}

juce::Rectangle<int> VuMeter::tick (bool onMeterPage)
{
    const double now = clock();
    const double seconds = std::max ((now - lastTime) * 0.001, 0.0);
    // This is one-pole smoothing with k = 1 - exp (-dt / 0.077). At dt = 1/60 s this equals
    // firstTickFactor, which is used on the first tick and whenever the interval is not finite.
    const double k = ticked && std::isfinite (seconds) ? 1.0 - std::exp (-seconds / timeConstant) : firstTickFactor;
    lastTime = now;
    ticked = true;

    const auto take = taps.takeVu();
    const double target = take.measured ? take.meanSquare : 0.0;
    vuPower += k * (target - vuPower);
    // Tiny or NaN power is flushed to 0.
    if (! (vuPower >= 1.0e-20))
        vuPower = 0.0;
    vuLevel = static_cast<float> (std::sqrt (vuPower));

    if (! onMeterPage)
        return {};

    const float next = needleAngle();
    // The angle whose arc, at the needle tip's radius, is a quarter pixel long.
    const float quarterPixel = 0.25f / (vuFace().radius + 9.0f);
    if (! (std::abs (next - angle) > quarterPixel))
        return {};

    // The old angle is limited to ±1 so the initial 1e9 still gives a sensible rectangle; that 1e9
    // forces a repaint on the first tick on the page unless applyReference placed the needle
    // before.
    const auto area = needleArea (next).getUnion (needleArea (juce::jlimit (-1.0f, 1.0f, angle)));
    angle = next;
    editor.repaint (area);
    return area;
}

bool VuMeter::referenceChanged() const noexcept
{
    const float current = taps.vuReference();
    return std::isnan (current) || std::isnan (applied) || ! juce::exactlyEqual (current, applied);
}

float VuMeter::applyReference (float reference, bool onMeterPage)
{
    processor.vuReference.exchange (KL24Processor::validVuReference (reference));
    applied = processor.vuReference.load();

    if (onMeterPage)
        editor.repaint (vuFace().face.getSmallestIntegerContainer().expanded (3));

    angle = needleAngle();
    return applied;
}

float VuMeter::needleAngle() const noexcept { return needleAngleFor (relativeLevel (vuLevel, taps.vuReference())); }
} // namespace kl24::meter
