// Review sheets of the meter displays in live-looking states made by a real processor playing the generated
// loop while the editor's timer steps run: the METER page (idle, compressing, pinned, over 30 dB), the
// SIDECHAIN page (internal, external routed and not), the about page, and the panel's two peak meters.
#include "Sheet.h"

#include "BinaryData.h"
#include "DefaultSignal.h"
#include "editor/MeterDisplays.h"
#include "PluginProcessor.h"
#include "ui/Lcd.h"
#include "ui/LegendFont.h"
#include "ui/PanelArt.h"
#include "ui/RackLookAndFeel.h"
#include "ui/ScreenGeometry.h"

#include <functional>
#include <vector>

namespace kl24::gallery
{
namespace
{
// Rate for both the generated loop and prepareToPlay, so the loop plays at its own speed.
constexpr double sampleRate = 48000.0;
constexpr int tickSamples = 800; // one 60 Hz timer tick at 48 kHz

// The plain value goes through the parameter's own range to 0..1, e.g. a threshold of -24 dB; the
// id must name a parameter of the processor, as the pointer is used as returned.
void setValue (KL24Processor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// One look-and-feel for every LiveMeters, whose utility font the displays draw with.
RackLookAndFeel& lookAndFeel()
{
    static RackLookAndFeel laf;
    return laf;
}

// Eight seconds of generated signal, 384000 samples at 48 kHz, built once and shared; play wraps
// around it.
const juce::AudioBuffer<float>& loop()
{
    static const auto signal = kl24::render::makeDefaultSignal (sampleRate, 8.0);
    return signal;
}

/** A processor with its displays, run through the editor's timer steps for some seconds of audio. */
struct LiveMeters
{
    KL24Processor processor;
    juce::Component editor;
    int page = 0;
    // A simulated millisecond clock handed to the VU ballistics through vuClock; each tick adds
    // 1000/60 ms, so the needle moves at the played rate, not at the speed the tool runs.
    double now = 1000.0;
    // Declared after processor, editor and page so those exist when the displays are built; the
    // lambda reads page each time it is called, so a page set later still counts.
    MeterDisplays displays { processor, editor, [this] { return page; } };

    LiveMeters()
    {
        displays.setFontSource ([] (float height) { return lookAndFeel().utilityFont (height); });
        displays.vuClock() = [this] { return now; };
    }

    // Two stereo inputs and one stereo output, so getTotalNumInputChannels is 4 and play fills the
    // second pair with the key; call it before play, which sizes its buffer from that count.
    void routeSidechain()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
    }

    /** Plays the loop (scaled by gain; the sidechain, when routed, carries it scaled by keyGain) for some seconds. */
    void play (double seconds, float gain, float keyGain = 0.0f, int offset = 0)
    {
        // Prepared on every call, with one timer tick of audio per block.
        processor.prepareToPlay (sampleRate, tickSamples);
        // Reads the processor's reference now, so a value stored before play, such as -8 dBFS,
        // reaches the displays before the first tick.
        displays.chooseVuReference (processor.vuReference.load());
        const auto& source = loop();
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), tickSamples);
        juce::MidiBuffer midi;
        // For example 2.35 s gives 141 ticks, 112800 samples.
        const int ticks = juce::roundToInt (seconds * 60.0);
        for (int t = 0; t < ticks; ++t)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < tickSamples; ++i)
                {
                    // The offset moves the start into the loop and the modulo wraps; with offset
                    // 9000, tick 20, sample 0 reads sample 25000.
                    const int at = (offset + t * tickSamples + i) % source.getNumSamples();
                    // Channels 0 and 1 carry the loop at gain; channels 2 and 3, present only when
                    // routed, carry the same loop channels at keyGain, which defaults to silence.
                    buffer.setSample (c, i, source.getSample (c % 2, at) * (c < 2 ? gain : keyGain));
                }
            processor.processBlock (buffer, midi);
            // Every second tick is a half-rate one, so the slower meters update at 30 Hz as in the
            // editor.
            timerTick (t % 2 == 1);
        }
    }

    /** Timer ticks with no audio (the host stopped). */
    void idle (double seconds)
    {
        for (int t = 0; t < juce::roundToInt (seconds * 60.0); ++t)
            timerTick (t % 2 == 1);
    }

    // VU ballistics run on every 60 Hz tick; the rest only on half-rate ticks, which is why their
    // time steps are 1/30 s.
    void timerTick (bool halfRate)
    {
        now += 1000.0 / 60.0;
        displays.vuBallistics();
        if (! halfRate)
            return;
        displays.followVuReference();
        displays.updateGainReduction();
        displays.updatePeakMeters (1.0f / 30.0f);
        displays.updateKeyLamp (1.0 / 30.0);
        displays.repaintGainReduction();
        displays.repaintPeakMeters();
    }
};

// A cell is 377 by 208: 357 by 178 plus 20 across and 30 down for spacing and the caption.
constexpr float cellWidth = 357.0f + 20.0f;
constexpr float cellHeight = 178.0f + 30.0f;

// Two columns, filled row by row; index 5 is column 1, row 2, at (387, 426).
juce::Point<float> cellAt (int index) { return { 10.0f + static_cast<float> (index % 2) * cellWidth, 10.0f + static_cast<float> (index / 2) * cellHeight }; }

void paintScreenCell (juce::Graphics& g, const LiveMeters& live, int page, juce::Point<float> cell, const juce::String& label)
{
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // Moves the screen's top-left onto the cell, so the clip and drawing below use the
        // screen's own panel coordinates.
        g.addTransform (juce::AffineTransform::translation (cell - screen::area.getPosition().toFloat()));
        g.reduceClipRegion (screen::area);
        screen::drawLcd (g);
        live.displays.paintScreenContent (g, page);
        screen::drawGlass (g);
    }
    // An 18-high caption straight under the screen, as wide as it.
    caption (g, { cell.x, cell.y + static_cast<float> (screen::area.getHeight()), static_cast<float> (screen::area.getWidth()), 18.0f }, label);
}

struct PageCase
{
    const char* label;
    int page;
    std::function<void (LiveMeters&)> run;
};

// Each case gets a fresh LiveMeters, so no state passes between cells; eight cases fill the four
// rows the sheet height allows.
void paintPages (juce::Graphics& g, float)
{
    const std::vector<PageCase> cases {
        { "METER idle: needle at rest, 0.0", 0, [] (LiveMeters&) {} },
        { "METER loop, -24 dB 4:1", 0, [] (LiveMeters& m) {
              setValue (m.processor, "threshold", -24.0f); setValue (m.processor, "ratio", 4.0f);
              m.play (2.35, 0.7f); } },
        { "METER loop, -60 dB 20:1: over 30 dB", 0, [] (LiveMeters& m) {
              setValue (m.processor, "threshold", -60.0f); setValue (m.processor, "ratio", 20.0f);
              m.play (2.0, 1.0f); } },
        { "METER -8 dBFS reference, makeup +24: end stop", 0, [] (LiveMeters& m) {
              // Stored before play, whose chooseVuReference picks it up.
              m.processor.vuReference.store (-8.0f); setValue (m.processor, "makeup", 24.0f);
              setValue (m.processor, "threshold", -12.0f); m.play (2.0, 1.0f); } },
        { "SIDECHAIN internal, loop, -30 dB", 2, [] (LiveMeters& m) {
              setValue (m.processor, "threshold", -30.0f); setValue (m.processor, "ratio", 6.0f);
              m.play (4.3, 0.8f); } },
        { "SIDECHAIN external, routed, key -6 dB", 2, [] (LiveMeters& m) {
              // Routing comes first so the buffer has the key channels; both pairs start 9000
              // samples into the loop.
              m.routeSidechain(); setValue (m.processor, "sidechainSource", 1.0f);
              setValue (m.processor, "threshold", -26.0f); m.play (3.0, 0.6f, 0.5f, 9000); } },
        { "SIDECHAIN external, not routed", 2, [] (LiveMeters& m) {
              // External source chosen with no sidechain bus, so the buffer has only the main
              // pair.
              setValue (m.processor, "sidechainSource", 1.0f); m.play (1.0, 0.8f); } },
        { "about", 5, [] (LiveMeters&) {} },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        LiveMeters live;
        // Set before run so the displays see the page while the ticks run.
        live.page = cases[i].page;
        cases[i].run (live);
        paintScreenCell (g, live, cases[i].page, cellAt (static_cast<int> (i)), cases[i].label);
    }
}

//==============================================================================
const juce::Rectangle<int> meterStrip { 970, 214, 190, 104 }; // both panel meters with their legends

const juce::Image& steel()
{
    // Built once from the embedded JPEG and shared by every peak cell.
    static const auto image = panel::brushedSteel (BinaryData::panel_steel_jpg, static_cast<size_t> (BinaryData::panel_steel_jpgSize));
    return image;
}

// The strip is shifted to the cell and clipped like a screen cell, with the steel and the IN and
// OUT legends at their panel positions under the meters.
void paintPeakCell (juce::Graphics& g, const LiveMeters& live, juce::Point<float> cell, const juce::String& label)
{
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::translation (cell - meterStrip.getPosition().toFloat()));
        g.reduceClipRegion (meterStrip);
        g.drawImageAt (steel(), 0, 0);
        g.setColour (juce::Colour (0xff262b2e));
        g.setFont (panel::legendFont (11.0f));
        g.drawText ("IN", juce::Rectangle<float> (977.24f, 300.0f, 40.0f, 14.0f), juce::Justification::centred, false);
        g.drawText ("OUT", juce::Rectangle<float> (1110.44f, 300.0f, 40.0f, 14.0f), juce::Justification::centred, false);
        live.displays.paintPeakMeters (g);
    }
    caption (g, { cell.x, cell.y + static_cast<float> (meterStrip.getHeight()), static_cast<float> (meterStrip.getWidth()), 18.0f }, label);
}

// Six cases in one row, 200 apart; the last starts at x 1010 and ends at 1200, inside the
// 1210-wide sheet.
void paintPeaks (juce::Graphics& g, float)
{
    const std::vector<PageCase> cases {
        { "idle", 0, [] (LiveMeters&) {} },
        { "loop at -3 dB", 0, [] (LiveMeters& m) { m.play (1.3, 0.7f); } },
        { "loop compressed hard", 0, [] (LiveMeters& m) {
              setValue (m.processor, "threshold", -40.0f); setValue (m.processor, "ratio", 10.0f); m.play (1.3, 0.7f); } },
        { "clipped 0.6 s ago, holding", 0, [] (LiveMeters& m) { m.play (0.5, 2.5f); m.idle (0.6); } },
        { "clipped 1.3 s ago, hold falling", 0, [] (LiveMeters& m) { m.play (0.5, 2.5f); m.idle (1.3); } },
        { "trim -12 dB, output +9 dB", 0, [] (LiveMeters& m) {
              setValue (m.processor, "inputTrim", -12.0f); setValue (m.processor, "output", 9.0f); m.play (1.3, 0.9f); } },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        LiveMeters live;
        cases[i].run (live);
        paintPeakCell (g, live, { 10.0f + static_cast<float> (i) * (static_cast<float> (meterStrip.getWidth()) + 10.0f), 10.0f }, cases[i].label);
    }
}

// 764 by 842: two cells across, four down, plus a 10 margin.
const Registration pagesSheet ({ "meter-pages", static_cast<int> (2 * cellWidth + 10), static_cast<int> (4 * cellHeight + 10), paintPages });
// 1210 by 144: six 190-wide strips with 10 between and around them, and room for captions.
const Registration peaksSheet ({ "meter-peaks", 6 * (190 + 10) + 10, 104 + 40, paintPeaks });
} // namespace
} // namespace kl24::gallery
