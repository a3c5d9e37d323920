/*
 * Tests what the editor screen draws and where, using offscreen images and counters rather than a
 * window. Tooltip lookup is checked point by point per page. `ScreenText` must skip drawing
 * outside the clip before it builds a font. The sidechain page's history trace must stop at its
 * grid's foot, and `SidechainPicture` must report a changed region exactly when, and wherever, the
 * rendered pixels change. The METER needle is located by probing pixels along its arc, and the
 * ABOUT page's text lines and ink placement are checked.
 */
#include "editor/about/AboutPage.h"
#include "editor/meter/MeterPage.h"
#include "editor/meter/VuFace.h"
#include "editor/screen/ScreenFont.h"
#include "editor/screen/ScreenText.h"
#include "editor/ScreenTooltips.h"
#include "editor/sidechain/SidechainPage.h"
#include "editor/Tips.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace
{
using namespace kl24::meter;
using namespace kl24::sidechain;
using kl24::screen::ScreenText;
using kl24::screenTooltipAt;

// Each case is a screen point, a page and the tip key expected there. The IN and OUT meter columns
// answer on every page; the VU face, reduction bar and sidechain area answer only on their own
// page. For example, x 985 and 1035 miss the IN column while 986 and 1034 hit it, and y 302 is
// below it.
TEST (ScreenTooltips, MetersOnEveryPageThenThePageContent)
{
    struct Case
    {
        int x, y, page;
        // An empty key means the point must yield an empty tip.
        const char* key; // empty: no tip
    };
    const Case cases[] = {
        { 986, 218, 0, "IN meter" },   { 1034, 301, 4, "IN meter" },    { 1000, 250, 2, "IN meter" },
        { 985, 250, 0, "" },           { 1035, 250, 0, "" },            { 1000, 302, 0, "" },
        { 1093, 218, 6, "OUT meter" }, { 1142, 301, 1, "OUT meter" },   { 1143, 250, 0, "" },
        { 500, 100, 2, "Sidechain page" }, { 421, 33, 2, "Sidechain page" }, { 733, 100, 2, "" },
        { 577, 80, 0, "VU face" },     { 437, 49, 0, "VU face" },       { 425, 40, 0, "" },
        { 500, 133, 0, "Gain-reduction bar" }, // the bar
        { 690, 130, 0, "Gain-reduction bar" }, // the readout
        { 640, 147, 0, "Gain-reduction bar" }, // the "30" under the bar
        { 500, 158, 0, "Gain-reduction bar" }, // the caption
        { 500, 164, 0, "" },                   // below the content area
        { 577, 80, 1, "" },            { 577, 80, 5, "" },              { 500, 100, 3, "" },
    };
    for (const auto& c : cases)
    {
        const auto tip = screenTooltipAt ({ c.x, c.y }, c.page);
        const juce::String key (c.key);
        // The expected text comes from the tips table rather than a copy of it, so rewording a tip
        // does not break the test; the message names the failing point and page.
        EXPECT_EQ (tip, key.isEmpty() ? juce::String() : kl24::tips::lookup (key)) << c.x << "," << c.y << " page " << c.page;
        if (key.isNotEmpty())
        {
            // If lookup also came back empty, the equality above would pass by itself; this makes
            // sure a real tip was found.
            EXPECT_TRUE (tip.isNotEmpty()) << key;
        }
    }
}

TEST (ScreenText, SkipsTextsOutsideTheClipBeforeBuildingAFont)
{
    int fontsBuilt = 0;
    // The font factory counts its calls, so each case can tell whether `draw` got as far as
    // building a font.
    const ScreenText text ([&] (float height)
                           {
                               ++fontsBuilt;
                               return kl24::screen::utilityFont (height);
                           });
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    // Only the 20 by 20 square at the origin can be drawn into.
    g.reduceClipRegion (0, 0, 20, 20);

    struct Case
    {
        juce::Rectangle<float> area;
        bool drawn;
    };
    // The area is rounded outwards to whole pixels and grown by 2 before the clip test. At x 22 it
    // grows to start at 20, which only touches the clip's edge at 20, so nothing is drawn. At x
    // 21.5 it rounds to 21 and grows to 19, overlapping one column.
    const Case cases[] = {
        { { 30.0f, 0.0f, 20.0f, 10.0f }, false },
        { { 22.0f, 0.0f, 20.0f, 10.0f }, false }, // grown by 2 it ends where the clip begins
        { { 21.5f, 0.0f, 20.0f, 10.0f }, true },  // rounded outwards to 21, grown to 19
        { { 0.0f, 21.5f, 20.0f, 10.0f }, true },
        { { 0.0f, 22.0f, 20.0f, 10.0f }, false },
        { { 5.0f, 5.0f, 10.0f, 10.0f }, true },
    };
    for (const auto& c : cases)
    {
        // Reset per case so the count belongs to this draw alone.
        fontsBuilt = 0;
        text.draw (g, "123", c.area, 10.0f, kl24::screen::ink, juce::Justification::centredLeft);
        EXPECT_EQ (fontsBuilt, c.drawn ? 1 : 0) << c.area.toString();
    }

    // The face is 1.15 times the size asked for.
    float asked = 0.0f;
    const ScreenText measuring ([&] (float height)
                                {
                                    asked = height;
                                    return kl24::screen::utilityFont (height);
                                });
    measuring.draw (g, "x", { 0.0f, 0.0f, 10.0f, 10.0f }, 10.0f, kl24::screen::ink, juce::Justification::centred);
    // A height of 10 asks the factory for 10 × 1.15 = 11.5.
    EXPECT_FLOAT_EQ (asked, 11.5f);
}

// The grid's top is 46 rows below the data area's top, and the grid is 46 rows tall. An entry of 0
// sits on the top line and 15 lands 23 rows down. An entry of 30 reaches the foot, and 45 or 300
// stay clamped there.
TEST (SidechainPage, HistoryTraceClipsAtTheFootOfItsGrid)
{
    const auto data = kl24::screen::data;
    const int top = data.getY() + 46;
    const auto draw = [&] (float entry)
    {
        juce::Image image (juce::Image::RGB, 760, 200, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        SidechainPageState state;
        // Every history index returns the same entry, so the trace is flat and one column is
        // enough to find its row.
        state.history = [entry] (size_t) { return entry; };
        paintSidechainPage (g, ScreenText(), state);
        return image;
    };
    const auto traceRow = [&] (const juce::Image& image)
    {
        // The row where the trace crosses the middle of the grid: the most accent-blue pixel.
        const int x = data.getCentreX();
        int best = -1;
        float bestBlue = 0.0f;
        // The scan runs from 3 rows above the top to 3 below the foot, so a trace drawn past the
        // foot would be found.
        for (int y = top - 3; y <= top + 49; ++y)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Blue minus red is zero on white, grey and black, so only the accent-blue trace
            // scores.
            const float blue = pixel.getFloatBlue() - pixel.getFloatRed();
            if (blue > bestBlue)
            {
                bestBlue = blue;
                best = y;
            }
        }
        return best;
    };

    struct Case
    {
        float entry;
        int row;
    };
    const Case cases[] = { { 0.0f, top }, { 15.0f, top + 23 }, { 30.0f, top + 46 }, { 45.0f, top + 46 }, { 300.0f, top + 46 } };
    for (const auto& c : cases)
        EXPECT_NEAR (traceRow (draw (c.entry)), c.row, 1) << c.entry;
}

TEST (SidechainPage, ThePictureWatchSeesExactlyWhenAndWhereThePictureChanges)
{
    // Entries start at zero; steps change index 60 and read it back through the history function.
    std::array<float, 128> trace {};
    SidechainPageState state;
    state.history = [&trace] (size_t i) { return trace[i]; };
    const auto draw = [&]
    {
        juce::Image image (juce::Image::RGB, 760, 200, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        paintSidechainPage (g, ScreenText(), state);
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    SidechainPicture watch;
    // With nothing seen yet, the first look reports the whole screen area.
    EXPECT_EQ (watch.changed (state).getBounds(), kl24::screen::area) << "the first look";
    auto shown = draw();

    struct Step
    {
        const char* what;
        std::function<void()> apply;
    };
    // The steps come in pairs. The second of each pair changes state without changing pixels: a
    // trace entry already past the foot, the lamp already past full, a key level already below -90
    // dB, or a change within a displayed tenth. There `changed` must report nothing.
    const Step steps[] {
        { "nothing", [] {} },
        { "a trace entry", [&] { trace[60] = 10.0f; } },
        { "a trace entry below the grid's foot", [&] { trace[60] = 40.0f; } },
        { "further below it", [&] { trace[60] = 45.0f; } },
        { "the lamp", [&] { state.keyLamp = 0.5f; } },
        { "the lamp past full", [&] { state.keyLamp = 1.2f; } },
        { "further past full", [&] { state.keyLamp = 1.5f; } },
        { "a key level", [&] { state.keyLevel = -20.0f; } },
        { "the key level within its tenth", [&] { state.keyLevel = -20.04f; } },
        { "the key level below -90 dB", [&] { state.keyLevel = -95.0f; } },
        { "further below", [&] { state.keyLevel = -120.0f; } },
        { "the reduction within its tenth", [&] { state.gainReduction = 0.02f; } },
        { "the reduction", [&] { state.gainReduction = 3.3f; } },
        { "an external key", [&] { state.external = true; } },
        { "a routed sidechain", [&] { state.sidechainActive = true; } },
    };
    for (const auto& step : steps)
    {
        step.apply();
        const auto now = draw();
        const auto parts = watch.changed (state);
        // The two sides must agree both ways, which catches a missed repaint and a needless one.
        EXPECT_EQ (! parts.isEmpty(), ! same (shown, now)) << step.what;
        // Every pixel that changed lies in a part the timer repaints.
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                if (now.getPixelAt (x, y) != shown.getPixelAt (x, y))
                {
                    ASSERT_TRUE (parts.containsPoint (juce::Point<int> (x, y))) << step.what << " at " << x << ", " << y;
                }
        // The next step compares against this picture, just as the watch compares against the
        // state it saw last.
        shown = now;
    }
}
} // namespace

namespace
{
// White paper makes any drawn ink show as a drop in brightness.
juce::Image paintPage (const kl24::meter::MeterPageState& state)
{
    juce::Image image (juce::Image::RGB, 760, 200, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    kl24::meter::paintMeterPage (g, kl24::screen::ScreenText(), state);
    return image;
}

TEST (MeterPage, DrawsTheNeedleAtItsAngle)
{
    using namespace kl24::meter;
using namespace kl24::sidechain;
using kl24::screen::ScreenText;
using kl24::screenTooltipAt;
    // Pivot and radius from the face's definition: a 48 degree arc over the scale, 26 below the face top.
    const double radius = (705.4 - 448.6) / 2.0 / std::sin (24.0 * juce::MathConstants<double>::pi / 180.0);
    const juce::Point<double> pivot (577.0, 49.0 + 26.0 + radius);
    // Every drawn angle is probed at every listed angle: the needle must show at its own angle and
    // nowhere else.
    const float angles[] = { restAngle, -0.2f, 0.0f, zeroVuAngle, 0.3f, endStop };
    for (const float drawn : angles)
    {
        const auto image = paintPage ({ drawn, 0.0f, {} });
        for (const float probe : angles)
        {
            // Just inside the scale arc, where no tick or label is drawn.
            // The darkest pixel around the probe: an antialiased 1.2 pixel line darkens one of them.
            const auto p = juce::Point<double> (pivot.x + (radius - 5.0) * std::sin (probe),
                                                pivot.y - (radius - 5.0) * std::cos (probe)).roundToInt();
            float brightness = 1.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    brightness = std::min (brightness, image.getPixelAt (p.x + dx, p.y + dy).getBrightness());
            // Exact comparison works because probe and drawn are read from the same array.
            if (juce::exactlyEqual (probe, drawn))
                EXPECT_LT (brightness, 0.6f) << "needle at " << drawn;
            else
                EXPECT_GT (brightness, 0.9f) << "needle at " << drawn << ", probe " << probe;
        }
    }
}
} // namespace

namespace
{
TEST (AboutPage, TellsTheVersionFormatsLicenceAndWhereThingsAre)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto lines = kl24::about::aboutLines (home.getChildFile (".config/Tolvane Audio/KL-24/Presets"), "installed manual");
    // Version line, formats and licence, presets folder, then the manual line.
    ASSERT_EQ (lines.size(), 4);
    // The build's date, after its commit when the build names one.
    EXPECT_TRUE (lines[0].startsWith ("VERSION " JucePlugin_VersionString "   BUIL")) << lines[0];
    // The date is the last space-separated word: ten characters of digits and dashes starting with
    // 20.
    const auto date = lines[0].fromLastOccurrenceOf (" ", false, false);
    EXPECT_TRUE (date.length() == 10 && date.startsWith ("20") && date.containsOnly ("0123456789-")) << lines[0];
    EXPECT_EQ (lines[1], "VST3 / LV2 / STANDALONE   LICENCE GNU AGPL-3.0");
    EXPECT_EQ (lines[2], "PRESETS  ~/.config/Tolvane Audio/KL-24/Presets");
    EXPECT_EQ (lines[3], "MANUAL   installed manual");
    // Told nothing about a local manual, the page names the web address the link opens.
    EXPECT_EQ (kl24::about::aboutLines (home, {})[3], "MANUAL   tolvane.audio/plugins/kl-24/manual");

    // Drawn between the product name and the help links, inside the content area.
    juce::Image image (juce::Image::ARGB, 1160, 329, true);
    {
        juce::Graphics g (image);
        kl24::about::paintAboutPage (g, kl24::screen::ScreenText(), lines);
    }
    const auto data = kl24::screen::data;
    int inkRows = 0;
    // Rows start 38 below the data area's top and stop 20 above its bottom, which leaves out the
    // product name and the help links.
    for (int y = data.getY() + 38; y < data.getBottom() - 20; ++y)
    {
        bool ink = false;
        // The scan stops at a row's first inked pixel; every pixel looked at must lie inside the
        // data area if it carries ink.
        for (int x = 0; x < image.getWidth() && ! ink; ++x)
        {
            ink = image.getPixelAt (x, y).getAlpha() > 0;
            EXPECT_FALSE (ink && ! data.contains (x, y)) << x << ", " << y;
        }
        inkRows += ink ? 1 : 0;
    }
    // Four lines of text must together ink more than 24 rows.
    EXPECT_GT (inkRows, 4 * 6);
}
} // namespace
