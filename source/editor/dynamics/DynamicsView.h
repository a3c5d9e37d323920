#pragma once

#include "dynamics/CompressorParameters.h"
#include "editor/dynamics/CurveGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

class KL24Processor;

/** The dynamics page: the static curve with threshold, ratio, knee and makeup, a sketch of the
    attack and release envelope, the live detector level as a dot on the curve and the gain
    reduction as text. Six handles edit threshold, ratio, knee, makeup, attack and release, each
    drag one undoable gesture. */
class DynamicsView : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The draggable handles, in hit-test and drawing order. */
    enum Handle : int
    {
        threshold = 0,
        ratio = 1,
        knee = 2,
        makeup = 3,
        attack = 4,
        release = 5
    };

    static constexpr int handleCount = 6;

    /** Knob index (position in kl24::controls) that each handle edits, in handle order. */
    static constexpr std::array<std::size_t, handleCount> knobIndex { 0, 1, 4, 5, 2, 3 };

    explicit DynamicsView (KL24Processor& processor);
    ~DynamicsView() override;

    /** Called with a knob index when a handle is grabbed and on every drag step. */
    std::function<void (std::size_t)> onAdjust;

    /** Base font of the page's text. */
    juce::Font font { juce::FontOptions (9.0f) };

    /** Ends a drag in progress as a completed gesture. */
    void finishGesture();

    /** The engine's settings record with the current values of the parameters the curve shows. */
    tolvane::dynamics::CompressorParameters settings() const;

    /** Quantities and coordinates for the current settings and size. */
    kl24::CurveGeometry geometry() const;

    /** Where a handle is drawn. */
    juce::Point<float> handlePosition (int handle) const { return geometry().handlePosition (handle); }

    /** The handle a press at a point grabs, -1 for none. */
    int hit (juce::Point<float> point) const { return geometry().hit (point); }

    /** The gain reduction the readout shows: 0 dB while the meters are stale. */
    float shownGainReduction() const noexcept;

    /** The detector level the dot shows: -240 dB while the meters are stale. */
    float shownDetectorLevel() const noexcept;

    /** Handle being dragged, -1 for none. */
    int draggedHandle() const noexcept { return dragged; }

    /** Handle under the pointer, -1 for none. */
    int hoveredHandle() const noexcept { return hovered; }

    /** The parts of the view, in its parent's coordinates, whose picture has changed since the last
        call through the live readings (the gain reduction text, the detector dot) or the settings;
        empty when nothing has. The display timer repaints only those. */
    juce::RectangleList<int> liveChange();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void paintPlot (juce::Graphics&, const kl24::CurveGeometry&);
    void paintAxes (juce::Graphics&, const kl24::CurveGeometry&);
    void paintEnvelope (juce::Graphics&, const kl24::CurveGeometry&);
    void paintHandles (juce::Graphics&, const kl24::CurveGeometry&);
    juce::Rectangle<int> detectorDotArea (const kl24::CurveGeometry&) const;

    KL24Processor& processor;
    std::array<std::unique_ptr<juce::ParameterAttachment>, handleCount> attachments;
    std::array<juce::RangedAudioParameter*, handleCount> handleParameters {};
    int dragged = -1;
    int hovered = -1;

    // Reused between paints so that drawing does not allocate once their storage has grown.
    juce::Path target, dashed, sketch;
    std::array<juce::Point<float>, 161> shifted {};
    juce::Font fontsMadeFrom { juce::FontOptions (0.0f) }, readoutFont = font, smallFont = font;
    juce::String readoutText;
    int readoutTenths = -1;

    // What liveChange() last saw.
    std::array<double, 9> seenSettings {};
    int seenTenths = -1;
    juce::Rectangle<int> seenDot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsView)
};
