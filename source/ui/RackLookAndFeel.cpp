/*
 * Supplies the rack's look-and-feel. The constructor sets the colour IDs once. Every font comes
 * from one embedded typeface through utilityFont. Popup-menu drawing and sizing are handed to the
 * kl24::ui::menu functions, and rotary knobs are drawn either by the gain artwork or by a tick
 * scale plus the knob renderer. Tooltip placement runs getTooltipBounds, then tooltipAvoidArea
 * (the hovered control in tooltipHost coordinates), then tooltipBounds, which measures text with
 * tooltipLayout. drawTooltip lays out the text with the same padding, so the drawn text matches
 * the measured box. While tooltipHost is null, tooltips ignore the hovered control.
 */
#include "ui/RackLookAndFeel.h"

#include "BinaryData.h"
#include "ui/RackMenu.h"

#include <cmath>

const juce::Colour RackLookAndFeel::ink { 0xff262b2e };
const juce::Colour RackLookAndFeel::blue { 0xff71cee9 };

namespace
{
// Upper bound on a tooltip's width in pixels; the text wraps at this width minus 16 pixels of side
// padding.
constexpr int tooltipWidthLimit = 240;
// Gap between the pointer, or a control being avoided, and the tooltip's nearer edge.
constexpr int tooltipGap = 12;
const juce::Colour tooltipText { 0xffe2e5e7 };
} // namespace

RackLookAndFeel::RackLookAndFeel()
    : gainArtwork (kl24::GainArtwork::standard()),
      monoTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::GeistMonoRegular_ttf,
                                                             (size_t) BinaryData::GeistMonoRegular_ttfSize))
{
    // Slider text boxes get a transparent background and outline, so only the ink text shows on
    // the panel.
    setColour (juce::Slider::textBoxTextColourId, ink);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, ink);
    setColour (juce::ToggleButton::textColourId, ink);
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffdbe1e4));
    setColour (juce::TextButton::textColourOnId, blue);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff24292b));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffe2e5e7));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff111517));

    // The menus draw themselves (RackMenu); these keep JUCE's own parts of them (the window's
    // opacity, scroll arrows) in the same colours.
    setColour (juce::PopupMenu::backgroundColourId, kl24::ui::menu::background);
    setColour (juce::PopupMenu::textColourId, kl24::ui::menu::itemText);
    setColour (juce::PopupMenu::headerTextColourId, kl24::ui::menu::headerText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kl24::ui::menu::highlight);
    setColour (juce::PopupMenu::highlightedTextColourId, kl24::ui::menu::highlightedText);
}

RackLookAndFeel::~RackLookAndFeel() = default;

// Button, alert, menu and tooltip fonts all come from here, so changing the typeface changes them
// together.
juce::Font RackLookAndFeel::utilityFont (float height) const
{
    return juce::Font (juce::FontOptions (monoTypeface).withHeight (height));
}

void RackLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    const auto local = button.getLocalBounds().toFloat();
    // The bounds are inset by half a pixel and shrunk by one, so the 1-pixel outline lands on
    // whole pixels inside the button; jmax stops a button 0 or 1 pixel wide from getting a
    // negative size.
    const juce::Rectangle<float> r (local.getX() + 0.5f, local.getY() + 0.5f,
                                    juce::jmax (0.0f, local.getWidth() - 1.0f),
                                    juce::jmax (0.0f, local.getHeight() - 1.0f));

    // Pressed gives the darkest top, hovered the lightest, and idle the middle one. The bottom
    // colour is the same in every state, and the backgroundColour argument is ignored.
    const juce::Colour top = down ? juce::Colour (0xff161c1f)
                                  : (highlighted ? juce::Colour (0xff3b4348) : juce::Colour (0xff30373b));
    g.setGradientFill ({ top, 0.0f, 0.0f, juce::Colour (0xff171b1e), 0.0f, r.getBottom(), false });
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0xff101416));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}

juce::Font RackLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Buttons under 22 pixels tall get the smaller face: an 18-pixel button gets 9.5, a 24-pixel
    // one gets 12.
    return utilityFont (buttonHeight < 22 ? 9.5f : 12.0f);
}

juce::Font RackLookAndFeel::getAlertWindowTitleFont() { return utilityFont (14.0f); }
juce::Font RackLookAndFeel::getAlertWindowMessageFont() { return utilityFont (12.0f); }
juce::Font RackLookAndFeel::getAlertWindowFont() { return utilityFont (11.0f); }
juce::Font RackLookAndFeel::getPopupMenuFont() { return utilityFont (12.0f); }

void RackLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&)
{
    kl24::ui::menu::drawBackground (g, width, height);
}

void RackLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted,
                                                    const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    kl24::ui::menu::drawItem (g, area, item, highlighted, getPopupMenuFont());
}

void RackLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                             const juce::String& name, const juce::PopupMenu::Options&)
{
    kl24::ui::menu::drawHeader (g, area, name, menuHeaderFont());
}

void RackLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int, int& width,
                                                            int& height, const juce::PopupMenu::Options&)
{
    const auto size = kl24::ui::menu::itemSize (text, isSeparator, getPopupMenuFont());
    width = size.x;
    height = size.y;
}

void RackLookAndFeel::getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int, int& width, int& height,
                                                                     const juce::PopupMenu::Options&)
{
    // The header is measured upper-cased and in the header font because drawHeader draws it that
    // way; measuring the raw text would size the row wrongly.
    const auto size = kl24::ui::menu::itemSize (text.toUpperCase(), false, menuHeaderFont());
    width = size.x;
    height = size.y;
}

int RackLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) { return kl24::ui::menu::borderSize; }

void RackLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();

    // Sliders opt in through the "klGainKnob" component property; when the property is absent it
    // counts as false.
    if ((bool) properties.getWithDefault ("klGainKnob", false))
    {
        // The gain artwork is authored for a 43-pixel box; the editor sizes the slider for 1.38 times that.
        juce::Graphics::ScopedSaveState saved (g);
        // Points are scaled first and then shifted, so artwork drawn at 0,0 in its 43-pixel box
        // lands at the slider's origin and spans about 59.3 pixels.
        g.addTransform (juce::AffineTransform::scale (1.38f).translated ((float) x, (float) y));
        gainArtwork.draw (g, 0, 0, 43, 43, sliderPos, startAngle, endAngle);
        return;
    }

    const juce::Point<float> centre ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    // Leaves 7 pixels between the knob body and the box edge for the tick scale; a 60 by 80 box
    // gives 30 − 7 = 23.
    const float bodyRadius = (float) juce::jmin (width, height) / 2.0f - 7.0f;
    const bool primary = (bool) properties.getWithDefault ("klPrimary", false);
    // Primary knobs put the scale on the body radius; other knobs pull it in to 0.86 of it, so a
    // body radius of 23 gives 19.78.
    const float scaleRadius = primary ? bodyRadius : 0.86f * bodyRadius;

    g.setColour (ink.withAlpha (0.55f));
    // Draws 21 ticks, from i = 0 to 20 inclusive, so the first and last fall exactly on startAngle
    // and endAngle.
    for (int i = 0; i <= 20; ++i)
    {
        const float a = startAngle + (float) i * (endAngle - startAngle) / 20.0f;
        // Angles run clockwise from twelve o'clock: sin gives x, and minus cos gives y because
        // screen y grows downward.
        const auto at = [&] (float d) { return juce::Point<float> (centre.x + d * std::sin (a), centre.y - d * std::cos (a)); };
        g.drawLine ({ at (scaleRadius + 5.2f), at (scaleRadius + 7.2f) }, 0.8f);
    }

    knobRenderer.draw (g, centre, bodyRadius, primary ? kl24::knob::Style::fluted : kl24::knob::Style::slim,
                       sliderPos, startAngle, endAngle);
}

juce::Rectangle<int> RackLookAndFeel::tooltipAvoidArea (const juce::Component* hovered,
                                                        juce::Rectangle<int> parentArea) const
{
    // There is nothing to avoid without a hovered component or a host, or when the hovered
    // component lies outside the host's hierarchy, since its area could not be expressed in host
    // coordinates.
    if (hovered == nullptr || tooltipHost == nullptr
        || ! (hovered == tooltipHost || tooltipHost->isParentOf (hovered)))
        return {};

    const auto area = tooltipHost->getLocalArea (hovered, hovered->getLocalBounds());
    // Only controls narrower than half the parent and shorter than all of it are avoided. In an
    // 800-wide parent a 399-wide control is avoided, but a 400-wide one is not, because there
    // would be no room beside it.
    if (area.getWidth() < parentArea.getWidth() / 2 && area.getHeight() < parentArea.getHeight())
        return area;
    return {};
}

juce::Rectangle<int> RackLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> position,
                                                        juce::Rectangle<int> parentArea)
{
    // JUCE's override does not receive the hovered component, so it is taken from the main mouse
    // source.
    const auto* hovered = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return tooltipBounds (text, position, parentArea, tooltipAvoidArea (hovered, parentArea));
}

juce::Rectangle<int> RackLookAndFeel::tooltipBounds (const juce::String& text, juce::Point<int> pointer,
                                                     juce::Rectangle<int> parentArea,
                                                     juce::Rectangle<int> avoid) const
{
    // The wrap width is the smaller of the parent width and 240, minus 8 pixels of padding on each
    // side, the same padding drawTooltip uses.
    const int limit = juce::jmin (parentArea.getWidth(), tooltipWidthLimit);
    const auto layout = tooltipLayout (text, (float) (limit - 16));

    // The width shrinks to the laid-out text plus padding: text 100.3 pixels wide gives 101 + 16 =
    // 117, capped at the limit.
    const int w = juce::jmin ((int) std::ceil (layout.getWidth()) + 16, limit);
    // fullHeight is the text height plus 6 pixels above and below, left unclipped so vertical
    // placement uses the real size; h is clipped to the parent.
    const int fullHeight = (int) std::ceil (layout.getHeight()) + 12;
    const int h = juce::jmin (fullHeight, parentArea.getHeight());

    // Keeps the tooltip's right edge inside the parent; when w is wider than the parent, the inner
    // jmax pins the tooltip to the left edge.
    const auto clampX = [&] (int x)
    { return juce::jmax (parentArea.getX(), juce::jmin (x, parentArea.getX() + juce::jmax (parentArea.getWidth() - w, 0))); };
    const auto clampY = [&] (int y)
    { return juce::jmax (parentArea.getY(), juce::jmin (y, parentArea.getY() + juce::jmax (parentArea.getHeight() - fullHeight, 0))); };

    // A pointer in the right half puts the tooltip to its left, otherwise to its right. With the
    // parent at x 0, width 800, and the pointer at 500, x becomes 500 − w − 12 before clamping.
    const int x = clampX (parentArea.getX() + parentArea.getWidth() / 2 < pointer.x ? pointer.x - w - tooltipGap
                                                                                   : pointer.x + tooltipGap);
    // The vertical rule matches: a pointer in the lower half puts the tooltip above it, using the
    // unclipped height.
    const int y = clampY (parentArea.getY() + parentArea.getHeight() / 2 < pointer.y ? pointer.y - fullHeight - tooltipGap
                                                                                    : pointer.y + tooltipGap);
    const juce::Rectangle<int> preferred (x, y, w, h);

    // The preferred spot stands when there is nothing to avoid, when it does not overlap the
    // control, or when the size is degenerate.
    if (avoid.isEmpty() || ! preferred.intersects (avoid) || w <= 0 || h <= 0)
        return preferred;

    // Candidates are tried in order: right of the control, left, below, above. Each is re-clamped,
    // and the first that lies wholly inside the parent and clear of the control wins.
    const juce::Rectangle<int> alternatives[] {
        preferred.withX (clampX (avoid.getRight() + tooltipGap)),
        preferred.withX (clampX (avoid.getX() - w - tooltipGap)),
        preferred.withY (clampY (avoid.getBottom() + tooltipGap)),
        preferred.withY (clampY (avoid.getY() - fullHeight - tooltipGap)),
    };

    for (const auto& candidate : alternatives)
        if (parentArea.contains (candidate) && ! candidate.intersects (avoid))
            return candidate;

    // When no candidate fits, the tooltip stays at its preferred spot even though it overlaps the
    // control.
    return preferred;
}

juce::TextLayout RackLookAndFeel::tooltipLayout (const juce::String& text, float width) const
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centredLeft);
    string.setWordWrap (juce::AttributedString::byWord);
    string.append (text, utilityFont (11.5f), tooltipText);

    juce::TextLayout layout;
    // jmax keeps the layout width at 1 or more, for example in a parent narrower than the 16
    // pixels of padding.
    layout.createLayout (string, juce::jmax (width, 1.0f));
    return layout;
}

void RackLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (juce::Colour (0xff1d2225));
    g.setColour (juce::Colour (0xff0f1316));
    g.drawRect (0, 0, width, height, 1);

    // Wraps at the same width minus 16 that tooltipBounds measured with, so the lines break in the
    // same places as when the box was sized.
    tooltipLayout (text, (float) (width - 16))
        .draw (g, juce::Rectangle<int> (8, 6, width - 16, height - 12).toFloat());
}
