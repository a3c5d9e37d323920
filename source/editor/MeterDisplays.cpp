/*
 * Forwards the editor's timer and paint steps to the VU, gain-reduction and peak meters and to the
 * key lamp, which all read the processor through one MeterTaps. The page that the PageSource
 * reports decides which repaints are requested and which screen content is drawn. Page 0 splits
 * into a still face and a moving part. A new VU reference can come from the processor
 * (followVuReference) or from the asynchronous menu. Both paths go through chooseVuReference,
 * which also updates the text of the choice.
 */
#include "editor/MeterDisplays.h"

#include "PluginProcessor.h"

#include "editor/about/AboutPage.h"
#include "editor/meter/MeterPage.h"
#include "editor/meter/VuReferenceMenu.h"
#include "editor/screen/ScreenChoice.h"
#include "editor/ScreenTooltips.h"
#include "editor/sidechain/SidechainPage.h"
#include "ui/RackMenu.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

namespace kl24
{
using namespace kl24::meter;
using sidechain::SidechainPageState;

// When no page source is given, it falls back to one that always returns 0, so currentPage is
// never called empty and the METER page is assumed.
MeterDisplays::MeterDisplays (KL24Processor& p, juce::Component& e, PageSource page)
    : editor (e), currentPage (page ? std::move (page) : PageSource ([] { return 0; })), taps (p),
      vuMeter (p, e), reduction (p, e), peaks (p, e), key (p)
{
}

void MeterDisplays::setFontSource (screen::ScreenText::FontSource font) { text = screen::ScreenText (std::move (font)); }

bool MeterDisplays::onMeterPage() const { return currentPage() == 0; }

// The page flag lets the ballistics run on every page, while the needle's repaint is limited to
// the METER page.
juce::Rectangle<int> MeterDisplays::vuBallistics() { return vuMeter.tick (onMeterPage()); }

void MeterDisplays::followVuReference()
{
    // The reference is applied only when the VU meter reports a change, read from the processor
    // through taps.
    if (vuMeter.referenceChanged())
        chooseVuReference (taps.vuReference());
}

void MeterDisplays::updateGainReduction() { reduction.update(); }

void MeterDisplays::updatePeakMeters (float dt) { peaks.update (dt); }

void MeterDisplays::updateKeyLamp (double frameSeconds) { key.update (frameSeconds); }

juce::Rectangle<int> MeterDisplays::repaintGainReduction()
{
    // Off the METER page the empty rectangle means no repaint is asked for.
    return onMeterPage() ? reduction.repaintChanged() : juce::Rectangle<int>();
}

SidechainPageState MeterDisplays::sidechainPageState() const
{
    // The history lambda captures this, so the returned state must not be kept beyond the life of
    // this object.
    return { taps.externalSource(), taps.sidechainActive(), key.level(), key.lamp(), reduction.shown(),
             [this] (size_t i) { return reduction.history (i); } };
}

juce::RectangleList<int> MeterDisplays::sidechainPageChanged() { return sidechainPicture.changed (sidechainPageState()); }

juce::Rectangle<int> MeterDisplays::repaintPeakMeters() { return peaks.repaintChanged(); }

void MeterDisplays::paintPeakMeters (juce::Graphics& g) const { peaks.paint (g, text.font (10.0f)); }

void MeterDisplays::paintScreenContent (juce::Graphics& g, int page) const
{
    paintScreenStill (g, page);
    paintScreenMoving (g, page);
}

void MeterDisplays::paintScreenStill (juce::Graphics& g, int page) const
{
    const auto data = kl24::screen::data.toFloat();
    g.setColour (kl24::screen::inkFaint);
    // A one-pixel rule as wide as the data area, 4 px above the top of the footer.
    g.fillRect (juce::Rectangle<float> (data.getX(), static_cast<float> (kl24::screen::footer.getY()) - 4.0f, data.getWidth(), 1.0f));
    if (page == 0)
        paintMeterFace (g, text);
}

void MeterDisplays::paintScreenMoving (juce::Graphics& g, int page) const
{
    switch (page)
    {
        case 0:
            // The live part of the meter page: the needle angle, the reduction shown, and the area
            // the reference text covers.
            paintMeterLive (g, text, { vuMeter.needleAngle(), reduction.shown(), vuReferenceInk() });
            break;
        case 2:
            sidechain::paintSidechainPage (g, text, sidechainPageState());
            break;
        case 5:
            // The about lines are built again on each paint, from the user preset folder and the
            // manualShown text that the editor set.
            about::paintAboutPage (g, text, about::aboutLines (KL24Processor::userPresetFolder(), manualShown));
            break;
        default:
            break;
    }
}

juce::Rectangle<float> MeterDisplays::vuReferenceInk() const
{
    // An empty rectangle when there is no choice or it is hidden, so no ink area is passed on.
    if (vuReferenceChoice == nullptr || ! vuReferenceChoice->isVisible())
        return {};
    // A pixel of clear glass around the printing, in the editor's coordinates.
    return vuReferenceChoice->inkArea().translated ((float) vuReferenceChoice->getX(), (float) vuReferenceChoice->getY()).expanded (1.0f);
}

juce::String MeterDisplays::screenTooltipAt (juce::Point<int> point, int page) const { return kl24::screenTooltipAt (point, page); }

void MeterDisplays::chooseVuReference (float reference)
{
    // The text shows the value that applyReference returns, which is the reference actually
    // applied and may differ from the one asked for.
    const float applied = vuMeter.applyReference (reference, onMeterPage());
    if (vuReferenceChoice != nullptr)
    {
        vuReferenceChoice->valueText = vuReferenceText (applied);
        vuReferenceChoice->repaint();
    }
}

void MeterDisplays::showVuReferenceMenu()
{
    // The menu hangs under the choice only while the choice is on screen; otherwise it opens from
    // the editor and the flag is passed as true.
    const bool underChoice = vuReferenceChoice != nullptr && vuReferenceChoice->isShowing();

    // The menu may answer after the editor (and this object, its member) has gone.
    juce::Component::SafePointer<juce::Component> alive (&editor);
    kl24::ui::showMenu (vuReferenceMenu (taps.vuReference()), underChoice ? static_cast<juce::Component&> (*vuReferenceChoice) : editor,
                        ! underChoice, [alive, this] (int result)
    {
        if (alive != nullptr)
            vuReferenceChosen (result);
    });
}

void MeterDisplays::vuReferenceChosen (int result)
{
    const auto reference = vuReferenceForItem (result);
    // Results that map to no reference, such as the 0 of a dismissed menu, change nothing and show
    // no message.
    if (! reference)
        return;
    chooseVuReference (*reference);
    if (showMessage)
        showMessage ("VU REFERENCE   " + vuReferenceText (vuMeter.appliedReference()));
}
} // namespace kl24
