/*
 * A two-position toggle button drawn as a lever in a slot between two LED lamps, with a label
 * above and below. The toggle state compared with upState picks the position: target() is 0 for up
 * and 1 for down. A mouse press records its y, and clicked() sets the state from the half of the
 * art the press landed in; the arrow keys and space set it directly. Painting starts a 60 Hz timer
 * whenever the drawn lever or lamps lag the target, and timerCallback eases them toward it and
 * stops once they settle.
 */
#include "ui/ThumbSwitch.h"

#include "ui/RackLookAndFeel.h"

#include <cmath>

namespace kl24
{
namespace
{
    constexpr float artLeft = 2.0f;
    constexpr float artTop = 15.0f;
    constexpr float labelHeight = 13.0f;
    // Within this distance of the target the lever and lamps snap to it and the animation timer
    // stops.
    constexpr float settled = 0.001f;

    void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner) { g.fillRoundedRectangle (r, corner); }
} // namespace

ThumbSwitch::ThumbSwitch (const juce::String& name, const juce::String& up, const juce::String& down, bool upStateIn)
    : juce::Button (name), upLabel (up), downLabel (down), upState (upStateIn)
{
    setTitle (name);
    // The button must not flip its own state, because clicked() chooses up or down from where the
    // press landed.
    setClickingTogglesState (false);
    setWantsKeyboardFocus (true);
    setDescription ("Thumb switch. Up selects " + upLabel + ", down selects " + downLabel + ".");
}

ThumbSwitch::~ThumbSwitch() { stopTimer(); }

const juce::String& ThumbSwitch::currentLabel() const { return getToggleState() == upState ? upLabel : downLabel; }

float ThumbSwitch::target() const { return getToggleState() != upState ? 1.0f : 0.0f; }

// Sits 15 units down, below the 13-unit upper label; its height is twice (ledOffset + margin)
// units, so its centre line is at artTop + (ledOffset + margin) * unit.
juce::Rectangle<float> ThumbSwitch::artArea() const
{
    return { artLeft, artTop, unit * (bodyWidth + 2.0f * margin), unit * (2.0f * ledOffset + 2.0f * margin) };
}

void ThumbSwitch::mouseDown (const juce::MouseEvent& e)
{
    pressY = e.position.y;
    juce::Button::mouseDown (e);
}

// The base call is what reaches clicked(), which still reads pressY, so it is cleared only
// afterwards.
void ThumbSwitch::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
    pressY = -1.0f;
}

// While the button is still held the press stays recorded, so a release back over the switch can
// still click.
void ThumbSwitch::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    if (! isDown())
        pressY = -1.0f;
}

void ThumbSwitch::clicked()
{
    // A click that did not start with a mouse press on this switch, such as one triggered in code,
    // changes nothing.
    if (pressY < 0.0f)
        return;

    // Presses above the art's centre line select upState; presses on or below it select the other
    // state.
    const bool upper = pressY < (ledOffset + margin) * unit + artTop;
    pressY = -1.0f;
    // The click message that is calling us notifies the listeners afterwards; notifying here too
    // would report every click twice.
    setToggleState (upper ? upState : ! upState, juce::dontSendNotification);
}

bool ThumbSwitch::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::upKey))
        setToggleState (upState, juce::sendNotification);
    else if (key.isKeyCode (juce::KeyPress::downKey))
        setToggleState (! upState, juce::sendNotification);
    else if (key.isKeyCode (juce::KeyPress::spaceKey))
        setToggleState (! getToggleState(), juce::sendNotification);
    else
        return juce::Button::keyPressed (key);
    return true;
}

// Each tick closes 45 % of the lever's remaining gap and 35 % of the lower lamp's, so the lamp
// trails the lever, and the upper lamp is its complement. Example: moving from 0 toward 1, one
// tick leaves the lever at 0.45 and the lamp at 0.35.
void ThumbSwitch::timerCallback()
{
    const float t = target();
    lever += (t - lever) * 0.45f;
    downLamp += (t - downLamp) * 0.35f;
    upLamp = 1.0f - downLamp;

    // Snapping to the exact target once both values are within 0.001 ends the otherwise endless
    // geometric approach.
    if (std::abs (lever - t) <= settled && std::abs (downLamp - t) <= settled)
    {
        lever = t;
        downLamp = t;
        upLamp = 1.0f - t;
        stopTimer();
    }
    repaint();
}

void ThumbSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float t = target();
    // A negative lever marks a switch not yet drawn: it takes its position at once instead of
    // animating in.
    if (lever < 0.0f)
    {
        lever = t;
        upLamp = 1.0f - t;
        downLamp = t;
    }
    else if ((std::abs (lever - t) > settled || std::abs (downLamp - t) > settled) && ! isTimerRunning())
    {
        // A state change made elsewhere shows up here as a gap between the drawn and target
        // positions, so the next repaint after it starts the animation.
        startTimerHz (60);
    }

    const auto art = artArea();
    drawSlot (g, art);
    drawLed (g, art, 0);
    drawLed (g, art, 1);

    const auto body = art.reduced (margin * unit);
    const auto slot = body.reduced (slotSide * unit, slotInset * unit);
    // The lever is shorter than the slot by twice its travel plus a gap, so at either end of its
    // travel it keeps leverGap clear of the slot's end.
    const float leverHeight = slot.getHeight() - 2.0f * (leverTravel + leverGap) * unit;
    const float leverY = body.getCentreY() + (2.0f * lever - 1.0f) * leverTravel * unit;
    drawSwitch (g, juce::Rectangle<float> (leverWidth * bodyWidth * unit, leverHeight).withCentre ({ body.getCentreX(), leverY }),
                highlighted);

    const float width = (float) getWidth();
    g.setFont (labelFont);
    // Each label fades from 60 % to full ink with its own lamp, so the selected side stands out.
    g.setColour (RackLookAndFeel::ink.withAlpha (0.6f + 0.4f * upLamp));
    g.drawText (upLabel, juce::Rectangle<float> (0.0f, 0.0f, width, labelHeight), juce::Justification::centred, false);
    g.setColour (RackLookAndFeel::ink.withAlpha (0.6f + 0.4f * downLamp));
    g.drawText (downLabel, juce::Rectangle<float> (0.0f, art.getBottom() + 2.0f, width, labelHeight),
                juce::Justification::centred, false);
}

void ThumbSwitch::drawSlot (juce::Graphics& g, juce::Rectangle<float> art) const
{
    // Escutcheon plate standing slightly proud of the panel.
    g.setColour (juce::Colours::black.withAlpha (0.08f));
    fillRounded (g, art.expanded (0.6f).translated (0.0f, 0.8f), 3.1f);
    g.setColour (juce::Colours::black.withAlpha (0.12f));
    fillRounded (g, art.translated (0.0f, 0.5f), 3.1f);

    const auto plate = art.reduced (0.6f);
    g.setColour (juce::Colour (0xff60666a));
    fillRounded (g, plate, 3.0f);
    const auto bevel = plate.reduced (0.5f);
    g.setGradientFill ({ juce::Colour (0xfff1f3f3), 0.0f, bevel.getY(), juce::Colour (0xff90979a), 0.0f, bevel.getBottom(), false });
    fillRounded (g, bevel, 2.7f);
    const auto face = bevel.reduced (0.9f);
    g.setGradientFill ({ juce::Colour (0xffc2c7c9), 0.0f, face.getY(), juce::Colour (0xffa9afb2), 0.0f, face.getBottom(), false });
    fillRounded (g, face, 2.3f);

    // The lever's slot: a dark well with a lit lower lip.
    const auto body = art.reduced (margin * unit);
    const auto slot = body.reduced (slotSide * unit, slotInset * unit);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    fillRounded (g, slot.translated (0.0f, 0.7f), 2.0f);
    g.setColour (juce::Colour (0xff90979a));
    fillRounded (g, slot.expanded (0.3f).translated (0.0f, -0.3f), 2.2f);
    g.setGradientFill ({ juce::Colour (0xff1d1f21), 0.0f, slot.getY(), juce::Colour (0xff17191a), 0.0f, slot.getBottom(), false });
    fillRounded (g, slot, 2.0f);

    // The well's shading is clipped to the slot's rounded outline: a dark fade down from the top,
    // then darker fades in from both sides.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path well;
    well.addRoundedRectangle (slot, 2.0f);
    g.reduceClipRegion (well);
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.7f), 0.0f, slot.getY(),
                         juce::Colours::transparentBlack, 0.0f, slot.getY() + 0.35f * slot.getHeight(), false });
    g.fillRect (slot);
    const float side = 0.12f * slot.getWidth();
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.35f), slot.getX(), 0.0f,
                         juce::Colours::transparentBlack, slot.getX() + side, 0.0f, false });
    g.fillRect (slot.withWidth (side));
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.35f), slot.getRight(), 0.0f,
                         juce::Colours::transparentBlack, slot.getRight() - side, 0.0f, false });
    g.fillRect (slot.withLeft (slot.getRight() - side));
}

void ThumbSwitch::drawLed (juce::Graphics& g, juce::Rectangle<float> area, int index) const
{
    const juce::Colour colour = index == 0 ? upLedColour : downLedColour;
    // A transparent LED colour keeps that lamp dark whatever the switch state.
    const float lamp = colour.isTransparent() ? 0.0f : (index == 0 ? upLamp : downLamp);
    const float direction = index == 0 ? -1.0f : 1.0f;
    const juce::Point<float> centre (area.getCentreX(), area.getCentreY() + direction * ledOffset * unit);
    const auto lens = juce::Rectangle<float> (ledWidth * bodyWidth * unit, ledHeight * unit).withCentre (centre);
    const float h = lens.getHeight();

    if (lamp > 0.01f)
    {
        const float glowWidth = 1.15f * lens.getWidth();
        const float glowHeight = 1.6f * ledOffset * unit;
        juce::Graphics::ScopedSaveState saved (g);
        // Squashing the drawing vertically about the lamp's centre turns the round radial glow
        // into an ellipse glowWidth wide and glowHeight tall.
        g.addTransform (juce::AffineTransform::scale (1.0f, glowHeight / glowWidth, centre.x, centre.y));
        g.setGradientFill ({ colour.withAlpha (0.3f * lamp), centre.x, centre.y,
                             colour.withAlpha (0.0f), centre.x + glowWidth / 2.0f, centre.y, true });
        g.fillEllipse (juce::Rectangle<float> (glowWidth, glowWidth).withCentre (centre));
    }

    g.setColour (juce::Colour (0xff050506));
    fillRounded (g, lens.expanded (0.6f), 0.5f * h + 0.6f);
    g.setColour (juce::Colour (0xff0d0d0f).interpolatedWith (colour.withAlpha (1.0f), lamp));
    fillRounded (g, lens, 0.5f * h);

    if (lamp > 0.01f)
    {
        // Three rims, fainter as they widen, build a soft halo; a pale core then marks the lit
        // lens.
        const std::pair<float, float> rims[] { { 5.0f, 0.1f }, { 3.0f, 0.18f }, { 1.5f, 0.3f } };
        for (const auto& [grow, alpha] : rims)
        {
            g.setColour (colour.withAlpha (alpha * lamp));
            fillRounded (g, lens.expanded (grow), 0.5f * h + grow);
        }
        g.setColour (colour.interpolatedWith (juce::Colours::white, 0.65f).withAlpha (lamp));
        fillRounded (g, lens.reduced (0.45f * h, 0.3f * h), 0.28f * h);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRect (lens.reduced (h, 0.0f).withTrimmedTop (0.15f * h).withHeight (0.3f * h));
    }
}

void ThumbSwitch::drawSwitch (juce::Graphics& g, juce::Rectangle<float> r, bool highlighted) const
{
    const float corner = 1.6f;
    // Each pair gives an opacity and a spread; spreads above 1 unit drop 1.6 units and the rest
    // drop 0.8, so the wider shadows fall further below the lever.
    const std::pair<float, float> shadows[] { { 0.14f, 2.4f }, { 0.2f, 1.2f }, { 0.28f, 0.0f }, { 0.5f, 0.6f } };
    for (const auto& [alpha, grow] : shadows)
    {
        g.setColour (juce::Colours::black.withAlpha (alpha));
        fillRounded (g, r.expanded (grow).translated (0.0f, grow > 1.0f ? 1.6f : 0.8f), corner + grow);
    }

    juce::ColourGradient body (juce::Colour (0xff4a4d50), 0.0f, r.getY(), juce::Colour (0xff111213), 0.0f, r.getBottom(), false);
    body.addColour (0.18, juce::Colour (0xff3a3c3f));
    body.addColour (0.45, juce::Colour (0xff2b2d2f));
    body.addColour (0.62, juce::Colour (0xff26282a));
    body.addColour (0.85, juce::Colour (0xff1b1c1e));
    g.setGradientFill (body);
    fillRounded (g, r, corner);

    const float side = 0.14f * r.getWidth();
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.28f), r.getX(), 0.0f, juce::Colours::transparentBlack, r.getX() + side, 0.0f, false });
    fillRounded (g, r.withWidth (side), corner);
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.28f), r.getRight(), 0.0f, juce::Colours::transparentBlack, r.getRight() - side, 0.0f, false });
    fillRounded (g, r.withLeft (r.getRight() - side), corner);

    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.16f : 0.11f));
    g.drawRoundedRectangle (r.reduced (0.3f), corner, 0.6f);

    // The grip pad is at least 1.5 units tall, however short the lever.
    const auto pad = juce::Rectangle<float> (gripWidth * r.getWidth(), juce::jmax (1.5f, gripHeight * r.getHeight()))
                         .withCentre (r.getCentre());
    g.setColour (juce::Colours::black.withAlpha (0.38f));
    fillRounded (g, pad.translated (0.0f, 0.6f).expanded (0.3f), 0.8f);
    juce::ColourGradient grip (juce::Colour (0xff55585b), 0.0f, pad.getY(), juce::Colour (0xff141516), 0.0f, pad.getBottom(), false);
    grip.addColour (0.45, juce::Colour (0xff313336));
    g.setGradientFill (grip);
    fillRounded (g, pad, 0.6f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawLine (pad.getX() + 0.8f, pad.getY() + 0.3f, pad.getRight() - 0.8f, pad.getY() + 0.3f, 0.45f);
}
} // namespace kl24
