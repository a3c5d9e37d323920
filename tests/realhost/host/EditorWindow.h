#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kl24::realhost
{
/** A desktop window holding a hosted plug-in's editor, as a host's plug-in window does. */
class EditorWindow : public juce::DocumentWindow
{
public:
    /** Opens the plug-in's editor in a new window on the desktop. */
    EditorWindow (juce::AudioPluginInstance& plugin, const juce::String& title);
    ~EditorWindow() override;

    /** True when the plug-in gave an editor. */
    bool hasEditor() const { return editor != nullptr; }

    /** The window's native id, its top-left corner and its size on the screen. */
    juce::String placement() const;

    /** Called when the window's close button is used. */
    std::function<void()> onCloseButton;

    void closeButtonPressed() override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace kl24::realhost
