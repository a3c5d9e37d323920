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

FileSource::FileSource (juce::AudioFormatManager& formats, const juce::File& source, const juce::String& whatItIs)
    : file (source), what (whatItIs)
{
    const auto name = file.getFullPathName();
    if (file.isDirectory())
        throw RenderFailure { what + " " + name + " is a folder, not an audio file." };
    if (! file.existsAsFile())
        throw RenderFailure { what + " " + name + " does not exist." };

    reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
        throw RenderFailure { what + " " + name + " is not an audio file that can be read." };
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderFailure { what + " " + name + " has " + juce::String (reader->numChannels)
                              + " channels; mono and stereo files can be rendered." };

    channels = static_cast<int> (reader->numChannels);
    sampleRate = reader->sampleRate;
    length = reader->lengthInSamples;

    // A header may promise more than a cut-off file holds: render what is there, say what is missing.
    const auto present = framesPresentInFile (file, channels, static_cast<int> (reader->bitsPerSample));
    if (present >= 0 && present < length)
    {
        if (present == 0)
            throw RenderFailure { what + " " + name + " is damaged: its header announces " + describe (length, reader->sampleRate)
                                  + " but the file ends before the first frame." };
        warning = what + " " + name + " is damaged: its header announces " + describe (length, reader->sampleRate)
                  + " but the file holds only " + describe (present, reader->sampleRate) + "; rendering those.";
        length = present;
    }

    if (length <= 0)
        throw RenderFailure { what + " " + name + " is empty." };
    chunk.setSize (channels, chunkFrames);
}

void FileSource::readNext (juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples)
{
    int done = 0;
    while (done < numSamples)
    {
        if (chunkPosition == chunkFill)
        {
            chunkStart += chunkFill;
            chunkPosition = 0;
            chunkFill = static_cast<int> (std::min<juce::int64> (chunkFrames, length - chunkStart));
            if (chunkFill <= 0)
            {
                chunkFill = 0;
                for (int c = 0; c < channels; ++c)
                    buffer.clear (firstChannel + c, done, numSamples - done);
                return;
            }
            if (! reader->read (&chunk, 0, chunkFill, chunkStart, true, true))
                throw RenderFailure { what + " " + file.getFullPathName() + " could not be read to its end." };
        }
        const int n = std::min (numSamples - done, chunkFill - chunkPosition);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (firstChannel + c, done, chunk, c, chunkPosition, n);
        chunkPosition += n;
        done += n;
    }
}

GeneratedSource::GeneratedSource (double rate, double seconds) : signal (rate)
{
    channels = 2;
    sampleRate = rate;
    length = juce::jmax<juce::int64> (1, static_cast<juce::int64> (rate * seconds));
}

void GeneratedSource::readNext (juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples)
{
    const int n = static_cast<int> (juce::jlimit<juce::int64> (0, numSamples, length - position));
    signal.generate (buffer, firstChannel, 0, n);
    for (int c = 0; c < channels; ++c)
        buffer.clear (firstChannel + c, n, numSamples - n);
    position += n;
}
} // namespace kl24::render
