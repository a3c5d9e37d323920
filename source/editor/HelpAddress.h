#pragma once

#include <juce_core/juce_core.h>

namespace kl24::help
{
/** The documentation folder installed with the program ("share/doc/kl24-studio-compressor" under
    the prefix that holds the binary, links followed), when it holds the manual; otherwise none. */
juce::File installedDocFolder (const juce::File& binary);

/** The address a help link opens: for "Manual" and "Notices" the installed page as a file URL when
    the documentation folder is there, otherwise (and for any other link) the web address. */
juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress, const juce::File& docFolder);

/** addressFor with the documentation installed beside the running plug-in or application. */
juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress);
} // namespace kl24::help
