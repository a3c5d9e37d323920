/*
 * Opens the audio that a render reads and hands it out block by block. FileSource checks the file,
 * tries the 64-bit float WAV reader before the format manager's readers, and compares the frame
 * count the header claims with the bytes actually present, shortening the length or failing. It
 * then streams the file through a chunk buffer. GeneratedSource supplies a stereo signal of fixed
 * length instead. Both sources write their channels starting at firstChannel and fill with zeros
 * once their length is used up.
 */
#include "AudioInput.h"

#include <cstring>
#include <limits>

namespace kl24::render
{
namespace
{
    juce::String describe (juce::int64 frames, double sampleRate)
    {
        // Example: 48000 frames at 48 kHz give "48000 frames (1.000 s)"; one frame gives "1 frame
        // (0.000 s)".
        return juce::String (frames) + " frame" + (frames == 1 ? "" : "s") + " ("
               + juce::String (static_cast<double> (frames) / sampleRate, 3) + " s)";
    }

    // The byte offset of the first sample in a RIFF/RF64 WAVE or an AIFF/AIFC file; -1 when not found.
    juce::int64 sampleDataStart (juce::FileInputStream& in)
    {
        char form[4] {}, type[4] {};
        if (in.read (form, 4) != 4)
            return -1;
        // Skips the form's size field: only the form and type ids decide the format.
        in.readInt();
        if (in.read (type, 4) != 4)
            return -1;

        const auto is = [] (const char* id, const char* text) { return std::memcmp (id, text, 4) == 0; };
        const bool riff = (is (form, "RIFF") || is (form, "RF64")) && is (type, "WAVE");
        const bool aiff = is (form, "FORM") && (is (type, "AIFF") || is (type, "AIFC"));
        if (! riff && ! aiff)
            return -1;

        const auto fileSize = in.getTotalLength();
        // A chunk header needs eight bytes, an id and a size, so the walk stops once fewer than
        // eight remain.
        while (in.getPosition() + 8 <= fileSize)
        {
            char id[4] {};
            in.read (id, 4);
            // RIFF sizes are little-endian and AIFF sizes big-endian; reading them as unsigned
            // keeps sizes above 2 GB from turning negative.
            const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (riff ? in.readInt() : in.readIntBigEndian()));
            const auto body = in.getPosition();
            if (riff && is (id, "data"))
                return body;
            if (aiff && is (id, "SSND"))
            {
                const auto offset = static_cast<juce::uint32> (in.readIntBigEndian());
                // An SSND body starts with a 4-byte offset and a 4-byte block size, so samples
                // begin 8 + offset bytes into the body.
                return body + 8 + offset;
            }
            // Chunks are padded to an even length.
            if (! in.setPosition (body + size + (size & 1)))
                return -1;
        }
        return -1;
    }
    // JUCE's WAV reader stops at 32 bits; 64-bit float files are read here, converted to float.
    class Float64WavReader final : public juce::AudioFormatReader
    {
    public:
        // Returns nullptr for anything that is not a RIFF WAVE file of 64-bit samples with format
        // tag 3, so that FileSource can fall back to the format manager's readers.
        static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
        {
            auto stream = file.createInputStream();
            if (stream == nullptr)
                return nullptr;
            char riff[4] {}, wave[4] {};
            stream->read (riff, 4);
            stream->readInt();
            stream->read (wave, 4);
            if (std::memcmp (riff, "RIFF", 4) != 0 || std::memcmp (wave, "WAVE", 4) != 0)
                return nullptr;

            int channels = 0, bits = 0, tag = 0;
            double rate = 0.0;
            while (! stream->isExhausted())
            {
                char id[4] {};
                if (stream->read (id, 4) != 4)
                    return nullptr;
                const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (stream->readInt()));
                const auto body = stream->getPosition();
                if (std::memcmp (id, "fmt ", 4) == 0 && size >= 16)
                {
                    tag = static_cast<juce::uint16> (stream->readShort());
                    channels = stream->readShort();
                    rate = static_cast<double> (static_cast<juce::uint32> (stream->readInt()));
                    // Skips the six bytes between the sample rate and the bit depth.
                    stream->skipNextBytes (6);
                    bits = stream->readShort();
                    if (tag == 0xfffe && size >= 40)
                    {
                        // For tag 0xfffe with a chunk of at least 40 bytes, eight more bytes are
                        // skipped and the tag is taken from the sub-format instead.
                        stream->skipNextBytes (8);
                        tag = static_cast<juce::uint16> (stream->readShort()); // the sub-format GUID begins with the format tag
                    }
                }
                else if (std::memcmp (id, "data", 4) == 0)
                {
                    if (tag != 3 || bits != 64 || channels < 1 || rate <= 0.0)
                        return nullptr;
                    // The reader takes ownership of the stream, which the readSamples reads below
                    // use.
                    std::unique_ptr<Float64WavReader> reader (new Float64WavReader (stream.release(), channels, rate, body, size));
                    return reader;
                }
                if (! stream->setPosition (body + size + (size & 1)))
                    return nullptr;
            }
            return nullptr;
        }

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                          int numSamples) override
        {
            // This JUCE helper zeros the part of the request that lies past lengthInSamples and
            // shrinks numSamples to match, which is why numSamples is checked only afterwards.
            clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);
            if (numSamples <= 0)
                return true;
            // Interleaved frames: stereo gives 16 bytes per frame, and sample i of channel 1 sits
            // at byte i × 16 + 8.
            const auto frameBytes = static_cast<int> (numChannels) * 8;
            if (! input->setPosition (dataStart + startSampleInFile * frameBytes))
                return false;
            frames.ensureSize (static_cast<size_t> (numSamples * frameBytes));
            const int got = input->read (frames.getData(), numSamples * frameBytes);
            // Only whole frames that were actually read are converted; the samples after them, and
            // destination channels the file lacks, are written as 0.
            const int whole = std::max (0, got) / frameBytes;
            const auto* bytes = static_cast<const char*> (frames.getData());
            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destSamples[c] == nullptr)
                    continue;
                // With usesFloatingPointData set, the destination buffers hold floats, so the int
                // pointers are reinterpreted.
                auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer;
                for (int i = 0; i < numSamples; ++i)
                {
                    double v = 0.0;
                    if (i < whole && c < static_cast<int> (numChannels))
                    {
                        juce::uint64 raw = 0;
                        std::memcpy (&raw, bytes + i * frameBytes + c * 8, 8);
                        // The file stores little-endian values, so the bytes are swapped only on
                        // big-endian machines and then copied bit for bit into a double before
                        // narrowing to float.
                        raw = juce::ByteOrder::swapIfBigEndian (raw);
                        std::memcpy (&v, &raw, 8);
                    }
                    dest[i] = static_cast<float> (v);
                }
            }
            return true;
        }

    private:
        Float64WavReader (juce::InputStream* stream, int channels, double rate, juce::int64 start, juce::int64 bytes)
            : juce::AudioFormatReader (stream, "WAV"), dataStart (start)
        {
            numChannels = static_cast<unsigned int> (channels);
            sampleRate = rate;
            bitsPerSample = 64;
            usesFloatingPointData = true;
            // Example: 96000 data bytes in stereo give 96000 / 16 = 6000 frames; a trailing
            // partial frame is not counted.
            lengthInSamples = bytes / (channels * 8);
        }

        juce::int64 dataStart;
        juce::MemoryBlock frames;
    };
} // namespace

// Returns the whole frames that the bytes after the sample-data start can hold, or -1 when the
// stream fails, the frame size is not positive, or no WAVE/AIFF sample data is found. Example:
// stereo 24-bit has 6-byte frames, so 600 bytes of data give 100 frames.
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

    // The 64-bit float reader comes first; for other files the format manager's readers are tried.
    reader = Float64WavReader::open (file);
    if (reader == nullptr)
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
        // From here on only the frames actually on disk are read.
        length = present;
    }

    if (length <= 0)
        throw RenderFailure { what + " " + name + " is empty." };
    // The chunk buffer holds chunkFrames frames per file channel and is reused for every refill.
    chunk.setSize (channels, chunkFrames);
}

void FileSource::readNext (juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples)
{
    int done = 0;
    while (done < numSamples)
    {
        // A refill starts when the current chunk is used up: the start advances by the frames just
        // consumed, and the new fill is the smaller of chunkFrames and what remains of length.
        if (chunkPosition == chunkFill)
        {
            chunkStart += chunkFill;
            chunkPosition = 0;
            chunkFill = static_cast<int> (std::min<juce::int64> (chunkFrames, length - chunkStart));
            // Past the end, the rest of the requested span is zeroed and the method returns, so
            // callers may keep asking for blocks after the file is done.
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
        // Copies as much as both the request and the chunk allow. Example: with 300 frames left in
        // the chunk and 512 requested, 300 are copied, then the chunk is refilled for the
        // remaining 212.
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
    // At least one frame, even for zero or negative seconds. Example: 48000 Hz for 2.5 s gives
    // 120000 frames.
    length = juce::jmax<juce::int64> (1, static_cast<juce::int64> (rate * seconds));
}

void GeneratedSource::readNext (juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples)
{
    // Clamps the remaining frames to the range 0 to numSamples. The generated part is followed by
    // zeros, and once the length is reached n is 0, so the whole span is cleared.
    const int n = static_cast<int> (juce::jlimit<juce::int64> (0, numSamples, length - position));
    signal.generate (buffer, firstChannel, 0, n);
    for (int c = 0; c < channels; ++c)
        buffer.clear (firstChannel + c, n, numSamples - n);
    position += n;
}
} // namespace kl24::render
