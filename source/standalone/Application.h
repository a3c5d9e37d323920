#pragma once

#include <juce_events/juce_events.h>

namespace kl24::standalone
{
/** Makes the application object: the plug-in and its editor in a window, between an audio input
    and output. */
juce::JUCEApplicationBase* createApplication();
} // namespace kl24::standalone
