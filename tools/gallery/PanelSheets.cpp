// Review sheets of the rack's hardware: look-and-feel, switches, fader and the steel panel.
#include "Sheet.h"

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "ui/Brand.h"
#include "ui/InputTrimControl.h"
#include "ui/LegendFont.h"
#include "ui/MetalSeams.h"
#include "ui/PanelArt.h"
#include "ui/PanelLighting.h"
#include "ui/PanelShadows.h"
#include "ui/PowerButton.h"
#include "ui/ProductLogo.h"
#include "ui/RackLookAndFeel.h"
#include "ui/RackSlider.h"
#include "ui/Lcd.h"
#include "ui/StereoMeter.h"
#include "ui/ScreenInk.h"
#include "ui/ThumbSwitch.h"

#include <array>
#include <memory>

namespace kl24::gallery
{
namespace
{
    // Ink for legends, the divider rules, the logo and the brand mark.
    const juce::Colour panelInk { 0xff262b2e };

    const juce::Image& steel()
    {
        // Decoded once and shared; every sheet here draws the same steel.
        static const auto image = panel::brushedSteel (BinaryData::panel_steel_jpg, (size_t) BinaryData::panel_steel_jpgSize);
        return image;
    }

    // Paints a component with no parent the way a parent would place it: its transform first, then
    // its position inside the transformed space.
    void paintChild (juce::Graphics& g, juce::Component& c)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (c.getTransform());
        g.setOrigin (c.getPosition());
        c.paintEntireComponent (g, false);
    }

    // The knob table of the editor: centre, primary flag.
    struct KnobPlace
    {
        // Entries pair by index with PanelMock::knobs; name is the legend drawn under the knob,
        // value its 0..1 setting.
        juce::Point<int> centre;
        bool primary;
        const char* name;
        double value;
    };
    // Thirteen places for the thirteen knobs of PanelMock.
    const std::array<KnobPlace, 13> knobPlaces { {
        { { 75, 115 }, true, "THRESHOLD", 0.62 },
        { { 192, 115 }, true, "RATIO", 0.35 },
        { { 68, 266 }, false, "ATTACK", 0.3 },
        { { 156, 266 }, false, "RELEASE", 0.55 },
        { { 310, 115 }, true, "KNEE", 0.5 },
        { { 245, 266 }, false, "MAKEUP", 0.5 },
        { { 967, 115 }, true, "SC HPF", 0.0 },
        { { 482, 246 }, false, "DRIVE", 0.2 },
        { { 388, 246 }, false, "CONTOUR", 0.5 },
        { { 671, 246 }, false, "AIR", 0.7 },
        { { 1085, 115 }, true, "SC GAIN", 0.5 },
        { { 577, 246 }, false, "WARMTH", 0.4 },
        { { 766, 246 }, false, "MIX", 1.0 },
    } };

    // Range 0..1 and set without notifying anyone; the klPrimary property tags the knob as primary
    // or secondary.
    void setUpKnob (RackSlider& knob, RackLookAndFeel& lookAndFeel, bool primary, double value)
    {
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.getProperties().set ("klPrimary", primary);
    }

    // Primary knobs take 90 by 89, so THRESHOLD at (75, 115) gets (30, 71, 90, 89); secondary ones
    // take 82 by 69.
    juce::Rectangle<int> knobBounds (juce::Point<int> centre, bool primary)
    {
        return primary ? juce::Rectangle<int> (centre.x - 45, centre.y - 44, 90, 89)
                       : juce::Rectangle<int> (centre.x - 41, centre.y - 34, 82, 69);
    }

    // Collar and soft shadow under a knob of the given bounds, as the panel paints them.
    void knobBed (juce::Graphics& g, const juce::Slider& knob, lighting::Body body)
    {
        // A gain knob uses a fixed centre 29.67 in from its top-left and a fixed radius of 24.426;
        // the others take their radius from the bounds.
        const auto area = knob.getBounds().toFloat();
        if (body == lighting::Body::gain)
        {
            const auto centre = area.getTopLeft() + juce::Point<float> (29.67f, 29.67f);
            lighting::mountingCollar (g, centre, 24.426f);
            lighting::PanelShadows::draw (g, centre, 24.426f, body);
            return;
        }
        // Half the smaller side less 7: 37.5 for a primary knob (89 high), 27.5 for a secondary
        // one (69 high).
        const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f - 7.0f;
        // Only primary knobs get a collar here; secondary ones get only the shadow.
        if (body == lighting::Body::primary)
            lighting::mountingCollar (g, area.getCentre(), radius);
        lighting::PanelShadows::draw (g, area.getCentre(), radius, body);
    }

    /** The whole rack panel, built the way the editor lays it out. */
    struct PanelMock
    {
        // Declared first, so it is destroyed after every component that points to it.
        RackLookAndFeel lookAndFeel;
        KL24Processor processor;
        ProductLogo logo;
        panel::Brand brand;
        // Paired with knobPlaces by index.
        std::array<RackSlider, 13> knobs;
        RackSlider output;
        ThumbSwitch sidechain { "Sidechain source", "INT", "EXT", false };
        ThumbSwitch adaptive { "Adaptive recovery", "ON", "OFF", true };
        tamsel::bar::PowerButton power { "On" };
        // Made in the constructor, once processor.parameters and the legend font exist.
        std::unique_ptr<InputTrimControl> trim;
        // An unshown panel-sized component, passed to paintScreenInk.
        juce::Component editor;

        PanelMock()
        {
            editor.setSize (panel::panelWidth, panel::panelHeight);
            logo.load (BinaryData::product_logo_svg, (size_t) BinaryData::product_logo_svgSize);
            brand.load (BinaryData::maker_mark_svg, (size_t) BinaryData::maker_mark_svgSize);

            for (size_t i = 0; i < knobs.size(); ++i)
            {
                setUpKnob (knobs[i], lookAndFeel, knobPlaces[i].primary, knobPlaces[i].value);
                knobs[i].setBounds (knobBounds (knobPlaces[i].centre, knobPlaces[i].primary));
            }
            setUpKnob (output, lookAndFeel, false, 0.66);
            // Tagged as the gain knob, 60 by 60; paintStatic beds it as Body::gain.
            output.getProperties().set ("klGainKnob", true);
            output.setBounds (1036, 234, 60, 60);

            for (auto* s : { &sidechain, &adaptive })
            {
                s->setLookAndFeel (&lookAndFeel);
                s->labelFont = panel::legendFont (11.0f);
            }
            // The adaptive switch shows no lamp in its down position.
            adaptive.downLedColour = juce::Colours::transparentBlack;
            sidechain.setBounds (811, 86, 58, 57);
            adaptive.setBounds (875, 236, 58, 57);
            adaptive.setToggleState (true, juce::dontSendNotification);

            power.roundLeft = true;
            power.setBounds (0, 0, 39, 27);
            // Bounds stay at the origin and the transform places it: scaled 1.2 to 46.8 by 32.4,
            // then moved to (1094.2, 17).
            power.setTransform (juce::AffineTransform::scale (1.2f).translated (1094.2f, 17.0f));
            power.setToggleState (true, juce::dontSendNotification);

            // Bound to the processor's "inputTrim" parameter.
            trim = std::make_unique<InputTrimControl> (processor.parameters, panel::legendFont (10.0f), "inputTrim", "Input trim");
            trim->setBounds (952, 215, 30, 101);
        }

        // Detaches the look-and-feel from each control it was set on before the members go.
        ~PanelMock()
        {
            for (auto& knob : knobs)
                knob.setLookAndFeel (nullptr);
            output.setLookAndFeel (nullptr);
            sidechain.setLookAndFeel (nullptr);
            adaptive.setLookAndFeel (nullptr);
        }

        // Layers in painting order: steel, seams, logo, knob beds, dividers, brand, legends, top
        // occlusion, and the LCD last so nothing of the panel lies over it.
        void paintStatic (juce::Graphics& g) const
        {
            g.drawImageAt (steel(), 0, 0);
            ui::drawMetalSeams (g, steel());
            const auto origin = logo.origin();
            // Subtracts the logo's own origin so that point lands at (34.5, 16.5).
            logo.paint (g, juce::AffineTransform::translation (34.5f - origin.x, 16.5f - origin.y), panelInk, steel(), 1);

            for (size_t i = 0; i < knobs.size(); ++i)
                knobBed (g, knobs[i], knobPlaces[i].primary ? lighting::Body::primary : lighting::Body::secondary);
            knobBed (g, output, lighting::Body::gain);

            g.setColour (panelInk.withAlpha (0.55f));
            // Two thin vertical rules at x 434.4 and 717.9, between groups of the lower knob row.
            g.fillRect (juce::Rectangle<float> (434.4f, 218.0f, 1.2f, 74.0f));
            g.fillRect (juce::Rectangle<float> (717.9f, 218.0f, 1.2f, 74.0f));

            brand.paint (g, panelInk);

            g.setColour (panelInk);
            g.setFont (panel::legendFont (11.0f));
            for (const auto& place : knobPlaces)
            {
                // Primary legends sit 50 below the centre (THRESHOLD at 165); secondary knobs on
                // the y 246 row get 279, those on the y 266 row get 300.
                const int top = place.primary ? place.centre.y + 50 : (place.centre.y == 246 ? 279 : 300);
                // A 98-wide box centred on the knob's x.
                g.drawText (place.name, place.centre.x - 49, top, 98, 15, juce::Justification::centred, false);
            }
            g.drawText ("OUTPUT", 1026, 300, 80, 14, juce::Justification::centred, false);
            g.drawText ("SIDECHAIN", sidechain.getBounds().getCentreX() - 45, 165, 90, 15, juce::Justification::centred, false);
            g.drawText ("ADAPTIVE", adaptive.getX(), adaptive.getBottom() + 6, adaptive.getWidth(), 16, juce::Justification::centred, false);
            g.drawText ("IN", juce::Rectangle<float> (977.24f, 300.0f, 40.0f, 14.0f), juce::Justification::centred, false);
            g.drawText ("OUT", juce::Rectangle<float> (1110.44f, 300.0f, 40.0f, 14.0f), juce::Justification::centred, false);

            lighting::topOcclusion (g, { 0.0f, 0.0f, (float) panel::panelWidth, (float) panel::panelHeight });

            screen::drawLcd (g);
        }

        // Stand-in screen content: a page title, a rule and a line of readout.
        void paintScreen (juce::Graphics& g) const
        {
            // Coordinates are panel ones inside the LCD.
            const juce::Colour ink (0xff0a1b29);
            g.setColour (ink);
            g.setFont (lookAndFeel.utilityFont (12.5f));
            g.drawText ("METER", juce::Rectangle<float> (421.0f, 33.0f, 288.0f, 14.0f), juce::Justification::centredLeft, false);
            g.setFont (lookAndFeel.utilityFont (17.0f));
            g.drawText ("-4.2 dB", juce::Rectangle<float> (421.0f, 80.0f, 300.0f, 30.0f), juce::Justification::centred, false);
            g.setColour (ink.withAlpha (0.16f));
            g.fillRect (juce::Rectangle<float> (421.0f, 167.0f, 312.0f, 1.0f));
            g.setColour (ink);
            g.setFont (lookAndFeel.utilityFont (12.5f));
            g.drawText ("THRESHOLD   -18.0 dB", juce::Rectangle<float> (421.0f, 171.0f, 170.0f, 20.0f), juce::Justification::centredLeft, false);
        }

        void paintMeters (juce::Graphics& g) const
        {
            // Fixed channel values, since no audio runs in this mock.
            const std::array<tamsel::MeterChannel, 2> inputs { { { 0.5f, 0.7f, 0.0f, 0.0f }, { 0.45f, 0.6f, 0.0f, 0.0f } } };
            const std::array<tamsel::MeterChannel, 2> outputs { { { 0.8f, 0.95f, 0.0f, 0.0f }, { 0.7f, 1.0f, 0.0f, 1.0f } } };
            juce::Graphics::ScopedSaveState saved (g);
            // Scaled 1.2 then moved, so both meter rectangles are in unscaled local units 111
            // apart.
            g.addTransform (juce::AffineTransform::scale (1.2f).translated (943.24f, 228.6f));
            tamsel::drawStereoMeter (g, { 37.0f, 0.0f, 16.8f, 59.0f }, true, lookAndFeel.utilityFont (10.0f), inputs, juce::Colour (0xff42b9ff));
            tamsel::drawStereoMeter (g, { 148.0f, 0.0f, 16.8f, 59.0f }, false, lookAndFeel.utilityFont (10.0f), outputs, juce::Colour (0xff42b9ff));
        }

        void paint (juce::Graphics& g)
        {
            // Static art first, then the controls, meters and screen text over it.
            paintStatic (g);
            for (auto& knob : knobs)
                paintChild (g, knob);
            paintChild (g, output);
            paintChild (g, sidechain);
            paintChild (g, adaptive);
            paintChild (g, power);
            paintChild (g, *trim);
            paintMeters (g);
            paintScreen (g);
            // The screen text is drawn again through paintScreenInk, with paintScreen as the
            // callback.
            panel::paintScreenInk (g, editor, [this] (juce::Graphics& ink) { paintScreen (ink); });
        }
    };

    // Small 9-point legend, centred, for sheet annotations.
    void label (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
    {
        g.setColour (panelInk);
        g.setFont (panel::legendFont (9.0f));
        g.drawText (text, area, juce::Justification::centred, false);
    }

    // Look-and-feel: buttons, knobs of each kind with their scales, tooltips beside a hovered control.
    void paintLookAndFeel (juce::Graphics& g, float)
    {
        // A local look-and-feel; each control below detaches it before the control is destroyed.
        RackLookAndFeel lookAndFeel;
        // The steel is stretched to fill the 640 by 330 sheet.
        g.drawImage (steel(), { 0.0f, 0.0f, 640.0f, 330.0f }, juce::RectanglePlacement::fillDestination);

        struct Knob
        {
            juce::Point<int> centre;
            bool primary, gain;
            double value;
            const char* text;
        };
        // Primary knobs at 0, 0.5 and 1, two secondary at a quarter and three quarters, and one
        // gain knob.
        const Knob knobs[] { { { 60, 60 }, true, false, 0.0, "PRIMARY 0" },
                             { { 170, 60 }, true, false, 0.5, "PRIMARY 0.5" },
                             { { 280, 60 }, true, false, 1.0, "PRIMARY 1" },
                             { { 380, 66 }, false, false, 0.25, "SECONDARY" },
                             { { 470, 66 }, false, false, 0.75, "SECONDARY" },
                             { { 575, 66 }, false, true, 0.66, "GAIN" } };
        for (const auto& k : knobs)
        {
            // A new knob for each entry, painted straight onto the sheet with no parent.
            RackSlider knob;
            setUpKnob (knob, lookAndFeel, k.primary, k.value);
            if (k.gain)
            {
                knob.getProperties().set ("klGainKnob", true);
                knob.setBounds (k.centre.x - 30, k.centre.y - 30, 60, 60);
            }
            else
            {
                knob.setBounds (knobBounds (k.centre, k.primary));
            }
            // The bed goes down before the knob so the knob covers its middle.
            knobBed (g, knob, k.gain ? lighting::Body::gain : (k.primary ? lighting::Body::primary : lighting::Body::secondary));
            paintChild (g, knob);
            label (g, { (float) k.centre.x - 50.0f, 112.0f, 100.0f, 12.0f }, k.text);
            knob.setLookAndFeel (nullptr);
        }

        // Text buttons: normal, highlighted, down, toggled on; 21 and 24 pixels high.
        const char* states[] { "NORMAL", "HOVER", "DOWN", "ON" };
        // Two rows, 21 and 24 high; columns 80 apart hold normal, hover (i 1), down (i 2) and
        // toggled on (i 3).
        for (int row = 0; row < 2; ++row)
        {
            const int height = row == 0 ? 21 : 24;
            for (int i = 0; i < 4; ++i)
            {
                juce::TextButton button (states[i]);
                button.setLookAndFeel (&lookAndFeel);
                button.setBounds (20 + 80 * i, 140 + 32 * row, 72, height);
                button.setClickingTogglesState (true);
                button.setToggleState (i == 3, juce::dontSendNotification);
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (button.getPosition());
                // Drawing through the look-and-feel lets hover and down be forced, which painting
                // the button itself would take from its mouse state.
                lookAndFeel.drawButtonBackground (g, button, {}, i == 1, i == 2);
                lookAndFeel.drawButtonText (g, button, i == 1, i == 2);
                button.setLookAndFeel (nullptr);
            }
        }

        // Tooltips: a small control in an editor-sized frame, the pointer on it, the tip beside it.
        const juce::Rectangle<int> parent (340, 130, 290, 190);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.drawRect (parent, 1);
        const juce::Rectangle<int> control (540, 250, 40, 30);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (control);
        const juce::Point<int> pointer (560, 262);
        const juce::String tip ("Attack: how quickly the compressor reacts once the signal rises above the threshold.");
        // The look-and-feel places the tip from the pointer, the editor-sized frame and the
        // control under the pointer.
        const auto placed = lookAndFeel.tooltipBounds (tip, pointer, parent, control);
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (placed.getPosition());
            g.reduceClipRegion (placed.withZeroOrigin());
            lookAndFeel.drawTooltip (g, tip, placed.getWidth(), placed.getHeight());
        }
        g.setColour (juce::Colours::white);
        // The pointer dot is drawn after the tip so it stays visible.
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (pointer.toFloat()));

        // A short tip near the frame's top-left with an empty control rectangle.
        const auto small = lookAndFeel.tooltipBounds ("Screen lock", { 350, 140 }, parent, {});
        // This saved state lasts to the end of the function.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (small.getPosition());
        g.reduceClipRegion (small.withZeroOrigin());
        lookAndFeel.drawTooltip (g, "Screen lock", small.getWidth(), small.getHeight());
    }

    // Switches up and down and mid-way, the power button on and off, the fader at three settings.
    void paintControls (juce::Graphics& g, float)
    {
        // The mock supplies the look-and-feel and the input trim.
        g.drawImage (steel(), { 0.0f, 0.0f, 560.0f, 200.0f }, juce::RectanglePlacement::fillDestination);
        PanelMock mock;
        auto& lookAndFeel = mock.lookAndFeel;

        struct SwitchCase
        {
            bool adaptive;
            bool on;
            int ticks;
            const char* text;
        };
        // Cases with ticks show the lever part way through its travel.
        const SwitchCase cases[] { { false, false, 0, "INT" }, { false, true, 0, "EXT" }, { false, true, 3, "MOVING" },
                                   { true, true, 0, "ON" }, { true, false, 0, "OFF" }, { true, false, 2, "MOVING" } };
        int x = 14;
        for (const auto& c : cases)
        {
            ThumbSwitch s (c.adaptive ? "Adaptive recovery" : "Sidechain source", c.adaptive ? "ON" : "INT",
                           c.adaptive ? "OFF" : "EXT", c.adaptive);
            s.setLookAndFeel (&lookAndFeel);
            s.labelFont = panel::legendFont (11.0f);
            if (c.adaptive)
                s.downLedColour = juce::Colours::transparentBlack;
            s.setBounds (x, 16, 58, 57);
            if (c.ticks > 0)
            {
                // Paint once in the old position, flip, and let the lever travel a few frames.
                s.setToggleState (! c.on, juce::dontSendNotification);
                // A throwaway image: the two paints only matter for the switch's state, not for
                // what they draw.
                juce::Image scratch (juce::Image::ARGB, 58, 57, true);
                juce::Graphics sg (scratch);
                s.paintEntireComponent (sg, false);
                s.setToggleState (c.on, juce::dontSendNotification);
                s.paintEntireComponent (sg, false);
                for (int i = 0; i < c.ticks; ++i)
                    s.timerCallback();
                s.stopTimer();
            }
            else
            {
                s.setToggleState (c.on, juce::dontSendNotification);
            }
            paintChild (g, s);
            label (g, { (float) x - 10.0f, 78.0f, 78.0f, 12.0f }, c.text);
            s.setLookAndFeel (nullptr);
            // Six switches, 74 apart, from x 14 to x 384.
            x += 74;
        }

        for (int i = 0; i < 2; ++i)
        {
            tamsel::bar::PowerButton power ("On");
            power.roundLeft = true;
            power.setBounds (0, 0, 39, 27);
            power.setTransform (juce::AffineTransform::scale (1.2f).translated (30.0f + 80.0f * (float) i, 110.0f));
            // The first button is on and the second off, captioned POWER ON and BYPASSED.
            power.setToggleState (i == 0, juce::dontSendNotification);
            paintChild (g, power);
            label (g, { 20.0f + 80.0f * (float) i, 148.0f, 70.0f, 12.0f }, i == 0 ? "POWER ON" : "BYPASSED");
        }

        auto& trim = *mock.trim;
        const float settings[] { -24.0f, 0.0f, 12.0f };
        for (int i = 0; i < 3; ++i)
        {
            // The one trim is moved and painted at each setting; captions read "-24 dB", "0 dB"
            // and "12 dB".
            trim.setValue (settings[i], juce::dontSendNotification);
            trim.setTopLeftPosition (250 + 60 * i, 92);
            paintChild (g, trim);
            label (g, { 235.0f + 60.0f * (float) i, 188.0f, 60.0f, 10.0f }, juce::String (settings[i], 0) + " dB");
        }
    }

    // A temporary mock painted at the panel's own size.
    void paintPanel (juce::Graphics& g, float) { PanelMock().paint (g); }

    // The logo and the lower right corner enlarged, to judge the inlay, the wear, the switch and the fader.
    void paintDetail (juce::Graphics& g, float)
    {
        // Two 3x enlargements stacked: the top 400 by 62 strip becomes 1200 by 186, and the region
        // from (760, 205), 400 by 110, becomes 1200 by 330 under it, 516 high in all.
        PanelMock mock;
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::scale (3.0f));
            // The clip is given after the transform, so it is in panel coordinates.
            g.reduceClipRegion (0, 0, 400, 62);
            mock.paint (g);
        }
        juce::Graphics::ScopedSaveState saved (g);
        // Moves (760, 205) to the origin, triples, then shifts down 186 to sit under the first
        // enlargement.
        g.addTransform (juce::AffineTransform::translation (-760.0f, -205.0f).scaled (3.0f).translated (0.0f, 186.0f));
        g.reduceClipRegion (760, 205, 400, 110);
        mock.paint (g);
    }

    const Registration lookAndFeelSheet ({ "panel-lookandfeel", 640, 330, paintLookAndFeel });
    const Registration controlsSheet ({ "panel-controls", 560, 200, paintControls });
    const Registration panelSheet ({ "panel-steel", panel::panelWidth, panel::panelHeight, paintPanel });
    // 1200 by 516 matches the two stacked enlargements.
    const Registration detailSheet ({ "panel-detail", 1200, 516, paintDetail });
} // namespace
} // namespace kl24::gallery
