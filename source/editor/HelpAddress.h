#pragma once

#include <juce_core/juce_core.h>

namespace kl24::help
{
/** Where the pages behind the MANUAL and NOTICES links are kept. */
struct Documentation
{
    enum class Place
    {
        web,       ///< no local copy: the links open the web addresses
        installed, ///< "share/doc/kl24-studio-compressor" under the prefix that holds the binary
        buildTree  ///< the build folder whose KL24_artefacts hold the binary
    };

    Place place = Place::web;

    /** The folder that holds "manual/index.html"; none on the web. */
    juce::File folder;
};

/** The file of the running plug-in library or application as the system loaded it, links
    followed: the library that holds this code, or the program itself (/proc/self/exe). It does
    not depend on the name the program was started by or on the current folder. */
juce::File ownBinary();

/** The documentation beside a binary: the installed folder under a prefix above it
    (bin/PROGRAM, lib/lv2/BUNDLE/PLUGIN.so, lib/vst3/BUNDLE/Contents/ARCH/PLUGIN.so), or the
    build's manual when the binary lies in a build tree's KL24_artefacts; the nearest wins. Only a
    folder whose manual/index.html exists counts; links on the way are followed. */
Documentation documentationFor (const juce::File& binary);

/** documentationFor (ownBinary()), looked up once per process. */
const Documentation& ownDocumentation();

/** The address a help link opens: for "Manual" and "Notices" the local page as a file URL when
    the documentation has it, otherwise (and for any other link) the web address. */
juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress, const Documentation& docs);

/** addressFor with the documentation beside the running plug-in or application. */
juce::URL addressFor (const juce::String& linkName, const juce::URL& webAddress);

/** What the about page says the MANUAL link opens: "installed manual", "this build's manual" or
    the web address without its scheme. */
juce::String manualShown (const Documentation& docs, const juce::URL& webManual);
} // namespace kl24::help
