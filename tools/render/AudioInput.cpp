#include "AudioInput.h"

#include <cstring>
#include <limits>

namespace kl24::render
{
namespace
{
    juce::String describe (juce::int64 frames, double sampleRate)
    {
        return juce::String (frames) + " frame" + (frames == 1 ? "" : "s") + " ("
               + juce::String (static_cast<double> (frames) / sampleRate, 3) + " s)";
    }

    // The byte offset of the first sample in a RIFF/RF64 WAVE or an AIFF/AIFC file; -1 when not found.
    juce::int64 sampleDataStart (juce::FileInputStream& in)
    {
        char form[4] {}, type[4] {};
        if (in.read (form, 4) != 4)
            return -1;
        in.readInt();
        if (in.read (type, 4) != 4)
            return -1;

        const auto is = [] (const char* id, const char* text) { return std::memcmp (id, text, 4) == 0; };
        const bool riff = (is (form, "RIFF") || is (form, "RF64")) && is (type, "WAVE");
        const bool aiff = is (form, "FORM") && (is (type, "AIFF") || is (type, "AIFC"));
        if (! riff && ! aiff)
            return -1;

        const auto fileSize = in.getTotalLength();
        while (in.getPosition() + 8 <= fileSize)
        {
            char id[4] {};
            in.read (id, 4);
            const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (riff ? in.readInt() : in.readIntBigEndian()));
            const auto body = in.getPosition();
            if (riff && is (id, "data"))
                return body;
            if (aiff && is (id, "SSND"))
            {
                const auto offset = static_cast<juce::uint32> (in.readIntBigEndian());
                return body + 8 + offset;
            }
            // Chunks are padded to an even length.
            if (! in.setPosition (body + size + (size & 1)))
                return -1;
        }
        return -1;
    }
} // namespace

juce::int64 framesPresentInFile (const juce::File& file, int numChannels, int bitsPerSample)
{
    juce::FileInputStream in (file);
    const int bytesPerFrame = numChannels * bitsPerSample / 8;
    if (! in.openedOk() || bytesPerFrame <= 0)
        return -1;
    const auto start = sampleDataStart (in);
    if (start < 0)
        return -1;
    return std::max<juce::int64> (0, in.getTotalLength() - start) / bytesPerFrame;
}

InputAudio readAudioFile (juce::AudioFormatManager& formats, const juce::File& file, const juce::String& what)
{
    const auto name = file.getFullPathName();
    if (file.isDirectory())
        throw RenderFailure { what + " " + name + " is a folder, not an audio file." };
    if (! file.existsAsFile())
        throw RenderFailure { what + " " + name + " does not exist." };

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw RenderFailure { what + " " + name + " is not an audio file that can be read." };
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderFailure { what + " " + name + " has " + juce::String (reader->numChannels)
                              + " channels; mono and stereo files can be rendered." };

    InputAudio audio;
    audio.sampleRate = reader->sampleRate;
    auto length = reader->lengthInSamples;

    // A header may promise more than a cut-off file holds: render what is there, say what is missing.
    const auto present = framesPresentInFile (file, static_cast<int> (reader->numChannels), static_cast<int> (reader->bitsPerSample));
    if (present >= 0 && present < length)
    {
        if (present == 0)
            throw RenderFailure { what + " " + name + " is damaged: its header announces " + describe (length, reader->sampleRate)
                                  + " but the file ends before the first frame." };
        audio.warning = what + " " + name + " is damaged: its header announces " + describe (length, reader->sampleRate)
                        + " but the file holds only " + describe (present, reader->sampleRate) + "; rendering those.";
        length = present;
    }

    if (length <= 0)
        throw RenderFailure { what + " " + name + " is empty." };
    if (length > std::numeric_limits<int>::max() - 65536)
        throw RenderFailure { what + " " + name + " is too long to render at once." };

    audio.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (length));
    if (! reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
        throw RenderFailure { what + " " + name + " could not be read to its end." };
    return audio;
}
} // namespace kl24::render
