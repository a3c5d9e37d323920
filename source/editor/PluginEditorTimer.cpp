// The display timer and the paint pipeline of the editor.
#include "editor/PluginEditor.h"

#include "editor/PanelLayout.h"
#include "editor/screen/ScreenFont.h"
#include "ui/Lcd.h"
#include "ui/LegendFont.h"
#include "ui/MetalSeams.h"
#include "ui/PanelLighting.h"
#include "ui/PanelShadows.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenInk.h"
#include "ui/ScreenPalette.h"

#include <cmath>

namespace
{
/** Seconds between two passes as measured: 1/30 s on the first. */
double rawFrameSeconds (double nowMs, double previousMs) { return previousMs <= 0.0 ? 1.0 / 30.0 : (nowMs - previousMs) * 0.001; }

/** The frame time the displays step by: never negative, non-finite or above a minute. */
float limitedFrameSeconds (double dt) { return std::isfinite (dt) && dt > 0.0 ? (float) juce::jmin (dt, 60.0) : 0.0f; }
} // namespace

void KL24Editor::restWhileHidden (bool hidden)
{
    displayClock.pause (hidden);
    if (hidden)
    {
        knobBodiesShown.reset();
        tooltips.close();
        return;
    }
    knobBodiesShown.emplace (*knobBodies);
    // A whole pass before the window's first frame, so that it shows the present and not the
    // moment the window was hidden.
    timerCallback();
    timerCallback();
    repaint();
}

void KL24Editor::timerCallback()
{
    tickRepaints.clear();
    const auto note = [this] (juce::Rectangle<int> area)
    {
        if (! area.isEmpty())
            tickRepaints.add (area);
    };

    // 1. The VU needle moves on every tick.
    note (meters.vuBallistics());

    // 2. Everything else at half rate, from the second call on.
    const bool wasSet = halfRateFlag;
    halfRateFlag = ! halfRateFlag;
    if (! wasSet)
        return;

    // 3. Page follow: a restored state may have moved the stored page.
    if (kl24::PageModel::isMain (pages.page()))
    {
        const int stored = storedPage();
        if (stored != pages.page())
            setPage (stored);
    }

    // The save form goes with its page (it is built again when the page opens).
    dropSaveFormOffItsPage();

    // 4. Lock follow.
    const bool locked = processorRef.editorPageLocked.load();
    if (locked != screenLock.getToggleState())
    {
        screenLock.setToggleState (locked, juce::dontSendNotification);
        screenLock.repaint();
        note (screenLock.getBounds());
    }

    // 5. Scale follow.
    const float storedScale = processorRef.editorScale();
    if (std::abs (storedScale - scaling.windowScale) > 0.001f)
    {
        scaling.windowScale = storedScale;
        sizeChosenHere = false;
        fitToScreen();
    }

    // 6. VU reference follow.
    meters.followVuReference();

    // 7. Gain-reduction smoothing and history.
    meters.updateGainReduction();

    // 8. Frame time.
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double measured = rawFrameSeconds (now, lastFrameMs);
    lastFrameSeconds = limitedFrameSeconds (measured);
    lastFrameMs = now;
    colourView.advance (lastFrameSeconds);

    // 9. Peak meters.
    meters.updatePeakMeters (lastFrameSeconds);

    // 10. The entry follows its target while it is not being edited.
    if (! valueEntry.isBeingEdited())
    {
        const double target = entryTargetValue();
        valueEntry.setText (entryText.get ({ target, 0.0, 0.0 }, [target] { return kl24::ValueEntry::valueText (target); }),
                            juce::dontSendNotification);
    }

    // 11. Key level and lamp.
    meters.updateKeyLamp (measured);

    // 12. Undo and redo.
    for (auto [button, enabled] : { std::pair { &undoButton, processorRef.undoManager.canUndo() },
                                    std::pair { &redoButton, processorRef.undoManager.canRedo() } })
    {
        if (button->isEnabled() != enabled)
        {
            button->setEnabled (enabled);
            note (button->getBounds());
        }
    }

    // 13. A/B.
    const int slot = processorRef.abSlot();
    if (slot != abButton.shownSlot)
    {
        abButton.shownSlot = slot;
        abButton.repaint();
        note (abButton.getBounds());
    }

    // 14. Live readout lines.
    const auto shownText = valueReadout.getText();
    rewriteReadout();
    if (valueReadout.getText() != shownText)
        note (valueReadout.getBounds());

    // 15. Page content.
    if (pages.page() == kl24::PageModel::meter)
    {
        note (meters.repaintGainReduction());
    }
    else if (pages.page() == kl24::PageModel::dynamics)
    {
        // The curve page is still unless a reading or a setting moved: repaint only what changed.
        for (const auto& changed : dynamicsView.liveChange())
        {
            repaint (changed.expanded (4));
            note (changed.expanded (4));
        }
    }
    else if (pages.page() == kl24::PageModel::sidechain)
    {
        for (const auto& changed : meters.sidechainPageChanged())
        {
            repaint (changed.expanded (4));
            note (changed.expanded (4));
        }
    }
    else if (pages.page() == kl24::PageModel::character)
    {
        // A new wave redraws the wave display, not the page: repaint only the parts that changed.
        for (const auto& changed : colourView.takeChangedAreas())
        {
            const auto area = (changed + colourView.getPosition()).expanded (4);
            repaint (area);
            note (area);
        }
    }
    else if (pages.page() == kl24::PresetPage::pageIndex)
    {
        // A load, a step or an edit of the sound changes the title (its name, its " *").
        const auto title = presets->changedTitleArea();
        repaint (title);
        note (title);
    }

    // 16. Peak meter segments.
    note (meters.repaintPeakMeters());

    // The tip window lives only while the pointer is over the editor.
    tooltips.follow();

    // 17. Knob bodies rendered in the background.
    const auto generation = knobBodies->generation.load();
    if (generation != seenBodyGeneration)
    {
        seenBodyGeneration = generation;
        for (size_t i = 0; i < knobs.size(); ++i)
            if (kl24::layout::isPrimary (i))
            {
                knobs[i].repaint();
                note (knobs[i].getBounds());
            }
    }
}

//==============================================================================
void KL24Editor::paint (juce::Graphics& g)
{
    panel.draw (g, getWidth(), getHeight(), [this] (juce::Graphics& offscreen) { paintStatic (offscreen); });

    meters.paintPeakMeters (g);
}

void KL24Editor::paintOverChildren (juce::Graphics& g)
{
    // The screen's content and widgets are painted once, into the screen's ink layer, and drawn from it.
    // A page whose content starts with a part that never moves (the METER page's scale) keeps that
    // part's ink: a needle's repaint copies it instead of drawing the scale's arcs and texts again.
    const int page = pages.page();
    if (kl24::MeterDisplays::hasStillContent (page))
    {
        const kl24::panel::StillInk still { page, [this, page] (juce::Graphics& ink) { meters.paintScreenStill (ink, page); } };
        kl24::panel::paintScreenLayers (g, *this, [this, page] (juce::Graphics& ink) { meters.paintScreenMoving (ink, page); }, &still);
        return;
    }
    kl24::panel::paintScreenLayers (g, *this, [this] (juce::Graphics& ink) { paintScreenContent (ink); });
}

void KL24Editor::paintStatic (juce::Graphics& g)
{
    const auto& panelInk = kl24::StaticPanel::panelInk;
    g.drawImageAt (panel.steel, 0, 0);
    kl24::ui::drawMetalSeams (g, panel.steel);
    panel.logo.paint (g, panel.logoTransform, panelInk, panel.steel, 1);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = knobs[i];
        const auto area = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds.toFloat() + knob.getPosition().toFloat();
        if (i == kl24::layout::outputKnob)
        {
            const auto centre = area.getTopLeft() + juce::Point<float> (29.67f, 29.67f);
            kl24::lighting::mountingCollar (g, centre, 24.426f);
            kl24::lighting::PanelShadows::draw (g, centre, 24.426f, kl24::lighting::Body::gain);
            continue;
        }
        const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f - 7.0f;
        if (kl24::layout::isPrimary (i))
        {
            kl24::lighting::mountingCollar (g, area.getCentre(), radius);
            kl24::lighting::PanelShadows::draw (g, area.getCentre(), radius, kl24::lighting::Body::primary);
        }
        else
        {
            kl24::lighting::PanelShadows::draw (g, area.getCentre(), radius, kl24::lighting::Body::secondary);
        }
    }

    g.setColour (panelInk.withAlpha (0.55f));
    g.fillRect (juce::Rectangle<float> (434.4f, 218.0f, 1.2f, 74.0f));
    g.fillRect (juce::Rectangle<float> (717.9f, 218.0f, 1.2f, 74.0f));

    panel.brand.paint (g, panelInk);

    g.setColour (panelInk);
    g.setFont (kl24::panel::legendFont (11.0f));
    g.drawText ("SIDECHAIN", sidechainSwitch.getBounds().getCentreX() - 45, 165, 90, 15, juce::Justification::centred, false);
    g.drawText ("ADAPTIVE", adaptiveSwitch.getX(), adaptiveSwitch.getBottom() + 6, adaptiveSwitch.getWidth(), 16,
                juce::Justification::centred, false);
    g.drawText ("IN", juce::Rectangle<float> (977.24f, 300.0f, 40.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("OUT", juce::Rectangle<float> (1110.44f, 300.0f, 40.0f, 14.0f), juce::Justification::centred, false);

    kl24::lighting::topOcclusion (g, getLocalBounds().toFloat());
    kl24::screen::drawLcd (g);
}

void KL24Editor::paintScreenContent (juce::Graphics& g)
{
    meters.paintScreenContent (g, pages.page());
    if (pages.page() == kl24::PageModel::presets)
        presets->paintPageText (g);
    else if (pages.page() == kl24::PageModel::save && saveFormPage != nullptr)
        saveFormPage->paintPageText (g);
}
