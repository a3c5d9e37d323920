#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace kl24
{
/** The input-trim fader: a short vertical slot with a metal cap and its own "dB" legend. */
class InputTrimControl : public juce::Slider
{
public:
    /** Lays the fader's track out inside the component. */
    class Appearance : public juce::LookAndFeel_V4
    {
    public:
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    /** Attaches the fader to the parameter `parameterId` of `state`. */
    InputTrimControl (juce::AudioProcessorValueTreeState& state, const juce::Font& legendFont,
                      const juce::String& parameterId, const juce::String& tooltip);
    ~InputTrimControl() override;

    /** Called instead of the slider's own handling on a popup-menu click (right button or control). */
    std::function<void()> onPopupClick;

    /** Vertical position, in the fader's drawing units, of `value` on a travel from `low` to `high`. */
    static float travelY (double value, double low, double high);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    Appearance appearance;
    juce::Font legendFont;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    static void paintSlot (juce::Graphics&, float x, float top, float bottom);
    static void paintCap (juce::Graphics&, float x, float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputTrimControl)
};
} // namespace kl24
