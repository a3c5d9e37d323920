// The editor tests run with JUCE's GUI side initialised and with every per-user folder (settings,
// presets, knob cache) redirected to a temporary folder: the user's own files are never touched.
// Headless, the display is a bare X server with no window manager, where the popup menus the
// lifetime stress opens must still come up without the atoms a window manager would create.
#include "EditorFixture.h"

#include "files/UserFolders.h"
#include "render/CacheRoot.h"

#include <gtest/gtest.h>

namespace juce::detail
{
// The message loop step JUCE's own dispatch loop runs; modal loops (runDispatchLoopUntil) are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace kl24::test
{
namespace
{
    juce::File& scratchRoot()
    {
        static juce::File root;
        return root;
    }

    class EditorEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kl24-editor-test-" + juce::Uuid().toString());
            root.createDirectory();
            scratchRoot() = root;
            folders = std::make_unique<UserFolders::ScopedOverride> (root);
            knob::setCacheRootOverride (root.getChildFile ("knob-cache"));
        }

        void TearDown() override
        {
            knob::setCacheRootOverride ({});
            folders.reset();
            gui.reset();
            root.deleteRecursively();
        }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
        std::unique_ptr<UserFolders::ScopedOverride> folders;
        juce::File root;
    };

    [[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new EditorEnvironment);
} // namespace

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods, int clicks, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, position,
             now, clicks, false };
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods, int clicks)
{
    return mouseEvent (component, mods, clicks, component.getLocalBounds().getCentre().toFloat());
}

void click (juce::Component& component, juce::ModifierKeys mods)
{
    const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEvent (component, down));
    component.mouseUp (mouseEvent (component, mods));
}

void clickAt (juce::Component& component, juce::Point<float> position)
{
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEvent (component, down, 1, position));
    component.mouseUp (mouseEvent (component, {}, 1, position));
}

void rightClick (juce::Component& component)
{
    component.mouseDown (mouseEvent (component, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    component.mouseUp (mouseEvent (component, {}));
}

void drag (juce::Component& component, float dy)
{
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    const auto start = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseEvent (component, down, 1, start));
    for (int step = 1; step <= 4; ++step)
    {
        auto e = mouseEvent (component, down, 1, start + juce::Point<float> (0.0f, dy * (float) step / 4.0f));
        component.mouseDrag (e.withNewPosition (start + juce::Point<float> (0.0f, dy * (float) step / 4.0f)));
    }
    component.mouseUp (mouseEvent (component, {}, 1, start + juce::Point<float> (0.0f, dy)));
}

void hover (juce::Component& component, bool entered)
{
    if (entered)
        component.mouseEnter (mouseEvent (component, {}));
    else
        component.mouseExit (mouseEvent (component, {}));
}

void timerPass (KL24Editor& editor)
{
    // Two ticks always hold one half-rate pass.
    editor.timerCallback();
    editor.timerCallback();
}

juce::File settingsFile() { return UserFolders::settingsFile(); }
} // namespace kl24::test
