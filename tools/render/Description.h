#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <utility>
#include <vector>

namespace kl24::render
{
/** The descriptive tags of an input (title, artist, comment and the like) as it holds them, ready
    to be written into whichever format the output has. */
struct Description
{
    juce::String sourceFormat;                               // "WAV", "FLAC", "Ogg Vorbis", ...
    juce::StringPairArray wavMetadata;                       // a WAV's bext and LIST/INFO, as JUCE's reader names them
    std::vector<std::pair<juce::String, juce::String>> tags; // Vorbis comment names ("TITLE") and values, in order

    bool isEmpty() const { return wavMetadata.size() == 0 && tags.empty(); }
};

/** Reads the description of `file`, given what its JUCE reader found. */
Description readDescription (const juce::File& file, const juce::String& formatName, const juce::StringPairArray& readerMetadata);

/** What JUCE's WAV writer is to be given: a WAV's own bext and INFO, or the tags as INFO fields. */
juce::StringPairArray wavMetadataFor (const Description& description);

/** The tags of a description as Vorbis comments, a WAV's INFO fields named as FLAC names them. */
std::vector<std::pair<juce::String, juce::String>> vorbisCommentsFor (const Description& description);

/** Reads the Vorbis comments of a FLAC file; empty when it has none or is not FLAC. */
std::vector<std::pair<juce::String, juce::String>> readFlacComments (const juce::File& file);

/** Puts `comments` into the FLAC file written at `file`, as a Vorbis comment block after its
    other metadata blocks (the audio is copied a megabyte at a time); false when the file cannot
    be read or written. */
bool writeFlacComments (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& comments,
                        const juce::String& vendor);
/** Reads the text chunks of an AIFF file (NAME, AUTH, ANNO, "(c) ") as Vorbis comment names. */
std::vector<std::pair<juce::String, juce::String>> readAiffText (const juce::File& file);

/** Puts the title, artist, comment and copyright of `comments` into the AIFF file written at
    `file` as its text chunks, before the sound data (which is copied a megabyte at a time); false
    when the file cannot be read or written. */
bool writeAiffText (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& comments);
} // namespace kl24::render
