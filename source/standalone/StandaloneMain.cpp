// The application's entry point in place of JUCE's own: --help and --version are answered before
// JUCE opens a display, so they work on a terminal without one (and make the manual page).
#include "standalone/CommandLine.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Defined by JUCE's standalone wrapper: makes the application object.
extern juce::JUCEApplicationBase* juce_CreateApplication();

int main (int argc, char* argv[])
{
    if (const auto status = kl24::standalone::answerCommandLine (argc, argv, std::cout))
        return *status;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
