#pragma once

#include "editor/meter/GainReductionMeter.h"
#include "editor/meter/PanelPeakMeters.h"
#include "editor/meter/VuMeter.h"
#include "editor/screen/ScreenText.h"
#include "editor/sidechain/KeyLamp.h"
#include "editor/sidechain/SidechainPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kl24::screen
{
class ScreenChoice;
}

namespace kl24
{
/** Everything the editor shows of the meters: the VU needle, the gain-reduction bar, readout and history,
    the panel peak meters, the key lamp, the VU reference, the METER, SIDECHAIN and about pages' drawing
    and the screen's tooltips. The editor owns one and calls it from its timer and paint steps; it
    repaints rectangles of the editor component. */
class MeterDisplays
{
public:
    /** The page the editor shows (0 METER, 2 SIDECHAIN, 5 about, ...). */
    using PageSource = std::function<int()>;

    /** The editor must outlive this object (it is a member of the editor). */
    MeterDisplays (KL24Processor& processor, juce::Component& editor, PageSource currentPage);

    /** Shows a message in the readout line (readout kind 17); set by the editor. */
    std::function<void (const juce::String&)> showMessage;

    /** What the about page says the MANUAL link opens; set by the editor. */
    juce::String manualShown;

    /** The METER page's VU reference choice: shows the reference, and the menu opens under it. Set by the editor. */
    kl24::screen::ScreenChoice* vuReferenceChoice = nullptr;

    /** Uses the rack look-and-feel's utility face for every text (the screen's stand-in face until then). */
    void setFontSource (screen::ScreenText::FontSource font);

    // The repainting steps return the area they asked the editor to repaint (empty for none).

    /** Timer step 1 (60 Hz): VU ballistics and, on the METER page, the needle's repaint. */
    juce::Rectangle<int> vuBallistics();

    /** Timer step 6: applies the processor's VU reference when it differs from the one applied last. */
    void followVuReference();

    /** Timer step 7: gain-reduction smoothing and history. */
    void updateGainReduction();

    /** Timer step 9: the peak meters, with the frame time dt in seconds (already limited to 0..60). */
    void updatePeakMeters (float dt);

    /** Timer step 11: key level and key lamp, with the frame time in seconds before it is limited. */
    void updateKeyLamp (double frameSeconds);

    /** Timer step 15, page 0: repaints the gain-reduction bar and readout when they changed. */
    juce::Rectangle<int> repaintGainReduction();

    /** Timer step 15, page 2: where the SIDECHAIN page's picture has changed since the last call. */
    juce::RectangleList<int> sidechainPageChanged();

    /** Timer step 16: peak meter segment states and their repaints. */
    juce::Rectangle<int> repaintPeakMeters();

    /** Paint step 4: the two panel peak meters, where the clip region meets them. */
    void paintPeakMeters (juce::Graphics& g) const;

    /** Screen content: the footer rule on every page, and the METER (0), SIDECHAIN (2) and about (5) pages. */
    void paintScreenContent (juce::Graphics& g, int page) const;

    /** Whether a page's content starts with a part that never moves (`paintScreenStill`), which a
        screen can keep between paints and draw `paintScreenMoving` over. */
    static bool hasStillContent (int page) noexcept { return page == 0; }

    /** The first part of a page's content, which never moves: the two together draw what
        `paintScreenContent` draws, in the same order. */
    void paintScreenStill (juce::Graphics& g, int page) const;

    /** The rest of a page's content, drawn over `paintScreenStill`. */
    void paintScreenMoving (juce::Graphics& g, int page) const;

    /** The tip for a point on the editor, or empty (used by the editor's getTooltip). */
    juce::String screenTooltipAt (juce::Point<int> point, int page) const;

    /** Applies a VU reference: the processor's value (validated), the choice's text, the needle without ballistics. */
    void chooseVuReference (float reference);

    /** Opens the VU reference menu under its choice; the result arrives asynchronously. */
    void showVuReferenceMenu();

    /** Handles a result of the VU reference menu: item n > 0 applies vuReferences[n - 1] and shows a message. */
    void vuReferenceChosen (int result);

    const meter::VuMeter& vu() const noexcept { return vuMeter; }
    const meter::GainReductionMeter& gainReduction() const noexcept { return reduction; }
    const meter::PanelPeakMeters& peakMeters() const noexcept { return peaks; }
    const sidechain::KeyLamp& keyLamp() const noexcept { return key; }
    const screen::ScreenText& screenText() const noexcept { return text; }

    /** The VU meter's clock, replaceable for a steady time source. */
    meter::VuMeter::Clock& vuClock() noexcept { return vuMeter.clock; }

private:
    bool onMeterPage() const;
    juce::Rectangle<float> vuReferenceInk() const;
    sidechain::SidechainPageState sidechainPageState() const;

    juce::Component& editor;
    PageSource currentPage;
    meter::MeterTaps taps;
    screen::ScreenText text;
    meter::VuMeter vuMeter;
    meter::GainReductionMeter reduction;
    meter::PanelPeakMeters peaks;
    sidechain::KeyLamp key;
    sidechain::SidechainPicture sidechainPicture;

    JUCE_DECLARE_NON_COPYABLE (MeterDisplays)
};
} // namespace kl24
