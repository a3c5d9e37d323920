#include "EditorWindow.h"

namespace kl24::realhost
{
EditorWindow::EditorWindow (juce::AudioPluginInstance& plugin, const juce::String& title)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton)
{
    // The window manager's frame (none under a bare X server) instead of a drawn title bar,
    // so that the window is exactly as large as the plug-in's editor.
    setUsingNativeTitleBar (true);
    editor.reset (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    setContentNonOwned (editor.get(), true);
    setResizable (editor->isResizable(), false);
    setTopLeftPosition (40, 40);
    setVisible (true);
    toFront (true);
}

EditorWindow::~EditorWindow()
{
    clearContentComponent();
    editor.reset();
}

juce::String EditorWindow::placement() const
{
    const auto* peer = getPeer();
    const auto id = peer != nullptr ? reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
    const auto bounds = getScreenBounds();
    return "window=" + juce::String (id) + " x=" + juce::String (bounds.getX()) + " y=" + juce::String (bounds.getY())
           + " w=" + juce::String (bounds.getWidth()) + " h=" + juce::String (bounds.getHeight());
}

void EditorWindow::closeButtonPressed()
{
    if (onCloseButton)
        onCloseButton();
}
} // namespace kl24::realhost
