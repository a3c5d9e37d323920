/*
 * Stands in for a renderer so that view tests can see what a paint asks for without drawing it: it
 * counts path fills and strokes and keeps each ellipse with its fill colour and its area in the
 * caller's coordinates. setOrigin and addTransform build up one transform that record applies to
 * each ellipse. Every clip request reports success and the clip bounds are a fixed 4000-pixel
 * square, so the painting code takes its full path. The recording flag gates all three records at
 * once.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A graphics context that draws nothing and records what it is asked to fill, in the caller's
    coordinates. Text is never laid out (no clip region intersects), so only the view's own work is
    measured: JUCE's text shaping and rasterising are outside it. */
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    /* One drawn or filled ellipse, with the colour of the last setFill at the time it was drawn. */
    struct Ellipse
    {
        juce::Rectangle<float> area;
        juce::Colour colour;
        bool filled;
    };

    std::vector<Ellipse> ellipses;
    /* Counts of fillPath and strokePath calls; tests compare them against a baseline paint rather
       than a fixed total. */
    int pathFills = 0;
    int pathStrokes = 0;

    /** Stops recording so that drawing does not grow the lists (for counting allocations). */
    bool recording = true;

    bool isVectorDevice() const override { return false; }
    /* An origin shift is applied after the transform already held, so ellipse areas come out in
       the caller's coordinates. */
    void setOrigin (juce::Point<int> o) override { transform = transform.translated (o); }
    /* The new transform goes first and the accumulated one follows, as for a nested child. */
    void addTransform (const juce::AffineTransform& t) override { transform = t.followedBy (transform); }
    float getPhysicalPixelScaleFactor() const override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return false; }
    /* Bounds this large keep a painter from skipping anything as off-screen. */
    juce::Rectangle<int> getClipBounds() const override { return { 0, 0, 4000, 4000 }; }
    bool isClipEmpty() const override { return false; }
    void saveState() override {}
    void restoreState() override {}
    void beginTransparencyLayer (float) override {}
    void endTransparencyLayer() override {}
    /* Only the fill's plain colour is kept; the dot test matches on it. */
    void setFill (const juce::FillType& fill) override { colour = fill.colour; }
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override { pathFills += recording ? 1 : 0; }
    void drawRect (const juce::Rectangle<float>&, float) override {}
    void strokePath (const juce::Path&, const juce::PathStrokeType&, const juce::AffineTransform&) override
    {
        pathStrokes += recording ? 1 : 0;
    }
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}
    void drawLineWithThickness (const juce::Line<float>&, float) override {}
    void setFont (const juce::Font& f) override { font = f; }
    const juce::Font& getFont() override { return font; }
    void drawGlyphs (juce::Span<const uint16_t>, juce::Span<const juce::Point<float>>, const juce::AffineTransform&) override {}
    void drawRoundedRectangle (const juce::Rectangle<float>&, float, float) override {}
    void fillRoundedRectangle (const juce::Rectangle<float>&, float) override {}
    void drawEllipse (const juce::Rectangle<float>& area, float) override { record (area, false); }
    void fillEllipse (const juce::Rectangle<float>& area) override { record (area, true); }
    uint64_t getFrameId() const override { return 0; }

private:
    /* Transforms the area before storing it, so a 4-pixel disc keeps its width under a pure
       translation. */
    void record (juce::Rectangle<float> area, bool filled)
    {
        if (recording)
            ellipses.push_back ({ area.transformedBy (transform), colour, filled });
    }

    juce::AffineTransform transform;
    juce::Colour colour;
    juce::Font font { juce::FontOptions (10.0f) };
};
