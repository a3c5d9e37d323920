/*
 * Drives the character page: a capture of clean against coloured samples, the drive stage's static
 * curve, and an amount readout with a segmented bar. Each display tick, `advance` pulls drive
 * frames and a capture from `processor.compressor`. It folds the frames into smoothed clean and
 * difference powers, which give the amount in dB. It folds the capture into the shading and the
 * vertical scale. It then compares the inputs of five picture parts with the last tick and queues
 * only the parts that changed for `takeChangedAreas`. `paint` draws from that state alone.
 * Telemetry is opened in the constructor and closed in the destructor.
 */
#include "editor/character/ColourView.h"

#include "editor/Tips.h"
#include "PluginProcessor.h"
#include "ui/ScreenPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace
{
using namespace kl24::screen;

// 1 - exp(-1/12): a one-pole average over about 12 frames (120 ms).
constexpr double frameSmoothing = 0.07995558537067671;
// Frames more than this many indices behind the newest are dropped unread.
constexpr int framesBehindLimit = 200;
// Signal counts as present while fewer than this many consecutive frames have been quiet.
constexpr int silentFrameLimit = 15;
// Seconds without any frame before the signal counts as lost.
constexpr float noFramesAfter = 0.1f;
// Seconds without a capture, while there is no signal, before the wave and its shading are hidden.
constexpr float waveHiddenAfter = 0.3f;
constexpr float readoutInterval = 0.125f;
// The readout holds the floor until the amount rises above −57 dB. Once off the floor, it returns
// only at −59.5 dB or below. Between the two, the readout keeps its current state, so it does not
// flicker.
constexpr float floorDb = -60.0f;
constexpr float leaveFloorAboveDb = -57.0f;
constexpr float backToFloorDb = -59.5f;

// NaN, infinities, zero and negative powers all become 0, so one bad frame cannot poison the
// smoothed powers.
double finitePower (double value) noexcept { return std::isfinite (value) && value > 0.0 ? value : 0.0; }

float finiteSample (float value) noexcept { return std::isfinite (value) ? value : 0.0f; }

// The drive stage's static curve (no DC tracking, no oversampling) for drive and warmth as 0..1.
// A fingerprint of what the wave display draws from a capture: equal captures draw the same.
std::uint64_t waveHash (const tolvane::dynamics::ScopeCapture& c) noexcept
{
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h] (const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    // A negative length counts as 0. The byte counts are also capped at each buffer's size, so
    // hashing never reads past a vector.
    const auto n = static_cast<std::size_t> (std::max (c.length, std::int32_t { 0 }));
    // Length and the trigger flag are hashed as well, because point spacing and the caption depend
    // on them even when the samples match.
    mix (&c.length, sizeof c.length);
    mix (&c.triggered, sizeof c.triggered);
    mix (c.clean.data(), std::min (n, c.clean.size()) * sizeof (float));
    mix (c.coloured.data(), std::min (n, c.coloured.size()) * sizeof (float));
    return h;
}

// Blends the identity u with a symmetric tanh and a tanh offset by 0.3, with `k` choosing between
// the two. `d` = 0 gives the straight line u. The gain in dB is 12·c^1.5. For example, c = 1 gives
// 12 dB (about 3.98×), and c = 0.25 gives 1.5 dB (about 1.19×).
struct ShapeCurve
{
    ShapeCurve (double driveAmount, double warmthAmount) noexcept
        : d (driveAmount), k (warmthAmount)
    {
        const double c = std::clamp (d, 0.0, 1.0);
        gain = std::pow (10.0, 12.0 * c * std::sqrt (c) / 20.0);
        // Subtracting tanh(0.3) makes the offset tanh pass through zero. Dividing by (1 − t²)·gain
        // gives it unit slope there, as the symmetric branch has. The curve therefore keeps slope
        // 1 at the origin for every drive and warmth.
        t = std::tanh (0.3);
    }

    double operator() (double u) const noexcept
    {
        const double sym = std::tanh (gain * u) / gain;
        const double asym = (std::tanh (gain * u + 0.3) - t) / ((1.0 - t * t) * gain);
        return u + d * (sym + (asym - sym) * k - u);
    }

    double d, k, gain, t;
};

// Indexed by the `Text` enum below, whose order must match this array. The strings are built once,
// so painting allocates none of them.
const juce::String& text (int which)
{
    static const juce::String texts[] = { "CHARACTER", "CLEAN", "COLOURED", "DIFFERENCE", "LAST 20 ms", "WAVE",
                                          "CURVE  IN > OUT", "AMOUNT", "BYPASSED", "NO SIGNAL" };
    return texts[which];
}

enum Text
{
    title,
    cleanLegend,
    colouredLegend,
    differenceLegend,
    lastWindow,
    wave,
    curveCaption,
    amountLabel,
    bypassedText,
    noSignalText
};
} // namespace

// Prebuilds every "N %" readout string, so `amountText` never formats a number while painting.
ColourView::ColourView (KL24Processor& p) : processor (p)
{
    setName ("Colour view");
    setTooltip (kl24::tips::lookup ("Character page"));
    for (std::size_t i = 0; i < percentTexts.size(); ++i)
        percentTexts[i] = juce::String (static_cast<int> (i)) + " %";
    deriveFonts();
    processor.compressor.openTelemetry();
}

// Closes the telemetry opened in the constructor.
ColourView::~ColourView() { processor.compressor.closeTelemetry(); }

void ColourView::setFont (juce::Font newFont)
{
    font = std::move (newFont);
    deriveFonts();
    repaint();
}

juce::String ColourView::getTooltip() { return tooltipAt (getMouseXYRelative().y); }

// Rows from `amountRowTop` downward get the amount readout's tip; everything above gets the page's
// tip.
juce::String ColourView::tooltipAt (int y)
{
    return kl24::tips::lookup (y >= amountRowTop ? "Character AMOUNT readout" : "Character page");
}

void ColourView::deriveFonts()
{
    titleFont = font.withHeight (12.5f);
    legendFont = font.withHeight (9.0f);
    captionFont = font.withHeight (8.5f);
    amountFont = font.withHeight (10.0f);
}

//==============================================================================
void ColourView::restart() noexcept
{
    // `silentFrames` starts far above the limit, so signal stays off until a loud frame resets it
    // to 0. `scale` 0 hides the traces until a capture sets it.
    cleanPower = differencePower = 0.0;
    silentFrames = 1000;
    amount = floorDb;
    shade = 0.0f;
    shownAmount = floorDb;
    atFloor = true;
    signal = false;
    waveValid = false;
    scale = 0.0f;
}

bool ColourView::takeFrames (std::span<const tolvane::dynamics::DriveFrame> newFrames, std::int32_t latestFrameIndex) noexcept
{
    bool taken = false;
    for (const auto& frame : newFrames)
    {
        // Compared in 64 bits, so the subtraction cannot overflow.
        if (static_cast<std::int64_t> (latestFrameIndex) - frame.index > framesBehindLimit)
            continue; // backlog after a stall

        // A `lastIndex` of 0 is never treated as a gap, so the very first frame is accepted as
        // continuing.
        if (frame.generation != lastGeneration || (lastIndex != 0 && frame.index != lastIndex + 1))
        {
            // A restart of the engine's telemetry, or frames went missing: never mix old and new.
            restart();
            lastGeneration = frame.generation;
        }
        lastIndex = frame.index;

        // Frames still advance the index and generation while bypassed, so continuity is tracked
        // across the bypass, but the powers are left alone.
        if (bypassed)
            continue;

        const double clean = finitePower (frame.cleanMeanSquare);
        const double difference = finitePower (frame.differenceMeanSquare);
        // One-pole smoothing with a weight of about 0.08 per frame. A step from 0 to 1 reads about
        // 0.08 after one frame and about 0.63 after 12.
        cleanPower += (clean - cleanPower) * frameSmoothing;
        differencePower += (difference - differencePower) * frameSmoothing;
        // A difference decayed below 1e-30 becomes exactly 0, so the amount drops to the floor
        // through the `differencePower > 0` check instead of reading a vanishing ratio.
        if (differencePower < 1.0e-30)
            differencePower = 0.0;
        // A clean mean square above 1e-12 counts as sound. The silent count is capped so that it
        // cannot overflow during long silence.
        silentFrames = clean > 1.0e-12 ? 0 : std::min (silentFrames + 1, 1000000);
        taken = true;
    }
    return taken;
}

// Returns true when the readout must refresh at once, which here means only while bypassed.
bool ColourView::takeCapture (float dt, const tolvane::dynamics::ScopeCapture* newCapture)
{
    if (newCapture == nullptr)
    {
        sinceCapture = std::min (sinceCapture + dt, 1.0e6f);
        if (bypassed)
        {
            waveValid = false;
            shade = 0.0f;
            return true;
        }
        if (! signal && sinceCapture > waveHiddenAfter)
        {
            waveValid = false;
            shade = 0.0f;
        }
        return false;
    }

    // `advance` without frames passes `&capture` itself, and the self-copy is skipped.
    if (newCapture != &capture)
        capture = *newCapture; // keeps the preallocated capacity
    const float elapsed = std::min (sinceCapture + dt, 1.0e6f);
    const auto available = static_cast<std::int32_t> (std::min (capture.clean.size(), capture.coloured.size()));
    // The length is clamped to the shorter buffer and written back. The hash, `usedRange` and
    // `paintScope` all loop to `capture.length`, so this clamp keeps them in bounds.
    const int n = std::clamp (capture.length, std::int32_t { 0 }, available);
    capture.length = n;
    for (int i = 0; i < n; ++i)
    {
        capture.clean[static_cast<std::size_t> (i)] = finiteSample (capture.clean[static_cast<std::size_t> (i)]);
        capture.coloured[static_cast<std::size_t> (i)] = finiteSample (capture.coloured[static_cast<std::size_t> (i)]);
    }

    captureHash = waveHash (capture);

    if (bypassed)
    {
        // While bypassed, the time since the last accepted capture keeps growing rather than
        // restarting.
        sinceCapture = elapsed;
        waveValid = false;
        shade = 0.0f;
        return true;
    }

    sinceCapture = 0.0f;
    // A line needs at least two samples.
    waveValid = n >= 2;
    float peak = 0.0f, widest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float clean = capture.clean[static_cast<std::size_t> (i)];
        const float coloured = capture.coloured[static_cast<std::size_t> (i)];
        peak = std::max ({ peak, std::abs (clean), std::abs (coloured) });
        widest = std::max (widest, std::abs (coloured - clean));
    }

    // A difference of 1 % of the peak or more shades fully.
    const float target = peak > 1.0e-9f ? std::min (widest / (0.01f * peak), 1.0f) : 0.0f;
    // Time-based one-pole with a 0.1 s constant over the time since the previous capture, so the
    // fade rate does not depend on how often captures arrive. An elapsed time of 0.1 s closes
    // about 63 % of the gap.
    shade += (target - shade) * (1.0f - std::exp (-elapsed / 0.1f));
    if (shade < 0.002f && target <= 0.0f)
        shade = 0.0f;
    // The scale jumps to a higher peak at once and otherwise decays with a 0.08 s constant. For
    // example, with scale 1, peak 0.5 and 0.08 s elapsed, it becomes about 0.684.
    scale = peak > scale ? peak : scale + (peak - scale) * (1.0f - std::exp (-elapsed / 0.08f));
    return false;
}

void ColourView::updateReadout (float dt, bool force) noexcept
{
    sinceReadout += dt;
    // Without signal, the shown amount follows at once, so "NO SIGNAL" and its return are not held
    // back by the interval.
    if (sinceReadout >= readoutInterval || force || ! signal)
    {
        sinceReadout = 0.0f;
        shownAmount = amount;
        atFloor = atFloor ? amount <= leaveFloorAboveDb : amount <= backToFloorDb;
    }
}

void ColourView::advance (float seconds)
{
    auto& engine = processor.compressor;
    const int count = engine.takeFrames (frames);
    const auto latest = engine.getLatestFrameIndex();
    // The capture is read into the member `capture`, which the second `advance` recognises and
    // does not copy again.
    const bool captured = engine.isCaptureReady() && engine.takeCapture (capture);
    advance (seconds, std::span (frames.data(), static_cast<std::size_t> (count)), latest, captured ? &capture : nullptr);
}

void ColourView::advance (float seconds, std::span<const tolvane::dynamics::DriveFrame> newFrames,
                          std::int32_t latestFrameIndex, const tolvane::dynamics::ScopeCapture* newCapture)
{
    // NaN becomes 0, and long gaps are capped at 0.25 s, so one late tick moves the smoothing by
    // at most that much.
    const float dt = std::isfinite (seconds) ? std::clamp (seconds, 0.0f, 0.25f) : 0.0f;
    // The view counts as bypassed when either the processor's own flag is set or the bypass
    // parameter is at 0.5 or above.
    bypassed = processor.processingBypassed.load() || processor.reader.bypass->load() >= 0.5f;

    const bool taken = takeFrames (newFrames, latestFrameIndex);
    if (bypassed)
    {
        // The generation is kept across `restart`, and `lastIndex` is untouched by it, so frames
        // after the bypass ends continue the sequence rather than triggering another reset.
        const auto generation = lastGeneration;
        restart();
        lastGeneration = generation;
        amount = floorDb;
        sinceFrames = 10.0f;
    }
    else if (taken)
    {
        sinceFrames = 0.0f;
        signal = silentFrames < silentFrameLimit;
        amount = floorDb;
        if (signal && differencePower > 0.0 && cleanPower > 0.0)
        {
            // For example, a difference power one ten-thousandth of the clean power gives −40 dB.
            // The result is kept within −60 to +12 dB.
            const double db = 10.0 * std::log10 (differencePower / cleanPower);
            if (std::isfinite (db))
                amount = static_cast<float> (std::clamp (db, -60.0, 12.0));
        }
    }
    else
    {
        // With no frames at all, the signal counts as lost once more than 0.1 s has passed.
        sinceFrames = std::min (sinceFrames + dt, 1.0e6f);
        if (sinceFrames > noFramesAfter)
            signal = false;
    }

    const bool force = takeCapture (dt, newCapture);
    updateReadout (dt, force);

    // The display timer repaints what changed (takeChangedAreas), with the fringes around it.
    const auto inputs = pictureInputs();
    const auto parts = pictureParts();
    // Each input row pairs with the part at the same index. Only the rows that differ from the
    // last tick add their rectangle.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i] != seenInputs[i])
            changedAreas.add (parts[i]);
    seenInputs = inputs;
}

// Rows follow the order of `pictureParts`: scope, scope caption, curve, amount text, bar. Unused
// slots are zero, so comparing whole rows stays exact.
std::array<std::array<double, 7>, 5> ColourView::pictureInputs() const noexcept
{
    const auto& r = processor.reader;
    // The traces are drawn only above this scale, so a scale decaying below it changes nothing.
    const double shownScale = scale > 0.000001f ? scale : 0.0f;
    const double wave = waveValid ? 1.0 : 0.0;
    const auto [lo, hi] = usedRange();
    // Without a trace drawn (silence keeps the scale at 0) the samples are not in the picture: a new
    // capture of silence changes nothing there.
    const auto traced = waveValid && shownScale > 0.0 && capture.length > 0 ? captureHash : std::uint64_t { 0 };
    // The 64-bit hash is split into two 32-bit halves, each of which a double holds exactly; the
    // whole value would not fit.
    return { { { wave, shownScale, shade, static_cast<double> (traced >> 32), static_cast<double> (traced & 0xffffffffu) },
               { waveValid && ! capture.triggered ? 1.0 : 0.0 },
               { r.drive->load(), r.warmth->load(), wave, bypassed ? 1.0 : 0.0, shade, lo, hi },
               { bypassed ? 1.0 : 0.0, signal ? 1.0 : 0.0, atFloor ? 1.0 : 0.0, shownAmount },
               { static_cast<double> (litSegments()) } } };
}

// These rectangles must match those in `paint`, `paintScope` and `paintShape`, or a changed part
// would be repainted in the wrong place.
std::array<juce::Rectangle<int>, 5> ColourView::pictureParts() const
{
    const float w = static_cast<float> (getWidth());
    const float half = std::max ((w - 8.0f) / 2.0f, 0.0f);
    const auto part = [] (juce::Rectangle<float> r, int margin) { return r.getSmallestIntegerContainer().expanded (margin); };
    // The curve's strokes are not clipped to their box and may reach past it by half their width.
    return { part ({ 0.0f, 31.0f, half, 62.0f }, 1), part ({ 0.0f, 94.0f, half, 11.0f }, 1),
             part ({ 8.0f + half, 31.0f, half, 62.0f }, 2), part ({ 0.0f, 106.0f, w, 12.0f }, 1),
             part ({ 0.0f, 122.0f, w, 6.0f }, 1) };
}

// Both bounds start at 0, so the range always contains 0. It is limited to −1..1, the domain of
// the drawn curve.
std::pair<float, float> ColourView::usedRange() const noexcept
{
    float hi = 0.0f, lo = 0.0f;
    for (int i = 0; i < capture.length; ++i)
    {
        hi = std::max (hi, capture.clean[static_cast<std::size_t> (i)]);
        lo = std::min (lo, capture.clean[static_cast<std::size_t> (i)]);
    }
    return { std::max (lo, -1.0f), std::min (hi, 1.0f) };
}

juce::RectangleList<int> ColourView::takeChangedAreas()
{
    // The first call returns the whole view, so the first paint covers everything.
    if (std::exchange (firstLook, false))
        changedAreas = getLocalBounds();
    changedAreas.consolidate();
    return std::exchange (changedAreas, {});
}

//==============================================================================
const juce::String& ColourView::percentText (int percent) const
{
    // Out-of-range percentages use the nearest prebuilt text. For example, an amount above 0 dB
    // clamps to the last one.
    return percentTexts[static_cast<std::size_t> (std::clamp (percent, 0, static_cast<int> (percentTexts.size()) - 1))];
}

juce::String ColourView::amountText() const
{
    if (bypassed)
        return text (bypassedText);
    if (! signal)
        return text (noSignalText);
    if (atFloor)
        return text (cleanLegend);
    // Maps −60 dB to 0 % and 0 dB to 100 %. For example, −30 dB reads 50 %.
    return percentText (juce::roundToInt ((shownAmount + 60.0f) / 60.0f * 100.0f));
}

int ColourView::litSegments() const noexcept
{
    if (! signal || bypassed)
        return 0;
    // `ceil` lights at least one segment for any amount above the floor. For example, −59.9 dB
    // lights one segment, and −60 dB lights none.
    const float lit = segments * std::clamp ((amount + 60.0f) / 60.0f, 0.0f, 1.0f);
    return std::clamp (static_cast<int> (std::ceil (lit)), 0, segments);
}

void ColourView::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float half = std::max ((w - 8.0f) / 2.0f, 0.0f);
    const auto left = juce::Justification::centredLeft;

    // Whatever the caller's clip, nothing lands outside the view.
    const juce::Graphics::ScopedSaveState whole (g);
    g.reduceClipRegion (getLocalBounds());

    g.setColour (ink);
    g.setFont (titleFont);
    g.drawText (text (title), juce::Rectangle<float> (0.0f, 0.0f, 174.0f, 14.0f), left, true);

    // Legend
    g.setFont (legendFont);
    g.setColour (ink.withAlpha (0.32f));
    g.fillRect (0.0f, 23.5f, 12.0f, 1.4f);
    g.setColour (accent);
    g.fillRect (62.0f, 23.5f, 12.0f, 1.4f);
    g.setColour (accent.withAlpha (0.3f));
    g.fillRect (146.0f, 21.5f, 12.0f, 5.0f);
    g.setColour (inkSoft);
    g.drawText (text (cleanLegend), juce::Rectangle<float> (16.0f, 18.0f, 40.0f, 12.0f), left, false);
    g.drawText (text (colouredLegend), juce::Rectangle<float> (78.0f, 18.0f, 60.0f, 12.0f), left, false);
    g.drawText (text (differenceLegend), juce::Rectangle<float> (162.0f, 18.0f, 80.0f, 12.0f), left, false);

    paintScope (g, { 0.0f, 31.0f, half, 62.0f });
    paintShape (g, { 8.0f + half, 31.0f, half, 62.0f });

    // Captions
    g.setFont (captionFont);
    g.setColour (inkSoft);
    g.drawText (text (waveValid && ! capture.triggered ? lastWindow : wave), juce::Rectangle<float> (0.0f, 94.0f, half, 11.0f),
                juce::Justification::centred, false);
    g.drawText (text (curveCaption), juce::Rectangle<float> (8.0f + half, 94.0f, half, 11.0f), juce::Justification::centred, false);

    // Amount: the text follows the shown amount, the bar every tick
    g.setFont (amountFont);
    g.setColour (ink);
    g.drawText (text (amountLabel), juce::Rectangle<float> (0.0f, 106.0f, 120.0f, 12.0f), left, false);
    g.drawText (amountText(), juce::Rectangle<float> (w - 90.0f, 106.0f, 90.0f, 12.0f), juce::Justification::centredRight, false);

    const int lit = litSegments();
    for (int i = 0; i < segments; ++i)
    {
        g.setColour (i < lit ? accent : inkFaint);
        // Each segment is one n-th of the width, less a 1.5-unit gap.
        g.fillRect (static_cast<float> (i) * w / segments, 122.0f, w / segments - 1.5f, 6.0f);
    }
}

void ColourView::paintScope (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float cy = y + H / 2.0f;

    g.setColour (inkFaint);
    g.drawRect (area, 0.8f);
    g.drawLine (x, std::round (cy), x + W, std::round (cy), 0.8f);

    const int n = capture.length;
    const float usable = std::max (W - 4.0f, 0.0f);
    const auto pointsAcross = static_cast<int> (4.0f * usable);
    // Below a quarter pixel of usable width there is no room for a trace.
    if (! waveValid || scale <= 0.000001f || n <= 0 || pointsAcross <= 0)
        return;

    // Maps the current scale to 45 % of the height on each side of the centre line, so the peak
    // fills 90 % of the box.
    const float s = 0.45f * H / scale;
    // Decimates to about four points per pixel of usable width.
    const int step = std::max (1, n / pointsAcross);
    // Samples are spread across the box with a 2-unit inset on each side.
    const float spacing = usable / static_cast<float> (std::max (n, 2) - 1);
    auto point = [&] (int i, const std::vector<float>& samples)
    {
        return juce::Point<float> (x + 2.0f + static_cast<float> (i) * spacing, cy - samples[static_cast<std::size_t> (i)] * s);
    };

    cleanTrace.clear();
    colouredTrace.clear();
    between.clear();
    int last = 0;
    for (int i = 0; i < n; i += step)
    {
        if (i == 0)
        {
            cleanTrace.startNewSubPath (point (i, capture.clean));
            colouredTrace.startNewSubPath (point (i, capture.coloured));
            between.startNewSubPath (point (i, capture.clean));
        }
        else
        {
            cleanTrace.lineTo (point (i, capture.clean));
            colouredTrace.lineTo (point (i, capture.coloured));
            between.lineTo (point (i, capture.clean));
        }
        last = i;
    }
    if (last == 0)
        return; // a single point

    // Since `last` was reached in steps of `step` from 0, walking back visits the same indices.
    // The closed path then runs forward along the clean trace and back along the coloured one,
    // enclosing the area between them.
    for (int i = last; i >= 0; i -= step)
        between.lineTo (point (i, capture.coloured));
    between.closeSubPath();

    const juce::PathStrokeType stroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.toNearestInt());
    // The fill fades with `shade`, so a capture with no difference between the traces shows no
    // shading.
    g.setColour (accent.withAlpha (0.3f * shade));
    g.fillPath (between);
    g.setColour (ink.withAlpha (0.32f));
    g.strokePath (cleanTrace, stroke);
    if (shade > 0.0f)
    {
        g.setColour (accent.withAlpha (shade));
        g.strokePath (colouredTrace, stroke);
    }
}

void ColourView::paintShape (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float cy = y + H / 2.0f;

    g.setColour (inkFaint);
    g.drawRect (area, 0.8f);
    // The diagonal is the unchanged response, against which the curve is read.
    g.drawLine (x, y + H, x + W, y, 0.6f);

    const auto& r = processor.reader;
    // Drive and warmth parameters are read in percent and scaled to 0..1.
    const ShapeCurve out (static_cast<double> (r.drive->load()) / 100.0, static_cast<double> (r.warmth->load()) / 100.0);
    auto at = [&] (double u)
    {
        return juce::Point<float> (x + W * static_cast<float> (u + 1.0) / 2.0f, cy - static_cast<float> (out (u)) * H / 2.0f);
    };

    curve.clear();
    curve.startNewSubPath (at (-1.0));
    for (int j = 1; j <= 120; ++j)
        curve.lineTo (at (-1.0 + j / 60.0));
    g.setColour (ink);
    g.strokePath (curve, juce::PathStrokeType (1.1f));

    if (! waveValid || bypassed)
        return;

    const auto [lo, hi] = usedRange();
    // A range narrower than 0.01, such as near-silence, is too short to mark.
    if (hi - lo < 0.01f)
        return;

    used.clear();
    used.startNewSubPath (at (lo));
    for (int j = 1; j <= 60; ++j)
        used.lineTo (at (lo + j * static_cast<double> (hi - lo) / 60.0));
    // The used span's colour moves from the clean grey towards the accent as `shade` grows.
    g.setColour (ink.withAlpha (0.32f).interpolatedWith (accent, shade));
    g.strokePath (used, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
