// The application's entry point in place of JUCE's own: --help and --version are answered, and
// other arguments refused, before JUCE opens a display, so they work on a terminal without one
// (and make the manual page).
#include "standalone/Application.h"
#include "standalone/CommandLine.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (const auto status = kl24::standalone::answerCommandLine (argc, argv, std::cout, std::cerr))
        return *status;
    juce::JUCEApplicationBase::createInstance = &kl24::standalone::createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
