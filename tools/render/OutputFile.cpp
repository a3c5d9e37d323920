/*
 * Writes rendered audio to a WAV, FLAC or AIFF file by way of a temporary sibling, so the target
 * is replaced only by a complete file. `chooseOutputFormat` turns the extension and `--bits` into
 * an `OutputFormat`. An `OutputFile` then refuses a write-protected target, opens the temporary
 * file and hands the JUCE writer a forwarding stream. `write` gathers frames into a chunk, and
 * `flush` quantises the chunk for integer formats before writing it. `finish` closes the writer,
 * checks for short writes, adds per-format header fixes and metadata, and moves the file over the
 * target. Every failure goes through `fail`, which throws a `RenderFailure` that carries
 * `explainSystemError`'s hint.
 */
#include "OutputFile.h"

#include "AudioInput.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kl24::render
{
namespace
{
    // The writer owns the stream it is given and closes it silently; handing it this one keeps
    // the file's stream here, so that a failure at the very end still reaches the user.
    class ForwardingStream final : public juce::OutputStream
    {
    public:
        explicit ForwardingStream (juce::FileOutputStream& target) : out (target) {}
        void flush() override { out.flush(); }
        bool setPosition (juce::int64 position) override { return out.setPosition (position); }
        juce::int64 getPosition() override { return out.getPosition(); }
        bool write (const void* data, size_t bytes) override { return out.write (data, bytes); }

    private:
        // A reference, not ownership: the FileOutputStream must outlive the writer, which is why
        // both the destructor and `finish` reset the writer before the stream.
        juce::FileOutputStream& out;
    };
} // namespace

// The first matching phrase wins, compared in lower case; for example, "No space left on device"
// becomes "No space left on device: free some space or write to another disk", and an unknown
// message gets "choose another output".
juce::String explainSystemError (const juce::String& message)
{
    const auto lower = message.toLowerCase();
    juce::String help = "choose another output";
    if (lower.contains ("permission denied") || lower.contains ("not permitted"))
        help = "check the permissions (ls -l) or write somewhere else";
    else if (lower.contains ("no space"))
        help = "free some space or write to another disk";
    else if (lower.contains ("read-only file system"))
        help = "write to a disk that is mounted for writing";
    else if (lower.contains ("too large") || lower.contains ("quota"))
        help = "raise the file size limit (ulimit -f) or the quota, or write elsewhere";
    return message + ": " + help;
}

// The stream reports a short write as a plain failure; one more byte at the end of the file gives
// the system's reason (no space left, file too large).
juce::String whyWritingFailed (const juce::File& file)
{
    // Appends to the existing file; if even opening fails, the open error is the reason.
    const int fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return std::strerror (errno);
    const char zero = 0;
    const auto written = ::write (fd, &zero, 1);
    // errno is saved before `close`, which may overwrite it.
    const int error = errno;
    close (fd);
    // Empty when the extra byte did go in, so the caller's message then carries no reason.
    return written == 1 ? juce::String() : juce::String (std::strerror (error));
}

juce::String checkReplaceable (const juce::File& file, bool force)
{
    // A missing target, or `--force`, needs no check at all.
    if (! file.existsAsFile() || force)
        return {};
    struct stat info {};
    // Refused only when no one has a write bit, e.g. mode 0444; if `stat` fails, the `access`
    // check below still runs.
    if (stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "The output " + file.getFullPathName() + " is write-protected (mode "
               + juce::String::formatted ("%04o", static_cast<unsigned int> (info.st_mode & 07777))
               + "); it is left as it is. Give --force to replace it, or choose another name.";
    // Catches the cases where a write bit is set but this user still may not write, with the
    // system's reason and a hint.
    if (access (file.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "The output " + file.getFullPathName() + " cannot be replaced: "
               + explainSystemError (juce::String (std::strerror (errno))) + ".";
    return {};
}

juce::String OutputFormat::describe() const
{
    // A floating format ignores `dither`: {"FLAC", 24, false, true} gives "FLAC, 24-bit,
    // dithered", while {"WAV", 32, true, true} gives "WAV, 32-bit float".
    return name + ", " + juce::String (bits) + "-bit" + (floating ? " float" : dither ? ", dithered" : ", not dithered");
}

juce::String writableExtensions() { return ".wav, .flac, .aif and .aiff"; }

bool chooseOutputFormat (const juce::File& file, const juce::String& bits, bool dither, OutputFormat& format, juce::String& error)
{
    // Lower-cased, so "mix.WAV" is written as WAV.
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        format = { "WAV", 32, true, dither };
    else if (extension == ".flac")
        format = { "FLAC", 24, false, dither };
    else if (extension == ".aif" || extension == ".aiff")
        format = { "AIFF", 24, false, dither };
    else
    {
        error = (extension.isEmpty() ? "The output " + file.getFileName() + " has no extension"
                                     : "kl24-render cannot write " + extension + " files")
                + "; it writes " + writableExtensions() + " (the extension chooses the format).";
        return false;
    }

    if (bits.isEmpty())
        return true;
    const auto depth = bits.toLowerCase();
    // 16 and 24 switch any format to integer samples, while 32 or 32f is accepted only for WAV;
    // "--bits 32f" with "x.flac" therefore fails with "FLAC files take 16 or 24."
    if (depth == "16" || depth == "24")
    {
        format.bits = depth.getIntValue();
        format.floating = false;
        return true;
    }
    if ((depth == "32f" || depth == "32") && format.name == "WAV")
    {
        format.bits = 32;
        format.floating = true;
        return true;
    }
    error = "--bits " + bits + " cannot be written as " + format.name + "; "
            + (format.name == "WAV" ? "WAV files take 16, 24 or 32f (32-bit float)." : format.name + " files take 16 or 24.");
    return false;
}

OutputFile::OutputFile (const juce::File& file, const OutputFormat& outputFormat, double sampleRate, int channels,
                        const Description& inputDescription, bool force)
    : target (file), format (outputFormat), description (inputDescription), temporary (std::make_unique<juce::TemporaryFile> (file)), chunk (channels, chunkFrames)
{
    // The refusal comes before any stream is opened, so a refused target is never touched.
    if (const auto refusal = checkReplaceable (file, force); refusal.isNotEmpty())
        throw RenderFailure { refusal };
    stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (! stream->openedOk())
        fail (stream->getStatus().getErrorMessage());
    // `output` stays owned here until a writer exists and is released to it only after that.
    auto output = std::make_unique<ForwardingStream> (*stream);

    std::unique_ptr<juce::AudioFormat> audioFormat;
    int quality = 0;
    if (format.name == "FLAC")
    {
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
        quality = 5; // flac's own default compression level
    }
    else if (format.name == "AIFF")
        audioFormat = std::make_unique<juce::AiffAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    // Only WAV gets its metadata through the writer; FLAC and AIFF metadata is added to the closed
    // file in `finish`. `quality` is nonzero only for FLAC.
    writer.reset (audioFormat->createWriterFor (output.get(), sampleRate, static_cast<unsigned int> (channels), format.bits,
                                                format.name == "WAV" ? wavMetadataFor (description) : juce::StringPairArray(), quality));
    if (writer == nullptr)
        fail ({});
    output.release();

    if (! format.floating)
    {
        // One zeroed block of channels × chunkFrames ints, with one pointer per channel and a null
        // pointer at the end, because the writer's integer `write` takes a null-terminated array
        // of channel pointers.
        integers.calloc (static_cast<size_t> (channels * chunkFrames));
        for (int c = 0; c < channels; ++c)
            integerChannels.push_back (integers.get() + c * chunkFrames);
        integerChannels.push_back (nullptr);
    }
}

// The temporary unique_ptr, destroyed after these members, deletes the temporary file whenever
// `finish` did not move it.
OutputFile::~OutputFile()
{
    // An unfinished file is never moved into place; the temporary goes with it.
    writer.reset();
    stream.reset();
}

void OutputFile::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // Splits the input at chunk boundaries: with fill 30000 and 5000 frames, 2768 frames fill the
    // chunk and are flushed, and 2232 remain with fill 2232.
    while (numSamples > 0)
    {
        const int n = std::min (numSamples, chunkFrames - fill);
        // Copies only the chunk's channel count, so `buffer` must have at least that many
        // channels.
        for (int c = 0; c < chunk.getNumChannels(); ++c)
            chunk.copyFrom (c, fill, buffer, c, startSample, n);
        fill += n;
        startSample += n;
        numSamples -= n;
        if (fill == chunkFrames)
            flush();
    }
}

// Rounds to the output's last bit, after triangular dither of one step peak to each side when
// asked for, and clips to full scale; the writer is handed the steps at the top of a 32-bit word.
void OutputFile::quantise()
{
    // For 16 bits: scale 32768, range −32768..32767, shift 16. A sample of 0.5 becomes 16384; a
    // sample of 1.0 gives 32768, which is clipped to 32767 and counted.
    const double scale = std::ldexp (1.0, format.bits - 1);
    const double highest = scale - 1.0, lowest = -scale;
    const int shift = 32 - format.bits;
    for (int c = 0; c < chunk.getNumChannels(); ++c)
    {
        const float* in = chunk.getReadPointer (c);
        int* out = integers.get() + c * chunkFrames;
        for (int i = 0; i < fill; ++i)
        {
            double v = static_cast<double> (in[i]) * scale;
            if (format.dither)
                v += static_cast<double> (random.nextFloat()) - static_cast<double> (random.nextFloat());
            v = std::nearbyint (v);
            if (v > highest || v < lowest)
            {
                ++clipped;
                v = juce::jlimit (lowest, highest, v);
            }
            // The shift is done on the unsigned bit pattern, so negative steps move into the top
            // bits without a signed left shift.
            out[i] = static_cast<int> (static_cast<juce::uint32> (static_cast<int> (v)) << shift);
        }
    }
}

void OutputFile::flush()
{
    if (fill == 0)
        return;
    bool ok = false;
    if (format.floating)
        ok = writer->writeFromAudioSampleBuffer (chunk, 0, fill);
    else
    {
        quantise();
        ok = writer->write (const_cast<const int**> (integerChannels.data()), fill);
    }
    // The stream's own error is preferred; otherwise one probe byte asks the system why the writer
    // failed.
    if (! ok || stream->getStatus().failed())
        fail (stream->getStatus().failed() ? stream->getStatus().getErrorMessage() : whyWritingFailed (temporary->getFile()));
    // `frames` counts only frames that were written successfully.
    frames += fill;
    fill = 0;
}

void OutputFile::finish()
{
    flush();
    // Closing the writer writes its final header through the forwarding stream, so `end` is where
    // the file should end.
    writer.reset();
    const auto end = stream->getPosition();
    stream->flush();
    if (stream->getStatus().failed())
        fail (stream->getStatus().getErrorMessage());
    // A file shorter than the bytes written means a short write that the stream status did not
    // report.
    if (temporary->getFile().getSize() < end)
        fail (whyWritingFailed (temporary->getFile()));
    stream.reset();
    // The result is ignored: an unexpected layout leaves the file as JUCE wrote it.
    if (format.name == "WAV" && format.floating)
        addFloatWavFactChunk (temporary->getFile());
    if (format.name == "FLAC" && ! writeFlacComments (temporary->getFile(), vorbisCommentsFor (description), "kl24-render " JucePlugin_VersionString))
        fail (whyWritingFailed (temporary->getFile()));
    if (format.name == "AIFF" && ! writeAiffText (temporary->getFile(), vorbisCommentsFor (description)))
        fail (whyWritingFailed (temporary->getFile()));

    // A file that is replaced keeps its permissions.
    struct stat info {};
    // With no existing target, `stat` fails and the new file keeps the temporary's mode.
    if (stat (target.getFullPathName().toRawUTF8(), &info) == 0)
        chmod (temporary->getFile().getFullPathName().toRawUTF8(), info.st_mode & 07777);
    // `moveFileTo` replaces the target, and on failure its errno is reported.
    if (! temporary->getFile().moveFileTo (target))
        fail (std::strerror (errno));
}

void OutputFile::fail (const juce::String& reason) const
{
    // For example, "Could not write /out.wav: No space left on device: free some space or write to
    // another disk." An empty reason, as when no writer could be made, gives just "Could not write
    // /out.wav."
    throw RenderFailure { "Could not write " + target.getFullPathName()
                          + (reason.isNotEmpty() ? ": " + explainSystemError (reason) : juce::String()) + "." };
}

bool addFloatWavFactChunk (const juce::File& file)
{
    // RIFF header (12), JUNK chunk of 52 bytes (60), fmt chunk of 16 bytes (24): 96 bytes in all.
    constexpr int headerBytes = 96;
    juce::MemoryBlock header;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || in.readIntoMemoryBlock (header, headerBytes) != headerBytes)
            return false;
    }
    auto* bytes = static_cast<juce::uint8*> (header.getData());
    const auto tagAt = [&] (int offset, const char* tag) { return std::memcmp (bytes + offset, tag, 4) == 0; };
    const auto intAt = [&] (int offset) { return static_cast<juce::uint32> (juce::ByteOrder::littleEndianInt (bytes + offset)); };
    // The offsets follow the layout above: JUNK at 12 with size 52, so "fmt " sits at 12 + 8 + 52
    // = 72 with size 16 at 76, and format tag 3 at 80.
    if (! tagAt (0, "RIFF") || ! tagAt (8, "WAVE") || ! tagAt (12, "JUNK") || intAt (16) != 52 || ! tagAt (72, "fmt ")
        || intAt (76) != 16 || juce::ByteOrder::littleEndianShort (bytes + 80) != 3)
        return false;

    // The sample data's chunk follows any metadata chunks; its size gives the frame count.
    juce::FileInputStream in (file);
    juce::int64 position = headerBytes;
    juce::uint32 dataBytes = 0;
    // Walks the chunks from byte 96, where each step skips an 8-byte header, the body, and one pad
    // byte when the size is odd; a LIST chunk of size 27 advances 36 bytes. Running off the end
    // returns false.
    for (;;)
    {
        char id[4] {};
        if (! in.setPosition (position) || in.read (id, 4) != 4)
            return false;
        const auto size = static_cast<juce::uint32> (in.readInt());
        if (std::memcmp (id, "data", 4) == 0)
        {
            dataBytes = size;
            break;
        }
        position += 8 + size + (size & 1);
    }
    // blockAlign is 12 bytes into the fmt body, at 92; zero would make the frame count below
    // divide by zero.
    const auto blockAlign = juce::ByteOrder::littleEndianShort (bytes + 72 + 8 + 12);
    if (blockAlign == 0)
        return false;

    // The 84 bytes after the RIFF header are replaced: fmt 8 + 18 = 26, fact 12, and JUNK 8 + 38
    // zero bytes. The data chunk's offset is therefore unchanged.
    juce::MemoryOutputStream rewritten (static_cast<size_t> (headerBytes - 12));
    rewritten.write ("fmt ", 4);
    rewritten.writeInt (18);
    rewritten.write (bytes + 80, 16);
    rewritten.writeShort (0); // cbSize: no extension
    rewritten.write ("fact", 4);
    rewritten.writeInt (4);
    // For example, 800000 data bytes with blockAlign 8 (two float channels) give 100000 frames.
    rewritten.writeInt (static_cast<int> (dataBytes / blockAlign));
    rewritten.write ("JUNK", 4);
    rewritten.writeInt (static_cast<int> (headerBytes - 12 - 26 - 12 - 8));
    rewritten.writeRepeatedByte (0, static_cast<size_t> (headerBytes - 12 - 26 - 12 - 8));
    jassert (rewritten.getDataSize() == headerBytes - 12);

    juce::FileOutputStream out (file);
    // JUCE's FileOutputStream opens an existing file without truncating it, so moving to byte 12
    // overwrites the header in place.
    if (! out.openedOk() || ! out.setPosition (12))
        return false;
    out.write (rewritten.getData(), rewritten.getDataSize());
    out.flush();
    return ! out.getStatus().failed();
}
} // namespace kl24::render
