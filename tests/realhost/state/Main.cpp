// kl24-standalone-state: reads the plug-in state that the Standalone application kept in its
// settings file, through the processor's own state reader, and prints it one value a line.
// Usage: kl24-standalone-state SETTINGS_FILE
#include "PluginProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kl24-standalone-state SETTINGS_FILE\n";
        return 2;
    }

    // Keeps JUCE's GUI-side setup alive for the processor's lifetime.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File settingsFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto xml = juce::parseXML (settingsFile);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
    {
        std::cerr << "kl24-standalone-state: " << settingsFile.getFullPathName() << " is not a settings file\n";
        return 1;
    }

    juce::MemoryBlock blob;
    // Decodes the base64 "val" of each VALUE named filterState. If there are several, the last one
    // wins.
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            blob.fromBase64Encoding (value->getStringAttribute ("val"));
    if (blob.isEmpty())
    {
        std::cerr << "kl24-standalone-state: the settings file holds no plug-in state\n";
        return 1;
    }

    KL24Processor processor;
    // The processor's own state reader decides whether the blob is acceptable, and a refusal exits
    // with 1.
    if (! processor.restoreState (blob.getData(), static_cast<int> (blob.getSize())))
    {
        std::cerr << "kl24-standalone-state: the stored plug-in state was refused\n";
        return 1;
    }

    // Prints only ranged parameters, converting each normalised value back to its own units. Other
    // parameters are skipped.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            std::cout << ranged->getParameterID() << "=" << ranged->convertFrom0to1 (ranged->getValue()) << "\n";
    std::cout << "editorPage=" << processor.editorPage.load() << "\n"
              << "editorScale=" << processor.editorScaleValue.load() << "\n"
              << "abSlot=" << processor.abSlot() << "\n"
              << "presetName=" << processor.presetName() << "\n";
    return 0;
}
