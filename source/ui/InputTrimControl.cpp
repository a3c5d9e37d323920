/*
 * A vertical juce::Slider for the input trim whose look is painted by hand in drawing units scaled
 * by 1.2: a recessed slot, a two-tone cap at the current value, a tick where 0 lies and a "dB"
 * legend. travelY maps a value onto the travel between travelBottom and travelTop, and paint uses
 * it for both the tick and the cap. The slider is tied to its parameter through a SliderAttachment
 * made at the end of construction and released first in the destructor; popup-menu clicks are
 * diverted to onPopupClick when it is set.
 */
#include "ui/InputTrimControl.h"

#include "ui/PopupClick.h"

namespace kl24
{
namespace
{
    // The fader is drawn in units 1.2 pixels wide; its travel runs from y 63 (minimum) to y 18 (maximum).
    constexpr float drawingScale = 1.2f;
    constexpr float travelBottom = 63.0f;
    constexpr float travelTop = 18.0f;
    // Horizontal centre of the slot and cap, in drawing units.
    constexpr float slotX = 11.5f;
    const juce::Colour legendInk { 0xff30383c };
} // namespace

juce::Slider::SliderLayout InputTrimControl::Appearance::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    // The track juce::Slider uses for its own mouse handling, in component pixels; the overridden
    // paint draws without it.
    layout.sliderBounds = { 0, 22, 28, 54 };
    return layout;
}

InputTrimControl::InputTrimControl (juce::AudioProcessorValueTreeState& state, const juce::Font& font,
                                    const juce::String& parameterId, const juce::String& tooltip)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox), legendFont (font)
{
    setLookAndFeel (&appearance);
    setSliderSnapsToMousePosition (false);
    // Alt-double-click returns the fader to 0.
    setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    // Holding shift switches dragging to velocity mode with a low sensitivity of 0.15.
    setVelocityModeParameters (0.15, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    setName ("Input trim");
    setTitle ("Input trim");
    setTextValueSuffix (" dB");
    setWantsKeyboardFocus (true);
    // The slider's own popup menu is off; popup clicks are handled in mouseDown instead.
    setPopupMenuEnabled (false);
    setTooltip (tooltip);
    // The attachment copies the parameter's range and current value into the slider as it is made.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, *this);
}

InputTrimControl::~InputTrimControl()
{
    // The attachment goes first; clearing the look-and-feel drops the slider's reference to
    // appearance before that member is destroyed.
    attachment.reset();
    setLookAndFeel (nullptr);
}

float InputTrimControl::travelY (double value, double low, double high)
{
    // The span is at least 1, so an empty or inverted range cannot divide by zero; with a range of
    // -12 to 12, value 0 gives 63 - 0.5 * 45 = 40.5.
    const double span = juce::jmax (high - low, 1.0);
    return travelBottom - (float) ((value - low) / span) * (travelBottom - travelTop);
}

void InputTrimControl::mouseDown (const juce::MouseEvent& e)
{
    // The click is taken over only when a handler is set; otherwise it reaches the slider as an
    // ordinary press.
    if (ui::isPopupClick (e.mods) && onPopupClick)
    {
        onPopupClick();
        return;
    }
    juce::Slider::mouseDown (e);
}

void InputTrimControl::paint (juce::Graphics& g)
{
    // All drawing below is in units; at scale 1.2 the travel from 18 to 63 covers pixels 21.6 to
    // 75.6.
    g.addTransform (juce::AffineTransform::scale (drawingScale));
    const auto range = getRange();

    // Tick right of the slot, from x 18 to 20, marking where 0 falls on the current range.
    const float zeroY = travelY (0.0, range.getStart(), range.getEnd());
    g.setColour (legendInk);
    g.drawLine (18.0f, zeroY, 20.0f, zeroY, 0.6f);

    // Slot first, then the cap over it, then the legend on top.
    paintSlot (g, slotX, travelTop, travelBottom);
    paintCap (g, slotX, travelY (getValue(), range.getStart(), range.getEnd()));

    g.setFont (legendFont.withHeight (6.5f));
    g.setColour (legendInk);
    g.drawText ("dB", juce::Rectangle<float> (2.0f, 2.0f, 19.0f, 8.0f), juce::Justification::centred, false);
}

void InputTrimControl::paintSlot (juce::Graphics& g, float x, float top, float bottom)
{
    const float width = 5.2f;
    // The well reaches 1.5 units past each end of the travel and is 5.2 wide, centred on x.
    const auto well = juce::Rectangle<float> (x - width / 2.0f, top - 1.5f, width, bottom - top + 3.0f);

    // Two soft black layers under the well, the wider one shifted down by 0.4, form a blurred drop
    // shadow.
    g.setColour (juce::Colours::black.withAlpha (0.25f * 0.5f));
    g.fillRoundedRectangle (well.expanded (1.2f).translated (0.0f, 0.4f), 3.4f);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (well.expanded (0.5f), 3.0f);

    g.setGradientFill ({ juce::Colour (0xff050606), 0.0f, well.getY(), juce::Colour (0xff17191a), 0.0f, well.getBottom(), false });
    g.fillRoundedRectangle (well, 2.6f);

    {
        // State is saved so the clip to the well's rounded shape applies only to the inner
        // shading.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (well, 2.6f);
        g.reduceClipRegion (clip);
        // A shadow from the left wall fades out by the well's centre, then a 1.2-unit groove runs
        // down the middle of the travel.
        g.setGradientFill ({ juce::Colours::black.withAlpha (0.6f), well.getX(), 0.0f,
                             juce::Colours::transparentBlack, well.getCentreX(), 0.0f, false });
        g.fillRect (well);
        g.setColour (juce::Colour (0xff26292a));
        g.fillRect (juce::Rectangle<float> (x - 0.6f, top, 1.2f, bottom - top));
    }

    // Light catching the far wall of the slot.
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // Both lines sit just outside the well and stop 2.6 short of its ends, the well's corner
    // radius.
    g.drawLine (well.getRight() + 0.35f, well.getY() + 2.6f, well.getRight() + 0.35f, well.getBottom() - 2.6f, 0.4f);
    g.drawLine (well.getX() + 2.6f, well.getBottom() + 0.35f, well.getRight() - 2.6f, well.getBottom() + 0.35f, 0.4f);
}

void InputTrimControl::paintCap (juce::Graphics& g, float x, float y)
{
    // The cap is 14 by 17 units, centred on the value's position.
    const auto cap = juce::Rectangle<float> (14.0f, 17.0f).withCentre ({ x, y });
    const float corner = 1.4f;

    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillRoundedRectangle (cap.expanded (1.4f).translated (0.4f, 1.8f), corner + 1.4f);
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillRoundedRectangle (cap.expanded (0.4f).translated (0.1f, 0.7f), corner + 0.4f);

    // The whole rounded cap is filled with the light upper gradient, then the lower half is
    // refilled darker with only its bottom corners rounded, leaving a square seam across the
    // middle.
    const auto upper = cap.withHeight (cap.getHeight() * 0.5f);
    const auto lower = cap.withTrimmedTop (cap.getHeight() * 0.5f);
    g.setGradientFill ({ juce::Colour (0xff55595b), 0.0f, upper.getY(), juce::Colour (0xff2a2d2f), 0.0f, upper.getBottom(), false });
    g.fillRoundedRectangle (cap, corner);
    g.setGradientFill ({ juce::Colour (0xff242729), 0.0f, lower.getY(), juce::Colour (0xff1b1d1f), 0.0f, lower.getBottom(), false });
    juce::Path lowerFace;
    lowerFace.addRoundedRectangle (lower.getX(), lower.getY(), lower.getWidth(), lower.getHeight(), corner, corner,
                                   false, false, true, true);
    g.fillPath (lowerFace);

    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawLine (cap.getX() + corner, cap.getY() + 0.35f, cap.getRight() - corner, cap.getY() + 0.35f, 0.5f);

    // A dark 1.2-unit line across the cap at the value's y, with a faint highlight just below it,
    // marks the exact position.
    const auto line = juce::Rectangle<float> (cap.getX() + 0.8f, y - 0.6f, cap.getWidth() - 1.6f, 1.2f);
    g.setGradientFill ({ juce::Colour (0xff0c0d0e), 0.0f, line.getY(), juce::Colour (0xff151718), 0.0f, line.getBottom(), false });
    g.fillRect (line);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (line.withY (line.getBottom()).withHeight (0.35f));
}
} // namespace kl24
