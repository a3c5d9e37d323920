// Review sheets of the knob bodies, the traced gain knob and the knob renderer.
#include "Sheet.h"

#include "render/BodyShader.h"
#include "render/GainArtwork.h"
#include "render/Renderer.h"

namespace kl24::gallery
{
namespace
{
using knob::Style;

// A flat stand-in for the brushed panel, so the bodies are judged against a metal-grey ground.
void panel (juce::Graphics& g, juce::Rectangle<float> area)
{
    // A vertical gradient from the area's top to its bottom, lighter above.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa7aeb1), 0.0f, area.getY(), juce::Colour (0xff8d9598), 0.0f, area.getBottom(), false));
    g.fillRect (area);
}

void drawBody (juce::Graphics& g, const juce::Image& body, juce::Rectangle<float> area)
{
    g.setOpacity (1.0f); // captions leave a translucent colour behind
    // The bodies are rendered at device pixels and drawn into logical boxes, so high-quality
    // resampling keeps their edges smooth.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (body, area, juce::RectanglePlacement::centred);
}

// Logical size to device pixels, e.g. 200 at scale 2 gives a 400-pixel body drawn into a 200-unit
// box.
int pixels (float logical, float scale)
{
    return juce::roundToInt (logical * scale);
}

// The sheet's width and height match the panel area painted first; the painter gets the output
// scale.
const Registration slimBody ({ "knob-slim-body", 240, 260, [] (juce::Graphics& g, float scale) {
    panel (g, { 0.0f, 0.0f, 240.0f, 260.0f });
    drawBody (g, knob::detail::renderBody (Style::slim, pixels (200.0f, scale), 0.0f), { 20.0f, 20.0f, 200.0f, 200.0f });
    caption (g, { 0.0f, 225.0f, 240.0f, 30.0f }, "slim body");
} });

const Registration flutedBodies ({ "knob-fluted-bodies", 660, 260, [] (juce::Graphics& g, float scale) {
    panel (g, { 0.0f, 0.0f, 660.0f, 260.0f });
    for (int i = 0; i < 3; ++i)
    {
        const int phase = i * 30;
        // Phases 0, 30 and 60 become body angles through the cache's flute period and phase count.
        const float angle = static_cast<float> (phase) * knob::BodyCache::flutePeriod / knob::BodyCache::phaseCount;
        const auto cell = juce::Rectangle<float> (20.0f + 210.0f * static_cast<float> (i), 20.0f, 200.0f, 200.0f);
        drawBody (g, knob::detail::renderBody (Style::fluted, pixels (200.0f, scale), angle), cell);
        caption (g, { cell.getX(), 225.0f, 200.0f, 30.0f }, "fluted, phase " + juce::String (phase));
    }
} });

// Draws the gain artwork's frame bank at four frames; the scale is ignored here because the bank
// renders at its own size.
const Registration gainFrames ({ "knob-gain-frames", 880, 260, [] (juce::Graphics& g, float) {
    panel (g, { 0.0f, 0.0f, 880.0f, 260.0f });
    const auto artwork = GainArtwork::standard();
    const auto& bank = *artwork.frameBank();
    int column = 0;
    for (const int frame : { 0, 60, 120, 180 })
    {
        const auto cell = juce::Rectangle<float> (20.0f + 215.0f * static_cast<float> (column++), 20.0f, 200.0f, 200.0f);
        drawBody (g, bank.render (frame), cell);
        caption (g, { cell.getX(), 225.0f, 200.0f, 30.0f }, "frame " + juce::String (frame));
    }
} });

// The editor draws knobs around the exact body that the background renderer delivers; here the
// bodies are made first so that the sheet shows them rather than a stand-in size.
void prepare (const knob::Renderer& renderer, Style style, float radius, float scale, double angle)
{
    // Uses the renderer's own body size and flute phase for this radius, scale and angle, so the
    // inserted body is the one draw() looks up.
    const int size = knob::Renderer::bodySize (radius, scale);
    // Only fluted bodies depend on the angle; slim ones always use phase 0.
    const int phase = style == Style::fluted ? knob::Renderer::flutePhase (angle) : 0;
    auto& cache = renderer.cache();
    cache.insert ({ style, size, phase }, cache.loadOrRender (style, size, phase, false));
}

const Registration renderedKnobs ({ "knob-renderer", 600, 300, [] (juce::Graphics& g, float scale) {
    panel (g, { 0.0f, 0.0f, 600.0f, 300.0f });
    const knob::Renderer renderer;
    // Plus and minus 2.35619449 rad is plus and minus 135 degrees, a 270-degree sweep.
    const float start = -2.35619449f, end = 2.35619449f;
    const float positions[] = { 0.0f, 0.5f, 0.8f };

    for (int row = 0; row < 2; ++row)
    {
        const auto style = row == 0 ? Style::fluted : Style::slim;
        const float radius = row == 0 ? 40.0f : 30.0f;
        for (int i = 0; i < 3; ++i)
        {
            // Positions 0, 0.5 and 0.8 give -135, 0 and about +81 degrees.
            const double angle = start + positions[i] * (end - start);
            prepare (renderer, style, radius, scale, angle);
            // Three columns 200 apart; the fluted row is at y = 70 and the slim row at y = 220.
            const juce::Point<float> centre (100.0f + 200.0f * static_cast<float> (i), 70.0f + 150.0f * static_cast<float> (row));
            renderer.draw (g, centre, radius, style, positions[i], start, end);
            caption (g, { centre.x - 100.0f, centre.y + 45.0f, 200.0f, 30.0f },
                     juce::String (row == 0 ? "fluted " : "slim ") + juce::String (positions[i], 1));
        }
    }
} });

const Registration gainKnob ({ "knob-gain-drawn", 360, 140, [] (juce::Graphics& g, float) {
    panel (g, { 0.0f, 0.0f, 360.0f, 140.0f });
    const auto artwork = GainArtwork::standard();
    const float positions[] = { 0.0f, 0.5f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        // The saved state is restored at the end of each pass, so the transforms do not pile up
        // from knob to knob.
        const juce::Graphics::ScopedSaveState saved (g);
        // Scaling 43-unit cells by 1.38 makes each knob about 59 units wide; columns sit 110
        // apart, starting at x = 30.
        g.addTransform (juce::AffineTransform::scale (1.38f).translated (30.0f + 110.0f * static_cast<float> (i), 20.0f));
        artwork.draw (g, 0, 0, 43, 43, positions[i], -2.35619449f, 2.35619449f);
    }
} });
} // namespace
} // namespace kl24::gallery
