/*
 * Draws the SIDECHAIN page from a SidechainPageState and reports which parts of the screen a new
 * state changes. paintSidechainPage places the title, lamp, source line, key line, gain-reduction
 * trace and status line at fixed offsets inside the data rectangle. SidechainPicture::changed
 * reduces a state to the values those drawings depend on, through the same helpers lampLevel,
 * traceDepth and writeKeyLine. It returns the rectangles whose values differ from the last call,
 * so its rectangles and the painting offsets must change together.
 */
#include "editor/sidechain/SidechainPage.h"

#include "editor/FixedText.h"
#include "ui/MakerColours.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace kl24::sidechain
{
namespace
{
using namespace kl24::screen;

constexpr int historyPoints = 128;
constexpr float historyHeight = 46.0f;
constexpr float historyRange = 30.0f;

// The lamp's value as both painting and comparison see it, so that out-of-range values which draw
// alike also compare alike.
float lampLevel (float keyLamp) { return juce::jlimit (0.0f, 1.0f, keyLamp); }

// A non-finite entry draws at depth 0, the top line. Others clamp to 0..30 dB, so 45 dB draws on
// the bottom line.
float traceDepth (float entry) { return std::isfinite (entry) ? juce::jlimit (0.0f, historyRange, entry) : 0.0f; }

void paintLamp (juce::Graphics& g, juce::Rectangle<float> d, const SidechainPageState& state)
{
    const auto lampColour = state.external ? kl24::ui::tolvaneRed : accent;
    const float lamp = lampLevel (state.keyLamp);
    const juce::Rectangle<float> r (d.getX(), d.getY() + 19.5f, 10.0f, 5.0f);
    g.setColour (ink.withAlpha (0.12f).interpolatedWith (lampColour, lamp));
    g.fillRoundedRectangle (r, 1.0f);
    g.setColour (ink.withAlpha (0.55f).interpolatedWith (lampColour, lamp));
    g.drawRoundedRectangle (r, 1.0f, 0.8f);
}

void paintHistory (juce::Graphics& g, const screen::ScreenText& text, juce::Rectangle<float> d, const SidechainPageState& state)
{
    // The four rules split the 46-pixel band into thirds, one per 10 dB of the 30 dB range, each
    // rounded to a whole pixel.
    const float top = d.getY() + 46.0f;
    g.setColour (inkFaint);
    for (const float y : { top, top + 15.333334f, top + 30.666668f, top + 46.0f })
        g.fillRect (juce::Rectangle<float> (d.getX(), std::round (y), d.getWidth(), 1.0f));

    if (state.history)
    {
        juce::Path trace;
        for (int i = 0; i < historyPoints; ++i)
        {
            const float depth = traceDepth (state.history (static_cast<size_t> (i)));
            // Point i sits at i/127 of the width, so 128 points reach from the left edge to the
            // right edge. A depth of 15 dB lands 23 pixels below the top.
            const juce::Point<float> p (d.getX() + static_cast<float> (i) * d.getWidth() / 127.0f,
                                        top + depth / historyRange * historyHeight);
            if (i == 0)
                trace.startNewSubPath (p);
            else
                trace.lineTo (p);
        }
        g.setColour (accent);
        g.strokePath (trace, juce::PathStrokeType (1.2f));
    }

    text.draw (g, "GR HISTORY  ~4.3 s", { d.getX(), top + 49.0f, 200.0f, 11.0f }, 8.5f, inkSoft, juce::Justification::centredLeft);
}

char* append (char* out, std::string_view text)
{
    return std::copy (text.begin(), text.end(), out);
}

// Builds the key line in a fixed buffer without allocating, so changed can build it on every pass.
// A level of -90 or below, or NaN, fails the comparison and shows "--".
int writeKeyLine (std::array<char, 128>& line, float keyLevel, float gainReduction) noexcept
{
    // A float has at most 39 digits before the point; the texts around the numbers take 24 characters.
    char* const end = line.data() + line.size();
    char* out = append (line.data(), "KEY ");
    out = keyLevel > -90.0f ? writeFixed (out, end, keyLevel, 1) : append (out, "--");
    out = append (out, " dBFS   GR ");
    out = writeFixed (out, end, gainReduction, 1);
    out = append (out, " dB");
    return static_cast<int> (out - line.data());
}
} // namespace

juce::String keyLine (float keyLevel, float gainReduction)
{
    std::array<char, 128> line {};
    const int length = writeKeyLine (line, keyLevel, gainReduction);
    // The written length bounds the string, because the buffer is not ended by a NUL.
    return juce::String (line.data(), static_cast<size_t> (length));
}

juce::RectangleList<int> SidechainPicture::changed (const SidechainPageState& state)
{
    // now[0] holds the lamp and now[1..128] the trace depths. Without a history, the trace stays
    // all zeros.
    std::array<float, traceValues + 1> now {};
    now[0] = lampLevel (state.keyLamp);
    for (std::size_t i = 0; i < traceValues && state.history; ++i)
        now[i + 1] = traceDepth (state.history (i));
    // Packs both flags into 0..3, so one comparison catches any change to the lamp colour, the
    // source line or the status line.
    const int source = (state.external ? 1 : 0) + (state.sidechainActive ? 2 : 0);
    // Made on every pass to compare, so as characters, without a String.
    std::array<char, 128> line {};
    const int lineLength = writeKeyLine (line, state.keyLevel, state.gainReduction);

    // Bit patterns, not float equality: the same picture comes from the same numbers. The parts are
    // those paintSidechainPage draws them in, with a pixel or two for anti-aliased edges.
    const auto d = kl24::screen::data.toFloat();
    const auto part = [] (juce::Rectangle<float> r, int margin) { return r.getSmallestIntegerContainer().expanded (margin); };
    juce::RectangleList<int> parts;
    // seenSource starts at -1, so the first call always returns the whole area.
    if (source != seenSource)
        parts.add (kl24::screen::area); // the lamp's colour, the source and status lines
    if (std::memcmp (&now[0], &seen[0], sizeof (float)) != 0)
        parts.add (part ({ d.getX(), d.getY() + 19.5f, 10.0f, 5.0f }, 1));
    // The length is compared too, so a line that shrinks registers as changed even if its leading
    // characters match.
    if (lineLength != seenKeyLineLength || line != seenKeyLine)
        parts.add (part ({ d.getX(), d.getY() + 30.0f, d.getWidth(), 12.0f }, 2));
    // Only the trace band is repainted; the caption below it never changes.
    if (std::memcmp (now.data() + 1, seen.data() + 1, sizeof (float) * traceValues) != 0)
        parts.add (part ({ d.getX(), d.getY() + 46.0f, d.getWidth(), historyHeight }, 2));

    // Remembered only after the comparison, so the next call measures against this state.
    seen = now;
    seenKeyLine = line;
    seenKeyLineLength = lineLength;
    seenSource = source;
    return parts;
}

void paintSidechainPage (juce::Graphics& g, const screen::ScreenText& text, const SidechainPageState& state)
{
    const auto d = kl24::screen::data.toFloat();
    text.title (g, "SIDECHAIN");
    paintLamp (g, d, state);

    const juce::String source = ! state.external ? "INTERNAL DETECTOR"
                                : state.sidechainActive ? "EXTERNAL TRIGGER"
                                                        : "EXTERNAL TRIGGER   NOT ROUTED";
    text.draw (g, source, { d.getX() + 16.0f, d.getY() + 15.0f, d.getWidth() - 16.0f, 14.0f }, 11.0f, ink,
               juce::Justification::centredLeft);
    text.draw (g, keyLine (state.keyLevel, state.gainReduction), { d.getX(), d.getY() + 30.0f, d.getWidth(), 12.0f }, 9.5f,
               inkSoft, juce::Justification::centredLeft);

    paintHistory (g, text, d, state);

    const juce::String status = ! state.external ? "Internal detector listens to this track"
                                : state.sidechainActive ? "Listening to the sidechain input"
                                                        : "Route a trigger to KL-24's sidechain input in your host";
    text.draw (g, status, { d.getX(), d.getBottom() - 14.0f, d.getWidth(), 12.0f }, 8.5f, inkSoft,
               juce::Justification::centredLeft);
}
} // namespace kl24::sidechain
