// Review sheets of the LCD screen: every widget in each state, the LED meter, the control-bar segment,
// and the LCD with its glass and colour fringes.
#include "Sheet.h"

#include "editor/screen/ABButton.h"
#include "editor/screen/ArrowButton.h"
#include "editor/screen/IconButton.h"
#include "editor/screen/Ink.h"
#include "editor/screen/LockButton.h"
#include "editor/screen/NavMark.h"
#include "editor/screen/ScreenChoice.h"
#include "editor/screen/ScreenFont.h"
#include "editor/screen/ScreenLink.h"
#include "editor/screen/ScreenSetting.h"
#include "editor/screen/ScreenTextField.h"
#include "editor/screen/ScreenToggle.h"
#include "editor/screen/StepButton.h"
#include "editor/screen/TextAction.h"
#include "ui/Aberration.h"
#include "ui/BarSegment.h"
#include "ui/Lcd.h"
#include "ui/ScreenGeometry.h"
#include "ui/StereoMeter.h"

#include <cmath>
#include <memory>

namespace kl24::gallery
{
namespace
{
using namespace kl24::screen;

// Each state becomes one column of the button and setting sheets.
enum class State
{
    normal,
    hovered,
    pressed,
    active,
    disabled
};

// This order sets both the column order and the headings from stateHeadings.
constexpr State allStates[] = { State::normal, State::hovered, State::pressed, State::active, State::disabled };

const char* stateName (State s)
{
    switch (s)
    {
        case State::normal: return "normal";
        case State::hovered: return "hovered";
        case State::pressed: return "pressed";
        case State::active: return "active";
        case State::disabled: return "disabled";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

// The panel colour drawn behind the meter, bar-segment and LCD cells.
const juce::Colour steel { 0xffb9bfc1 };

//==============================================================================
// Stand-ins for the embedded icon artwork, drawn in the same 16 x 11 box. The editor fills the
// outlines of its icons; the centre lines serve for the outlined style.
juce::Path undoLine()
{
    // An open path with two subpaths: an arrowhead from (5, 1) through (1, 4) to (5, 7), then a
    // shaft that runs right and curls down to end at (11, 10.5).
    juce::Path p;
    p.startNewSubPath (5.0f, 1.0f);
    p.lineTo (1.0f, 4.0f);
    p.lineTo (5.0f, 7.0f);
    p.startNewSubPath (1.5f, 4.0f);
    p.cubicTo (9.0f, 4.0f, 15.0f, 4.0f, 15.0f, 7.5f);
    p.cubicTo (15.0f, 9.5f, 13.0f, 10.5f, 11.0f, 10.5f);
    return p;
}

// Flips about x = 0, so a path spanning 0..16 ends up spanning -16..0. The shape is mirrored but
// not shifted back.
juce::Path mirrored (juce::Path p)
{
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
    return p;
}

// Turns the centre line into a closed shape 1.5 units wide with rounded joints and ends, so it can
// be filled like the other icons.
juce::Path undoOutline()
{
    juce::Path outline;
    juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, undoLine());
    return outline;
}

// Uses even-odd filling, so the two inner rectangles become holes in the rounded body.
juce::Path saveIcon()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addRoundedRectangle (2.5f, 0.0f, 11.0f, 11.0f, 1.2f);
    p.addRectangle (4.5f, 0.8f, 6.0f, 3.2f);
    p.addRectangle (4.5f, 6.0f, 7.0f, 4.2f);
    return p;
}

// Under even-odd filling, the area between the 12-unit and 9.4-unit circles is covered once and
// filled, while the inner disc is covered twice and left empty. The dot and the stem add a third
// cover, so they are filled again inside the ring.
juce::Path informationGlyph()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0.0f, 0.0f, 12.0f, 12.0f);
    p.addEllipse (1.3f, 1.3f, 9.4f, 9.4f);
    p.addEllipse (5.2f, 2.7f, 1.6f, 1.6f);
    p.addRoundedRectangle (5.25f, 5.2f, 1.5f, 4.3f, 0.6f);
    return p;
}

//==============================================================================
void applyState (juce::Button& button, State state)
{
    // A disabled cell keeps the normal button state. Only the hovered and pressed columns change
    // the button state, and any state other than active clears the active flag.
    button.setEnabled (state != State::disabled);
    button.setState (state == State::hovered   ? juce::Button::buttonOver
                     : state == State::pressed ? juce::Button::buttonDown
                                               : juce::Button::buttonNormal);
    // A button that is not an InkButton has no active flag, so its active column paints like its
    // normal one.
    if (auto* ink = dynamic_cast<InkButton*> (&button))
        ink->active = state == State::active;
}

/** Paints a component with its top-left corner at a point of the sheet. */
void paintAt (juce::Graphics& g, juce::Component& component, juce::Point<float> topLeft)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (topLeft));
    component.paintEntireComponent (g, false);
}

/** A cell of LCD glass with a component centred in it. */
void paintOnGlass (juce::Graphics& g, juce::Component& component, juce::Rectangle<float> cell)
{
    // Centres the component by offsetting its bounds centre onto the cell centre. With defaults,
    // cell (0, 0) spans (160, 26) to (290, 60), so a 16 by 24 arrow goes to (225, 43) − (8, 12) =
    // (217, 31).
    g.setColour (lcdHi);
    g.fillRect (cell);
    paintAt (g, component, cell.getCentre() - component.getLocalBounds().toFloat().getCentre());
}

/** One row of cells: a label on the left, one cell per state. */
struct Grid
{
    float labelWidth = 150.0f;
    float cellWidth = 130.0f;
    float cellHeight = 34.0f;
    float captionHeight = 16.0f;
    float margin = 10.0f;

    // Cells sit 6 pixels apart in both directions. With defaults, row 1, column 2 starts at x = 10
    // + 150 + 2 × 136 = 432 and y = 10 + 16 + 40 = 66.
    juce::Rectangle<float> cell (int row, int column) const
    {
        return { margin + labelWidth + (float) column * (cellWidth + 6.0f),
                 margin + captionHeight + (float) row * (cellHeight + 6.0f), cellWidth, cellHeight };
    }

    // Each heading sits in the caption strip above row 0, aligned with its column.
    void headings (juce::Graphics& g, const juce::StringArray& names) const
    {
        for (int c = 0; c < names.size(); ++c)
        {
            const auto top = cell (0, c);
            caption (g, top.withY (margin).withHeight (captionHeight), names[c]);
        }
    }

    void rowLabel (juce::Graphics& g, int row, const juce::String& text) const
    {
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.setFont (juce::FontOptions (12.0f));
        const auto first = cell (row, 0);
        g.drawText (text, juce::Rectangle<float> (margin, first.getY(), labelWidth - 8.0f, first.getHeight()),
                    juce::Justification::centredLeft);
    }

    // Covers margins on both sides, the label column and the given number of cells with their
    // gaps. With defaults, width (5) = 20 + 150 + 680 = 850 and height (14) = 20 + 16 + 560 = 596.
    int width (int columns) const { return juce::roundToInt (margin * 2.0f + labelWidth + (float) columns * (cellWidth + 6.0f)); }
    int height (int rows) const { return juce::roundToInt (margin * 2.0f + captionHeight + (float) rows * (cellHeight + 6.0f)); }
};

juce::StringArray stateHeadings()
{
    juce::StringArray names;
    for (const auto s : allStates)
        names.add (stateName (s));
    return names;
}

/** A row of one button in every state; `prepare` sets what the row shows beyond the state. */
template <typename Prepare>
void buttonRow (juce::Graphics& g, const Grid& grid, int row, const juce::String& label, juce::Button& button, Prepare prepare)
{
    grid.rowLabel (g, row, label);
    for (int c = 0; c < (int) std::size (allStates); ++c)
    {
        prepare (button);
        applyState (button, allStates[c]);
        paintOnGlass (g, button, grid.cell (row, c));
    }
}

// A prepare step for rows that differ only by state.
void noChange (juce::Button&) {}

//==============================================================================
constexpr int buttonRows = 14;

// Paints 14 rows: 13 button rows and the NavMark strip, matching buttonRows. Each widget instance
// is reused across its row's five columns.
void paintButtons (juce::Graphics& g, float)
{
    const Grid grid;
    grid.headings (g, stateHeadings());
    int row = 0;

    ArrowButton previous ("Previous page", false), next ("Next page", true);
    previous.setSize (16, 24);
    next.setSize (16, 24);
    buttonRow (g, grid, row++, "ArrowButton previous", previous, noChange);
    buttonRow (g, grid, row++, "ArrowButton next", next, noChange);

    StepButton back ("Previous preset", false), forward ("Next preset", true);
    back.setSize (16, 14);
    forward.setSize (16, 14);
    buttonRow (g, grid, row++, "StepButton back", back, noChange);
    buttonRow (g, grid, row++, "StepButton forward", forward, noChange);

    IconButton undo ("Undo", undoLine(), false), redo ("Redo", mirrored (undoLine()), false);
    IconButton save ("Save", saveIcon(), true), about ("About", informationGlyph(), true);
    for (auto* icon : { &undo, &redo, &save, &about })
        icon->setSize (20, 20);
    buttonRow (g, grid, row++, "IconButton outline", undo, noChange);
    buttonRow (g, grid, row++, "IconButton outline (mirrored)", redo, noChange);
    buttonRow (g, grid, row++, "IconButton filled", save, noChange);
    buttonRow (g, grid, row++, "IconButton information", about, noChange);

    ABButton ab;
    ab.font = utilityFont (11.0f);
    ab.setSize (26, 20);
    // Captures ab directly and ignores the parameter, which is that same button.
    buttonRow (g, grid, row++, "ABButton A shown", ab, [&] (juce::Button&) { ab.shownSlot = 0; });
    buttonRow (g, grid, row++, "ABButton B shown", ab, [&] (juce::Button&) { ab.shownSlot = 1; });

    LockButton lock ("Screen lock");
    lock.setSize (16, 16);
    buttonRow (g, grid, row++, "LockButton open", lock, [] (juce::Button& b) { b.setToggleState (false, juce::dontSendNotification); });
    buttonRow (g, grid, row++, "LockButton locked", lock, [] (juce::Button& b) { b.setToggleState (true, juce::dontSendNotification); });

    NavMark mark ("METER");
    mark.setSize (18, 10);
    buttonRow (g, grid, row++, "NavMark", mark, noChange);

    // The page marks as they sit together, the second page shown.
    grid.rowLabel (g, row, "NavMark row");
    // Held through pointers because components are not copyable.
    std::vector<std::unique_ptr<NavMark>> marks;
    for (const char* name : { "METER", "DYNAMICS", "SIDECHAIN", "CHARACTER" })
        marks.push_back (std::make_unique<NavMark> (name));
    // The strip spans two cells and the gap between them: 2 × 130 + 6 = 266 pixels.
    const auto strip = grid.cell (row, 0).withWidth (grid.cellWidth * 2.0f + 6.0f);
    g.setColour (lcdHi);
    g.fillRect (strip);
    for (size_t j = 0; j < marks.size(); ++j)
    {
        marks[j]->setSize (18, 10);
        marks[j]->active = j == 1;
        // Four 18-pixel marks start 36 pixels left of the strip centre, so the 72-pixel row is
        // centred; the 5-pixel lift centres their 10-pixel height.
        paintAt (g, *marks[j], { strip.getCentreX() - 36.0f + 18.0f * (float) j, strip.getCentreY() - 5.0f });
    }
}

//==============================================================================
constexpr int settingRows = 14;

// Uses wider cells than the button sheet. Its 14 rows (13 widget rows and the notes row) match
// settingRows, and the same label and cell widths are repeated in the registration.
void paintSettings (juce::Graphics& g, float)
{
    Grid grid;
    grid.labelWidth = 170.0f;
    grid.cellWidth = 270.0f;
    grid.headings (g, stateHeadings());
    int row = 0;

    ScreenToggle safety ("Safety clip", "SAFETY CLIP");
    safety.font = utilityFont (9.5f);
    safety.setSize (112, 14);
    buttonRow (g, grid, row++, "ScreenToggle off", safety, [] (juce::Button& b) { b.setToggleState (false, juce::dontSendNotification); });
    buttonRow (g, grid, row++, "ScreenToggle on", safety, [] (juce::Button& b) { b.setToggleState (true, juce::dontSendNotification); });

    ScreenToggle unlabelled ("Unlabelled", "");
    unlabelled.font = utilityFont (9.5f);
    unlabelled.setSize (60, 14);
    buttonRow (g, grid, row++, "ScreenToggle no label, on", unlabelled, [] (juce::Button& b) { b.setToggleState (true, juce::dontSendNotification); });

    // One ScreenChoice row: its label in the sheet, the widget's name, label and value text, font
    // height, drop-down style and size.
    struct ChoiceRow
    {
        const char* row;
        const char* name;
        const char* label;
        const char* value;
        float fontHeight;
        bool dropDown;
        int width, height;
    };
    const ChoiceRow choices[] = {
        { "ScreenChoice label style", "SC HPF slope", "HPF", "12 dB/OCT", 9.5f, false, 110, 12 },
        { "ScreenChoice window size", "Window size", "WINDOW SIZE", "100 %", 9.5f, false, 120, 14 },
        { "ScreenChoice drop-down", "VU reference", "VU REF", "0 VU = -18 dBFS", 9.5f, true, 96, 13 },
        { "ScreenChoice drop-down 11.5", "Preset folder", "FOLDER", "Drums", 11.5f, true, 200, 18 },
    };
    for (const auto& c : choices)
    {
        // A new choice is built for each row and destroyed once that row is painted.
        ScreenChoice choice (c.name, c.label);
        choice.font = utilityFont (c.fontHeight);
        choice.dropDown = c.dropDown;
        choice.valueText = c.value;
        choice.setSize (c.width, c.height);
        buttonRow (g, grid, row++, c.row, choice, noChange);
    }

    ScreenLink manual ("Manual", "MANUAL", juce::URL ("https://tolvane.audio/plugins/kl-24/manual"));
    manual.font = utilityFont (9.5f);
    // Sized to its label's measured width plus 2 pixels.
    manual.setSize (juce::roundToInt (textWidth (manual.font, "MANUAL")) + 2, 18);
    buttonRow (g, grid, row++, "ScreenLink", manual, noChange);

    TextAction saveAction ("SAVE"), cancelAction ("CANCEL");
    saveAction.font = utilityFont (10.5f);
    cancelAction.font = utilityFont (10.5f);
    saveAction.setSize (72, 20);
    cancelAction.setSize (70, 20);
    buttonRow (g, grid, row++, "TextAction SAVE", saveAction, noChange);
    buttonRow (g, grid, row++, "TextAction CANCEL", cancelAction, noChange);

    // The setting and the text field show hover or focus rather than button states.
    ScreenSetting link ("Stereo link", "LINK", 100.0);
    link.font = utilityFont (9.5f);
    link.setRange (0.0, 100.0, 1.0);
    link.setSize (90, 14);
    grid.rowLabel (g, row, "ScreenSetting 100 % / 35 %");
    // Only four columns are used. Columns 0 and 1 show 100 % and columns 2 and 3 show 35 %, and
    // odd columns pass true to paintFace; the note under the last rows describes these columns.
    for (int c = 0; c < 4; ++c)
    {
        link.setValue (c < 2 ? 100.0 : 35.0, juce::dontSendNotification);
        const auto cell = grid.cell (row, c);
        g.setColour (lcdHi);
        g.fillRect (cell);
        // The saved state is restored at the end of each pass, so the translations do not add up
        // from column to column.
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::translation (cell.getCentre() - link.getLocalBounds().toFloat().getCentre()));
        link.paintFace (g, c % 2 == 1);
    }
    ++row;

    ScreenTextField name ("Preset name");
    name.applyFontToAllText (utilityFont (11.5f));
    name.setSize (248, 18);
    name.setText ("Vocal Glue 2", false);
    grid.rowLabel (g, row, "ScreenTextField");
    // Paints the field in parts: its own paint, its visible children at their positions, then
    // paintRule with true only in the second column.
    for (int c = 0; c < 2; ++c)
    {
        const auto cell = grid.cell (row, c);
        g.setColour (lcdHi);
        g.fillRect (cell);
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::translation (cell.getCentre() - name.getLocalBounds().toFloat().getCentre()));
        name.paint (g);
        for (auto* child : name.getChildren())
            if (child->isVisible())
                paintAt (g, *child, child->getPosition().toFloat());
        name.paintRule (g, c == 1);
    }
    ++row;

    name.setText ("Kick and Snare Bus", false);
    // The region 9..14 of "Kick and Snare Bus" covers characters 9 to 13, which is "Snare".
    name.setHighlightedRegion ({ 9, 14 });
    grid.rowLabel (g, row, "ScreenTextField selection");
    {
        const auto cell = grid.cell (row, 0);
        g.setColour (lcdHi);
        g.fillRect (cell);
        // Painted whole, with its children, rather than in parts as above.
        paintAt (g, name, cell.getCentre() - name.getLocalBounds().toFloat().getCentre());
    }
    ++row;

    // Captions for the columns that mean something else in the last rows.
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (juce::FontOptions (11.0f));
    // The note spans four cell widths starting at the first cell of the row below the last widget
    // row.
    const auto notes = grid.cell (row, 0).withWidth (grid.cellWidth * 4.0f);
    g.drawText ("ScreenSetting columns: normal, hovered (100 %), normal, hovered (35 %); ScreenTextField: unfocused, focused",
                notes, juce::Justification::centredLeft);
}

//==============================================================================
struct MeterCase
{
    const char* name;
    // Left and right channel readings for one meter case.
    tamsel::MeterChannel left, right;
};

// Converts decibels to linear gain: −6 gives about 0.501 and −20 gives 0.1.
float dB (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

// The clip value defaults to 0.
tamsel::MeterChannel channel (float level, float hold, float clip = 0.0f)
{
    tamsel::MeterChannel c;
    c.level = level;
    c.hold = hold;
    c.clip = clip;
    return c;
}

// The cases include levels at and just below −6 dB, and levels at and above 1.0.
const MeterCase meterCases[] = {
    { "silence", channel (0.0f, 0.0f), channel (0.0f, 0.0f) },
    { "-40 / hold -34", channel (dB (-40.0f), dB (-34.0f)), channel (dB (-42.0f), dB (-30.0f)) },
    { "-12 / hold -6", channel (dB (-12.0f), dB (-6.0f)), channel (dB (-14.0f), dB (-5.5f)) },
    { "exactly -6", channel (dB (-6.0f), dB (-6.0f)), channel (dB (-6.01f), 0.0f) },
    { "-3 / hold -1, L clip", channel (dB (-3.0f), dB (-0.5f), 1.0f), channel (dB (-4.0f), dB (-2.0f)) },
    { "0 dBFS, clip", channel (1.0f, 1.0f, 1.0f), channel (1.2f, 1.2f, 1.0f) },
    { "L -20 / R -8", channel (dB (-20.0f), dB (-20.0f)), channel (dB (-8.0f), dB (-8.0f)) },
};

// Wide enough for the 2.8x detail panel, which ends at 430 + 570 = 1000, plus a 10-pixel margin.
constexpr int meterSheetWidth = 1010;
// Covers the lower panels, which end at 290 + 250 = 540, plus 20 pixels.
constexpr int meterSheetHeight = 560;

void paintMeters (juce::Graphics& g, float)
{
    const auto font = utilityFont (10.0f);
    const auto blue = juce::Colour (0xff42b9ff);
    constexpr float zoom = 3.0f;
    const float cellWidth = 140.0f;

    // Zoomed: every case, alternately mirrored, so both scale sides are seen.
    for (int i = 0; i < (int) std::size (meterCases); ++i)
    {
        const auto& c = meterCases[i];
        const bool mirrored = i % 2 == 1;
        // At zoom 3 the 59-unit meter is 177 pixels tall; the cell adds 60 pixels, and its bottom
        // 18 are left unfilled for the caption.
        const juce::Rectangle<float> cell (10.0f + (float) i * cellWidth, 10.0f, cellWidth - 6.0f, 59.0f * zoom + 60.0f);
        g.setColour (steel);
        g.fillRect (cell.withTrimmedBottom (18.0f));
        // The meter is 16.8 × 3 = 50.4 pixels wide. Subtracting half of that centres it 30 pixels
        // left of the cell centre when mirrored and 30 pixels right otherwise.
        const juce::Rectangle<float> area (cell.getCentreX() + (mirrored ? -30.0f : 30.0f) - 8.4f * zoom,
                                           cell.getY() + 10.0f, 16.8f * zoom, 59.0f * zoom);
        tamsel::drawStereoMeter (g, area, mirrored, font, { c.left, c.right }, blue);
        caption (g, cell, juce::String (c.name) + (mirrored ? " (mirrored)" : ""));
    }

    // As the editor draws them: IN mirrored and OUT not, scaled by 1.2 on the panel.
    const juce::Rectangle<float> panel (10.0f, 290.0f, 400.0f, 250.0f);
    g.setColour (steel);
    g.fillRect (panel.withTrimmedBottom (18.0f));
    for (int pair = 0; pair < 2; ++pair)
    {
        // The left pair uses the −12 case and the right pair uses the −3 case with left clip.
        const auto& c = meterCases[pair == 0 ? 2 : 4];
        const juce::Graphics::ScopedSaveState saved (g);
        // The offset is applied after the 1.2 scale, so it is in sheet pixels: the second pair
        // starts 190 pixels right of the first.
        g.addTransform (juce::AffineTransform::scale (1.2f).translated (panel.getX() - 20.0f + (float) pair * 190.0f, panel.getY() + 20.0f));
        tamsel::drawStereoMeter (g, { 37.0f, 0.0f, 16.8f, 59.0f }, true, font, { c.left, c.right }, blue);
        tamsel::drawStereoMeter (g, { 108.0f, 0.0f, 16.8f, 59.0f }, false, font, { c.right, c.left }, blue);
    }
    caption (g, panel, "editor scale (1.2): IN mirrored, OUT plain");

    // The editor scale at twice the size again, to read the small type.
    const juce::Rectangle<float> detail (430.0f, 290.0f, 570.0f, 250.0f);
    g.setColour (steel);
    g.fillRect (detail.withTrimmedBottom (18.0f));
    {
        const auto& c = meterCases[4];
        const juce::Graphics::ScopedSaveState saved (g);
        // Same layout as the editor-scale panel but magnified 2.8 times; the OUT meter is placed
        // at 148 instead of 108.
        g.addTransform (juce::AffineTransform::scale (2.8f).translated (detail.getX() - 40.0f, detail.getY() + 10.0f));
        tamsel::drawStereoMeter (g, { 37.0f, 0.0f, 16.8f, 59.0f }, true, font, { c.left, c.right }, blue);
        tamsel::drawStereoMeter (g, { 148.0f, 0.0f, 16.8f, 59.0f }, false, font, { c.left, c.right }, blue);
    }
    caption (g, detail, "-3 / hold -1 with clip, 2.8x");
}

//==============================================================================
void paintBarSegments (juce::Graphics& g, float)
{
    // Which ends of the segment are rounded.
    struct Variant
    {
        const char* name;
        bool left, right;
    };
    const Variant variants[] = { { "round left", true, false }, { "round right", false, true },
                                 { "both round", true, true }, { "square ends", false, false } };

    // Two rows of four cells, 130 pixels apart across and 90 pixels apart down. The first row is
    // unpressed and the second is pressed.
    for (int pressed = 0; pressed < 2; ++pressed)
        for (int v = 0; v < 4; ++v)
        {
            const juce::Rectangle<float> cell (10.0f + (float) v * 130.0f, 10.0f + (float) pressed * 90.0f, 124.0f, 84.0f);
            g.setColour (steel);
            g.fillRect (cell.withTrimmedBottom (18.0f));
            // Keeps any state drawBarSegment changes from leaking into the caption or the next
            // cell.
            const juce::Graphics::ScopedSaveState saved (g);
            // An 80 by 30 segment inset 22 pixels from the cell's left and 18 pixels from its top.
            tamsel::bar::drawBarSegment (g, { cell.getX() + 22.0f, cell.getY() + 18.0f, 80.0f, 30.0f },
                                         variants[v].left, variants[v].right, pressed == 1);
            caption (g, cell, juce::String (variants[v].name) + (pressed == 1 ? ", pressed" : ""));
        }

    // A bar of three segments, the power button's size at the right, as the editor scales it.
    const juce::Rectangle<float> cell (10.0f, 190.0f, 514.0f, 84.0f);
    g.setColour (steel);
    g.fillRect (cell.withTrimmedBottom (18.0f));
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The three segments touch at x = 60 and x = 120, for a combined 159 by 27, which is 190.8
        // by 32.4 after the 1.2 scale.
        g.addTransform (juce::AffineTransform::scale (1.2f).translated (cell.getX() + 120.0f, cell.getY() + 18.0f));
        tamsel::bar::drawBarSegment (g, { 0.0f, 0.0f, 60.0f, 27.0f }, true, false, false);
        tamsel::bar::drawBarSegment (g, { 60.0f, 0.0f, 60.0f, 27.0f }, false, false, true);
        tamsel::bar::drawBarSegment (g, { 120.0f, 0.0f, 39.0f, 27.0f }, false, true, false);
    }
    caption (g, cell, "bar: round left, square (pressed), round right 39 x 27; scale 1.2");
}

//==============================================================================
/** Screen ink as a page would draw it: widgets at their editor places, a title, grid, curve, bars and readout. */
juce::Image screenContent (float pixelScale)
{
    // The image is the screen area multiplied by pixelScale; for example, an area 100 pixels wide
    // at pixelScale 2 gives a 200-pixel-wide image, cleared to transparent.
    const auto r = area.toFloat();
    juce::Image content (juce::Image::ARGB, juce::roundToInt (r.getWidth() * pixelScale),
                         juce::roundToInt (r.getHeight() * pixelScale), true, juce::SoftwareImageType());
    juce::Graphics g (content);
    // Shifts the area's top-left to the image origin and then scales, so everything below is drawn
    // in editor coordinates.
    g.addTransform (juce::AffineTransform::translation (-r.getX(), -r.getY()).scaled (pixelScale));

    const auto d = data.toFloat();
    g.setColour (inkFaint);
    for (int i = 0; i <= 6; ++i)
    {
        const float y = d.getY() + 22.0f + (float) i * 16.0f;
        g.fillRect (d.getX() + 4.0f, y, 150.0f, 0.6f);
        const float x = d.getX() + 4.0f + (float) i * 25.0f;
        g.fillRect (x, d.getY() + 22.0f, 0.6f, 96.0f);
    }

    // Rises straight from the grid's bottom-left to a knee at (80, 42) and then bends to the
    // grid's top-right. The 8-pixel dot is centred on that knee.
    juce::Path curve;
    curve.startNewSubPath (d.getX() + 4.0f, d.getY() + 118.0f);
    curve.lineTo (d.getX() + 80.0f, d.getY() + 42.0f);
    curve.quadraticTo (d.getX() + 95.0f, d.getY() + 28.0f, d.getX() + 154.0f, d.getY() + 22.0f);
    g.setColour (ink);
    g.strokePath (curve, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (d.getX() + 76.0f, d.getY() + 38.0f, 8.0f, 8.0f);

    // Twelve accent bars on an 11-pixel step, then eighteen softer, smaller bars on a 7.4-pixel
    // step below them.
    g.setColour (accent);
    for (int i = 0; i < 12; ++i)
        g.fillRect (d.getX() + 176.0f + (float) i * 11.0f, d.getY() + 96.0f, 8.0f, 10.0f);
    g.setColour (inkSoft);
    for (int i = 12; i < 30; ++i)
        g.fillRect (d.getX() + 176.0f + (float) (i - 12) * 7.4f, d.getY() + 112.0f, 5.0f, 6.0f);

    g.setColour (ink);
    g.setFont (utilityFont (12.5f));
    g.drawText ("THRESHOLD   -18.0 dB", value.toFloat(), juce::Justification::centredLeft, false);
    g.drawText ("GR  -4.2 dB", juce::Rectangle<float> (d.getX() + 176.0f, d.getY() + 40.0f, 130.0f, 30.0f),
                juce::Justification::centredLeft, false);
    g.setFont (utilityFont (9.5f));
    g.setColour (inkSoft);
    g.drawText ("DYNAMICS", juce::Rectangle<float> (d.getX(), d.getY(), 120.0f, 14.0f), juce::Justification::centredLeft, false);

    // Sets the component's bounds and paints it at that position. Because of the transform above,
    // the bounds are editor coordinates.
    const auto place = [&g] (juce::Component& c, juce::Rectangle<int> bounds)
    {
        c.setBounds (bounds);
        paintAt (g, c, bounds.getPosition().toFloat());
    };

    ArrowButton previous ("Previous page", false), next ("Next page", true);
    place (previous, { 401, 96, 16, 24 });
    place (next, { 739, 96, 16, 24 });

    int j = 0;
    for (const char* name : { "METER", "DYNAMICS", "SIDECHAIN", "CHARACTER" })
    {
        NavMark mark (name);
        mark.active = j == 1;
        place (mark, { 541 + 18 * j, 21, 18, 10 });
        ++j;
    }

    LockButton lock ("Screen lock");
    lock.setToggleState (true, juce::dontSendNotification);
    place (lock, { 717, 31, 16, 16 });

    IconButton about ("About", informationGlyph(), true), save ("Save", saveIcon(), true);
    IconButton redo ("Redo", mirrored (undoOutline()), true), undo ("Undo", undoOutline(), true);
    place (about, { 713, 171, 20, 20 });
    place (save, { 667, 171, 20, 20 });
    redo.setEnabled (false);
    place (redo, { 644, 171, 20, 20 });
    place (undo, { 621, 171, 20, 20 });

    ABButton ab;
    ab.font = utilityFont (11.0f);
    place (ab, { 592, 171, 26, 20 });

    ScreenSetting link ("Stereo link", "LINK", 100.0);
    link.font = utilityFont (9.5f);
    link.setRange (0.0, 100.0, 1.0);
    link.setValue (100.0, juce::dontSendNotification);
    place (link, { 619, 33, 90, 14 });
    return content;
}

/** The screen as the editor composes it: LCD, content at the pixel scale, fringes (optional) and glass. */
void paintScreen (juce::Graphics& g, float pixelScale, bool fringes)
{
    // Layers in order: LCD, content image, colour fringes when asked for, then glass over
    // everything.
    const auto r = area.toFloat();
    drawLcd (g);
    const auto content = screenContent (pixelScale);
    // Resets opacity before drawing the content image, since drawImage uses the current opacity.
    g.setOpacity (1.0f);
    g.drawImage (content, r);
    if (fringes)
        drawAberration (g, content, r, r.getCentre());
    drawGlass (g);
}

constexpr float lcdMargin = 14.0f;
constexpr float lcdCaption = 18.0f;
// From a 357 by 178 area with 14-pixel margins, the width is 2 × (357 + 28) = 770.
constexpr int lcdSheetWidth = 2 * (357 + 2 * (int) lcdMargin);
// The height is 2 × (178 + 28 + 18) + 40 = 488; the extra 40 is for the enlargement row, which is
// 40 pixels taller.
constexpr int lcdSheetHeight = 2 * (178 + 2 * (int) lcdMargin + (int) lcdCaption) + 40;

// The top row shows the full screen with and without fringes. The bottom row shows a 4x crop of
// each; scale is passed on as the pixel scale so the content matches the sheet's resolution.
void paintLcd (juce::Graphics& g, float scale)
{
    const auto r = area.toFloat();
    const float panelWidth = r.getWidth() + 2.0f * lcdMargin;
    const float panelHeight = r.getHeight() + 2.0f * lcdMargin + lcdCaption;

    for (int column = 0; column < 2; ++column)
    {
        const juce::Rectangle<float> panel ((float) column * panelWidth, 0.0f, panelWidth, panelHeight);
        g.setColour (steel);
        g.fillRect (panel.withTrimmedBottom (lcdCaption));
        {
            const juce::Graphics::ScopedSaveState saved (g);
            // Puts the screen area's top-left at the panel's corner plus the margin.
            g.addTransform (juce::AffineTransform::translation (panel.getX() + lcdMargin - r.getX(), lcdMargin - r.getY()));
            paintScreen (g, scale, column == 0);
        }
        caption (g, panel, column == 0 ? "LCD, glass and fringes" : "LCD and glass, no fringes");
    }

    // A fourfold enlargement near the left edge, where the fringes are widest.
    constexpr float zoom = 4.0f;
    // The crop is given in screen coordinates. Its size is the enlarged panel divided by the zoom,
    // so a 4x magnification fills the panel.
    const juce::Rectangle<float> crop (410.0f, 122.0f, panelWidth / zoom, (panelHeight - lcdCaption + 40.0f) / zoom);
    for (int column = 0; column < 2; ++column)
    {
        const juce::Rectangle<float> panel ((float) column * panelWidth, panelHeight, panelWidth, panelHeight + 40.0f);
        // Renders at zoom times the sheet scale, so the 4x view holds real detail instead of
        // stretched pixels.
        const float pixels = zoom * scale;
        juce::Image enlarged (juce::Image::ARGB, juce::roundToInt (crop.getWidth() * pixels),
                              juce::roundToInt (crop.getHeight() * pixels), true);
        {
            juce::Graphics eg (enlarged);
            // Fills with the panel colour so any part of the crop outside the LCD matches the
            // panels.
            eg.fillAll (steel);
            eg.addTransform (juce::AffineTransform::translation (-crop.getX(), -crop.getY()).scaled (pixels));
            paintScreen (eg, pixels, column == 0);
        }
        g.setOpacity (1.0f);
        g.drawImage (enlarged, panel.withTrimmedBottom (lcdCaption));
        caption (g, panel, column == 0 ? "4x, fringes" : "4x, no fringes");
    }
}

const Registration buttons ({ "screen-buttons", Grid().width (5), Grid().height (buttonRows), paintButtons });
// Repeats paintSettings' grid widths to get 20 + 170 + 5 × 276 = 1570. Only the height uses the
// default grid, whose row height is unchanged.
const Registration settings ({ "screen-settings", [] { Grid grid; grid.labelWidth = 170.0f; grid.cellWidth = 270.0f; return grid.width (5); }(),
                               Grid().height (settingRows), paintSettings });
const Registration meters ({ "screen-meter", meterSheetWidth, meterSheetHeight, paintMeters });
// The bar cells end at 10 + 3 × 130 + 124 = 524 across, and the composite bar ends at 190 + 84 =
// 274 down.
const Registration bars ({ "screen-bar-segment", 540, 290, paintBarSegments });
const Registration lcd ({ "screen-lcd", lcdSheetWidth, lcdSheetHeight, paintLcd });
} // namespace
} // namespace kl24::gallery
