/*
 * Turns one settings snapshot and view size into the dynamics page's curve, pixel positions and
 * drag values. The contour mapping is applied first (effectiveKnee, attackTime, releaseTime), and
 * reduction() scales the knee shape by the ratio's slope. x/y and their inverses convert between
 * dB and pixels, and attackX/releaseX and their inverses do the same for times on the log axes.
 * handlePosition() places the six handles from these values and hit() finds the one under a
 * pointer. dragValue() runs the same mappings backwards, so a handle dragged to a point yields the
 * parameter value that would draw it there.
 */
#include "editor/dynamics/CurveGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kl24
{
namespace
{
// The attack axis covers a factor of 8000 (0.05 to 400 ms) and the release axis a factor of 2000
// (5 ms to 10 s); dividing a log time ratio by these gives a 0 to 1 position along each axis.
constexpr double ln8000 = 8.987196820661973;
constexpr double ln2000 = 7.600902459542082;
// With lowestDb -72, this span puts +12 dB at the plot's top and right edges.
constexpr double span = 84.0; // dB from the bottom to the top of the plot

// A tiny view still divides by its plot size; keep the result finite.
double safe (double extent) noexcept { return std::abs (extent) > 1.0e-6 ? extent : 1.0e-6; }

// The knee shape at slope 1: 0 below the knee, the overshoot above it, a parabola in between.
double kneeShape (double over, double knee) noexcept
{
    // A zero or negative knee is hard: the reduction is just the overshoot, and nothing below the
    // threshold.
    if (knee <= 0.0)
        return std::max (over, 0.0);
    if (over <= -knee / 2.0)
        return 0.0;
    if (over >= knee / 2.0)
        return over;
    // a is the distance into the knee band. For knee 6 and over 0, a = 3 and the result is 9/12 =
    // 0.75 dB. At the upper edge a = knee gives knee/2, equal to over, so the parabola joins the
    // straight part without a step.
    const double a = over + knee / 2.0;
    return a * a / (2.0 * knee);
}
} // namespace

CurveGeometry::CurveGeometry (const tolvane::dynamics::CompressorParameters& settings, float width, float height) noexcept
    : snapshot (settings), w (width), h (height), plotWidth (width - 44.0f), plotHeight (height - 60.0f)
{
}

double CurveGeometry::effectiveKnee() const noexcept
{
    const double c = contourAmount();
    // Positive contour widens the knee by up to 6 dB, capped at 30. Negative contour narrows it by
    // up to half. For example, knee 10 at contour +100 gives 16, and at contour -100 gives 5.
    return c >= 0.0 ? std::min (snapshot.knee + 6.0 * c, 30.0) : snapshot.knee * (1.0 + c / 2.0);
}

// Contour scales attack by 2^c, from half at c = -1 to double at c = +1.
double CurveGeometry::attackTime() const noexcept { return snapshot.attack * std::pow (2.0, contourAmount()); }

double CurveGeometry::releaseTime() const noexcept { return snapshot.release * std::pow (2.5, contourAmount()); }

double CurveGeometry::reduction (double inputDb) const noexcept
{
    // For ratio 4 the slope is 0.75: a hard-knee input 10 dB over the threshold loses 7.5 dB and
    // comes out 2.5 dB over it.
    const double slope = 1.0 - 1.0 / snapshot.ratio;
    return slope * kneeShape (inputDb - snapshot.threshold, effectiveKnee());
}

double CurveGeometry::ratioInput() const noexcept
{
    const double t = snapshot.threshold;
    // The ratio handle sits 65 % of the way from the threshold to +12 dB, at least 6 dB past the
    // knee's upper edge, and never above +12. For threshold -20 this gives -20 + 20.8 = +0.8,
    // which is capped at +12 only when larger.
    return std::min (t + std::max (0.65 * (12.0 - t), effectiveKnee() / 2.0 + 6.0), 12.0);
}

double CurveGeometry::x (double dB) const noexcept { return 24.0 + plotWidth * (dB - lowestDb) / span; }

double CurveGeometry::y (double dB) const noexcept
{
    // Pixel y grows downwards, so higher levels are subtracted from the plot's bottom edge at 18 +
    // plotHeight.
    return 18.0 + plotHeight - plotHeight * (dB - lowestDb) / span;
}

// This is the inverse of x(). safe() keeps a view with a zero-width plot from dividing by zero.
double CurveGeometry::inputAt (double px) const noexcept { return (px - 24.0) / safe (plotWidth) * span + lowestDb; }

double CurveGeometry::outputAt (double py) const noexcept
{
    return (18.0 + plotHeight - py) / safe (plotHeight) * span + lowestDb;
}

double CurveGeometry::attackX (double ms) const noexcept
{
    // 0.05 ms maps to the plot's left edge and 400 ms to the divider at 40 % of the width.
    return 24.0 + 0.4 * plotWidth * std::log (ms / 0.05) / ln8000;
}

double CurveGeometry::attackAt (double px) const noexcept
{
    const double t = std::clamp ((px - 24.0) / safe (0.4 * plotWidth), 0.0, 1.0);
    // The pointer is clamped to the attack part, so positions outside it read as 0.05 or 400 ms.
    return 0.05 * std::exp (t * ln8000);
}

double CurveGeometry::releaseX (double ms) const noexcept
{
    // 5 ms maps to the divider and 10 s to the plot's right edge.
    return dividerX() + 0.6 * plotWidth * std::log (ms / 5.0) / ln2000;
}

double CurveGeometry::releaseAt (double px) const noexcept
{
    const double t = std::clamp ((px - dividerX()) / safe (0.6 * plotWidth), 0.0, 1.0);
    return 5.0 * std::exp (t * ln2000);
}

double CurveGeometry::burstDepth() const noexcept
{
    // This is the sketch's depth after a 400 ms burst charging with the attack time as time
    // constant. For attack 100 ms it is 18.72 × (1 − e^-4) ≈ 18.38 px.
    return envelopeSwing * (1.0 - std::exp (-400.0 / attackTime()));
}

juce::Point<float> CurveGeometry::handlePosition (int handle) const noexcept
{
    auto onCurve = [this] (double input)
    {
        return juce::Point<double> (x (input), y (targetOutput (input))).toFloat();
    };

    const double t = snapshot.threshold;
    const double e = envelopeTop();
    switch (handle)
    {
        case 0: return onCurve (t);
        case 1: return onCurve (ratioInput());
        case 2:
        {
            // The knee handle sits half the knee plus 5 dB right of the threshold. If that would
            // pass +12 dB, it moves to the left side instead.
            const double d = effectiveKnee() / 2.0 + 5.0;
            return onCurve (t + d > 12.0 ? t - d : t + d);
        }
        case 3:
        {
            double py = y (targetOutput (makeupInput()) + snapshot.makeup);
            // The makeup handle's y is kept between 22 and h − 46, so large makeup values pin it
            // at the track's ends.
            py = py < 22.0 ? 22.0 : std::min (py, static_cast<double> (h) - 46.0);
            return { makeupTrackX(), static_cast<float> (py) };
        }
        case 4: return juce::Point<double> (attackX (attackTime()), e + 11.833298).toFloat();
        case 5:
        {
            const double r = releaseTime();
            // The release axis starts at 5 ms, so at releaseX(r) the sketch has decayed for r − 5
            // ms with time constant r. This matches the curve paintEnvelope draws there.
            const double decay = r <= 5.0 ? 1.0 : std::exp (-(r - 5.0) / r);
            return juce::Point<double> (releaseX (r), e + burstDepth() * decay).toFloat();
        }
        default: return {};
    }
}

int CurveGeometry::hit (juce::Point<float> point) const noexcept
{
    int nearest = -1;
    // Starting at grabRadius limits hits to the radius. The strict comparison below lets an
    // earlier handle keep a tie.
    float best = grabRadius;
    for (int handle = 0; handle < 6; ++handle)
    {
        const float distance = handlePosition (handle).getDistanceFrom (point);
        if (distance < best)
        {
            best = distance;
            nearest = handle;
        }
    }
    return nearest;
}

double CurveGeometry::dragValue (int handle, juce::Point<float> pointer) const noexcept
{
    const double px = pointer.x, py = pointer.y;
    const double c = contourAmount();
    // An unknown handle leaves both values NaN, so the call returns NaN.
    double value = std::numeric_limits<double>::quiet_NaN();
    double current = value;

    switch (handle)
    {
        case 0:
            current = snapshot.threshold;
            value = std::clamp (inputAt (px), -60.0, 0.0);
            break;
        case 1:
        {
            current = snapshot.ratio;
            const double input = ratioInput();
            // v is the reduction the pointer asks for relative to a ratio-of-infinity reduction,
            // i.e. the slope; ratio = 1/(1 − v). Capping v at 0.95 limits the ratio to 20, and a
            // pointer above the unity line gives 1. Example: threshold -20, hard knee, input +0.8:
            // unity = 20.8, and a pointer at output -14.8 gives v = 15.6/20.8 = 0.75, so ratio 4.
            const double unity = kneeShape (input - snapshot.threshold, effectiveKnee());
            const double v = (input - outputAt (py)) / unity;
            value = v < 0.0 ? 1.0 : 1.0 / (1.0 - std::min (v, 0.95));
            break;
        }
        case 2:
        {
            current = snapshot.knee;
            // The handle's distance from the threshold minus 5 dB is half the effective knee. The
            // contour mapping of effectiveKnee() is then undone: knee = 2e − 6c for c ≥ 0, and
            // 2e/(1 + c/2) below.
            const double e = std::max (std::abs (inputAt (px) - snapshot.threshold) - 5.0, 0.0);
            value = std::clamp (c >= 0.0 ? 2.0 * e - 6.0 * c : 2.0 * e / (1.0 + c / 2.0), 0.0, 24.0);
            break;
        }
        case 3:
            current = snapshot.makeup;
            value = std::clamp (outputAt (py) - targetOutput (makeupInput()), -12.0, 24.0);
            break;
        case 4:
            current = snapshot.attack;
            // The contour factor is divided out so the stored attack is the raw parameter. At
            // contour +100, a pointer on 20 ms sets attack 10 ms.
            value = std::clamp (attackAt (px) / std::pow (2.0, c), 0.1, 100.0);
            break;
        case 5:
            current = snapshot.release;
            value = std::clamp (releaseAt (px) / std::pow (2.5, c), 10.0, 2000.0);
            break;
        default: break;
    }

    // A pointer the geometry cannot place (non-finite coordinates) leaves the value where it is.
    return std::isfinite (value) ? value : current;
}
} // namespace kl24
