// Review sheets of the dynamics and character pages on the LCD, in live-looking states made by a real
// processor: the curve compressing with its dot, with makeup, with handles hovered and dragged; the
// colour view clean, coloured at several amounts, without signal and bypassed.
#include "Sheet.h"

#include "editor/character/ColourView.h"
#include "editor/dynamics/DynamicsView.h"
#include "editor/screen/ScreenFont.h"
#include "PluginProcessor.h"
#include "ui/Lcd.h"
#include "ui/ScreenGeometry.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace kl24::gallery
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int tickSamples = 1600; // one 30 Hz display tick at 48 kHz

// Takes the value in the parameter's own units and converts it through the parameter's range to
// the normalised 0..1 value that setValueNotifyingHost expects.
void setValue (KL24Processor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Marks the meters as just written by a block, so the views treat them as live. */
void freshMeters (KL24Processor& p, float reductionDb, float detectorDb)
{
    p.gainReductionDb.store (reductionDb);
    p.detectorLevelDb.store (detectorDb);
    p.lastBlockMs.store (juce::Time::getMillisecondCounter());
    p.blockMs.store (10);
}

// Builds a synthetic event at the given position, with the view as both event and originating
// component and the same time and position for the press, so the view's mouse handlers can be
// driven without a real mouse.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, 1, false };
}

/** A component painted on the LCD, over its data area, with the glass on top. */
void paintOnScreen (juce::Graphics& g, juce::Component& view, juce::Point<float> cell, const juce::String& label)
{
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // Shifts the origin so the LCD area's top-left corner lands on the cell's corner; the clip
        // then keeps the LCD drawing inside its own area.
        g.addTransform (juce::AffineTransform::translation (cell - screen::area.getPosition().toFloat()));
        g.reduceClipRegion (screen::area);
        screen::drawLcd (g);
        {
            const juce::Graphics::ScopedSaveState inner (g);
            g.reduceClipRegion (screen::data);
            // The view is painted from its own zero origin, so it is moved to the top-left of the
            // data area and clipped there, and the glass is drawn afterwards so it lies over the
            // view.
            g.addTransform (juce::AffineTransform::translation (screen::data.getPosition().toFloat()));
            view.paintEntireComponent (g, false);
        }
        screen::drawGlass (g);
    }
    // The caption sits in an 18-pixel strip directly below the LCD area, as wide as that area.
    caption (g, { cell.x, cell.y + (float) screen::area.getHeight(), (float) screen::area.getWidth(), 18.0f }, label);
}

// Each cell is the LCD plus a gap: 377 by 208 pixels. Two columns and four rows give sheets of 2 ×
// 377 + 10 = 764 by 4 × 208 + 10 = 842 pixels.
constexpr float cellWidth = 357.0f + 20.0f;
constexpr float cellHeight = 178.0f + 30.0f;

// Example: cellAt (1, 2) = (10 + 377, 10 + 2 × 208) = (387, 426).
juce::Point<float> cellAt (int column, int row) { return { 10.0f + column * cellWidth, 10.0f + row * cellHeight }; }

//==============================================================================
struct DynamicsCase
{
    const char* label;
    std::function<void (KL24Processor&)> settings;
    float reductionDb, detectorDb;
    // Handle indices from DynamicsView; -1 means no handle is hovered or dragged in that case.
    int hover = -1, drag = -1;
};

void paintDynamics (juce::Graphics& g, float)
{
    const std::vector<DynamicsCase> cases {
        { "default, idle (stale meters)", [] (KL24Processor&) {}, 0.0f, -240.0f },
        { "compressing -24 dB 4:1, dot", [] (KL24Processor& p) {
              setValue (p, "threshold", -24.0f); setValue (p, "ratio", 4.0f); setValue (p, "knee", 6.0f); }, 7.4f, -12.0f },
        { "makeup +6 dB dashed, soft contour", [] (KL24Processor& p) {
              setValue (p, "threshold", -30.0f); setValue (p, "ratio", 3.0f); setValue (p, "makeup", 6.0f);
              setValue (p, "contour", 100.0f); setValue (p, "knee", 12.0f); }, 9.8f, -8.0f },
        { "hard knee 20:1, tight, makeup -6", [] (KL24Processor& p) {
              setValue (p, "threshold", -12.0f); setValue (p, "ratio", 20.0f); setValue (p, "knee", 0.0f);
              setValue (p, "makeup", -6.0f); setValue (p, "contour", -100.0f); setValue (p, "attack", 0.5f);
              setValue (p, "release", 1500.0f); }, 14.0f, 2.0f },
        { "threshold handle hovered", [] (KL24Processor& p) { setValue (p, "threshold", -20.0f); }, 3.1f, -16.0f, DynamicsView::threshold },
        { "ratio handle dragged", [] (KL24Processor& p) { setValue (p, "threshold", -20.0f); setValue (p, "ratio", 6.0f); },
          5.0f, -14.0f, -1, DynamicsView::ratio },
        { "attack hovered, release dragged", [] (KL24Processor& p) { setValue (p, "threshold", -40.0f); },
          12.0f, -20.0f, DynamicsView::attack, DynamicsView::release },
        { "threshold 0, knee 24 (knee handle left)", [] (KL24Processor& p) {
              setValue (p, "threshold", 0.0f); setValue (p, "knee", 24.0f); setValue (p, "makeup", 24.0f); }, 0.5f, -3.0f },
    };

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        // Each case gets its own processor and view, so settings and meter values from one case
        // never reach the next.
        KL24Processor processor;
        c.settings (processor);
        DynamicsView view (processor);
        view.font = screen::utilityFont (12.5f);
        view.setBounds (screen::data.withZeroOrigin());
        // The first case (0 dB reduction, -240 dB detector) skips this, leaving the processor's
        // meters as first constructed, which its label calls stale; every other case stores its
        // meter values as a fresh block.
        if (c.reductionDb > 0.0f || c.detectorDb > -240.0f)
            freshMeters (processor, c.reductionDb, c.detectorDb);
        // The press happens before the hover, so the "attack hovered, release dragged" case ends
        // with release held down and the pointer over attack.
        if (c.drag >= 0)
            view.mouseDown (eventAt (view, view.handlePosition (c.drag), juce::ModifierKeys::leftButtonModifier));
        if (c.hover >= 0)
            view.mouseMove (eventAt (view, view.handlePosition (c.hover), {}));
        // Cases fill the grid row by row: case 5 goes to column 5 % 2 = 1, row 5 / 2 = 2.
        paintOnScreen (g, view, cellAt (static_cast<int> (i % 2), static_cast<int> (i / 2)), c.label);
        // Ends any gesture the mouseDown began, before the view and the processor go out of scope
        // at the end of the iteration.
        view.finishGesture();
    }
}

//==============================================================================
struct ColourCase
{
    const char* label;
    float drive, warmth, amplitude;
    double frequency;
    bool bypass = false;
    // Extra ticks of zero input fed after the 30 ticks of tone.
    int silentTicks = 0;
};

void paintColour (juce::Graphics& g, float)
{
    const ColourCase cases[] {
        { "drive 0: CLEAN", 0.0f, 0.0f, 0.5f, 220.0 },
        { "drive 20, warmth 0", 20.0f, 0.0f, 0.5f, 220.0 },
        { "drive 50, warmth 60", 50.0f, 60.0f, 0.7f, 110.0 },
        { "drive 100, warmth 100", 100.0f, 100.0f, 0.9f, 330.0 },
        { "low note: LAST 20 ms window", 60.0f, 30.0f, 0.6f, 15.0 },
        { "silence: NO SIGNAL", 40.0f, 20.0f, 0.5f, 220.0, false, 12 },
        { "bypassed", 50.0f, 50.0f, 0.5f, 220.0, true },
        { "quiet input, drive 30", 30.0f, 10.0f, 0.02f, 440.0 },
    };

    int index = 0;
    for (const auto& c : cases)
    {
        KL24Processor processor;
        setValue (processor, "drive", c.drive);
        setValue (processor, "warmth", c.warmth);
        setValue (processor, "bypass", c.bypass ? 1.0f : 0.0f);
        // Prepared with one tick per block, so each processBlock call below matches one view
        // advance of 1/30 s.
        processor.prepareToPlay (sampleRate, tickSamples);
        ColourView view (processor);
        view.setFont (screen::utilityFont (12.5f));
        view.setBounds (screen::data.withZeroOrigin());

        juce::AudioBuffer<float> buffer (2, tickSamples);
        juce::MidiBuffer midi;
        double phase = 0.0;
        // Phase increment per sample; for 220 Hz it is 2π × 220 / 48000, about 0.0288 radians. The
        // phase carries across ticks, so the tone has no seams between blocks.
        const double step = juce::MathConstants<double>::twoPi * c.frequency / sampleRate;
        // 30 ticks of 1600 samples make one second of tone at 48 kHz; the silence case then feeds
        // 12 more ticks of zeros, 0.4 s.
        for (int tick = 0; tick < 30 + c.silentTicks; ++tick)
        {
            const bool silent = tick >= 30;
            for (int n = 0; n < tickSamples; ++n)
            {
                const float s = silent ? 0.0f : c.amplitude * static_cast<float> (std::sin (phase));
                phase += step;
                buffer.setSample (0, n, s);
                buffer.setSample (1, n, s);
            }
            processor.processBlock (buffer, midi);
            view.advance (1.0f / 30.0f);
        }
        // The caption adds the view's own amount text after the case label.
        paintOnScreen (g, view, cellAt (index % 2, index / 2), c.label + juce::String (": ") + view.amountText());
        ++index;
    }
}

// Registered at static initialisation, so both sheets are in sheets() before anything reads the
// list; the name is the output file name without extension.
const Registration dynamicsSheet ({ "view-dynamics", static_cast<int> (2 * cellWidth + 10), static_cast<int> (4 * cellHeight + 10), paintDynamics });
const Registration colourSheet ({ "view-character", static_cast<int> (2 * cellWidth + 10), static_cast<int> (4 * cellHeight + 10), paintColour });
} // namespace
} // namespace kl24::gallery
