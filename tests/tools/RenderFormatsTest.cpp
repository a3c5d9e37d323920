// The files kl24-render writes, read back by libsndfile: formats, depths, dither, clipping, headers
// and the description carried from input to output.
#include "RenderToolFixture.h"

#include <sndfile.h>

#include <cstring>

namespace
{
using kl24::render::test::RenderTool;
using kl24::render::test::ToolRun;

// Rendered files read back by libsndfile, which shares no code with the writers.
struct SoundFile
{
    // This is filled by sf_open with the frame count, rate, channels and the format word, which
    // combines the major type and the subtype.
    SF_INFO info {};
    // Sized frames × channels, so frame i, channel ch sits at i × channels + ch.
    std::vector<double> samples; // interleaved, full scale 1.0
};

// Failing to open the file is reported with ADD_FAILURE, which does not stop the test, and an
// empty result is returned. Callers then fail on their own frame or format checks rather than
// crash.
SoundFile readWithSndfile (const juce::File& file)
{
    SoundFile result;
    // sf_open reads the header into result.info, which must start zeroed in read mode.
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &result.info);
    if (handle == nullptr)
    {
        ADD_FAILURE() << "libsndfile cannot read " << file.getFullPathName() << ": " << sf_strerror (nullptr);
        return result;
    }
    // Integers come back as steps / 2^(bits-1), the scale the tool quantised to.
    sf_command (handle, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    // frames and channels are both taken from the header just read; a 10-frame stereo file needs
    // 20 doubles.
    result.samples.resize (static_cast<size_t> (result.info.frames * result.info.channels));
    // Interleaved frames are read in one call straight into the vector sized above.
    sf_readf_double (handle, result.samples.data(), result.info.frames);
    sf_close (handle);
    return result;
}

// Each case renders one format and depth, reads the file back through libsndfile and measures the
// error against the float input in units of the output's last bit.
TEST_F (RenderTool, EveryOutputFormatRoundTripsThroughLibsndfile)
{
    // Default settings pass the signal through untouched, so the file holds the input quantised.
    const double rate = 44100.0;
    // 70001 frames give 140002 samples per case, enough for the mean and RMS tolerances checked
    // further down.
    const int length = 70001;
    // The input is a 32-bit float stereo sine at 0.7, which leaves headroom so no case should
    // clip.
    const auto input = writeWav ("in.wav", rate, 2, length, true, 0.7f);
    juce::AudioBuffer<float> original (2, length);
    // The input is decoded once so that every case compares against the same float samples.
    read (input)->read (&original, 0, length, 0, true, true);

    struct Case
    {
        const char* name;
        juce::StringArray options;
        // This must equal info.format exactly, so a 24-bit FLAC reported as 16-bit fails.
        int format;       // SF_FORMAT_ major | subtype
        int bits;         // 0: float
        bool dithered;
    };
    const Case cases[] = {
        { "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, false },
        { "out32.wav", { "--bits", "32f" }, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, false },
        { "out16.wav", { "--bits", "16" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, true },
        { "out24.wav", { "--bits", "24" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, true },
        { "plain16.wav", { "--bits", "16", "--no-dither" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, false },
        { "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, true },
        { "out16.flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, true },
        { "plain16.flac", { "--bits", "16", "--no-dither" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, false },
        { "out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, true },
        { "out16.aif", { "--bits", "16" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.options.joinIntoString (" "));
        const auto output = folder.getChildFile (c.name);
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName() };
        arguments.addArray (c.options);
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.output.contains ("clipped")) << result.output;

        const auto back = readWithSndfile (output);
        EXPECT_EQ (back.info.format, c.format);
        EXPECT_EQ (back.info.samplerate, 44100);
        EXPECT_EQ (back.info.channels, 2);
        ASSERT_EQ (back.info.frames, length);

        // Errors in steps of the last bit.
        const double step = c.bits > 0 ? std::ldexp (1.0, 1 - c.bits) : 1.0;
        double worst = 0.0, sum = 0.0, sumSquares = 0.0;
        int notRounded = 0;
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const double source = original.getSample (ch, i);
                // This is the signed error in steps. A sample 0.3 step above its source
                // contributes 0.3 to the sum and 0.09 to the sum of squares.
                const double error = (back.samples[static_cast<size_t> (i * 2 + ch)] - source) / step;
                worst = std::max (worst, std::abs (error));
                sum += error;
                sumSquares += error * error;
                // Plain rounding is reproduced here with nearbyint, which rounds ties to even in
                // the default rounding mode. Each sample that differs from that value is counted.
                if (c.bits > 0 && ! juce::exactlyEqual (back.samples[static_cast<size_t> (i * 2 + ch)], std::nearbyint (source / step) * step))
                    ++notRounded;
            }
        // Both averages run over every sample of both channels, 2 × length values.
        const double mean = sum / (2.0 * length), rms = std::sqrt (sumSquares / (2.0 * length));
        if (c.bits == 0)
        {
            EXPECT_EQ (worst, 0.0) << "float is written as it is";
        }
        else if (! c.dithered)
        {
            // This only holds if the tool rounds exactly as nearbyint does here, ties included.
            EXPECT_EQ (notRounded, 0) << "without dither every sample is rounded to the nearest step";
        }
        else
        {
            // Triangular dither of one step to each side, then rounding: never more than a step and
            // a half off, half a step RMS (1/6 + 1/12 step squared), no offset.
            EXPECT_LE (worst, 1.5);
            // Plain rounding never errs by more than half a step, so a worst error above 0.9 shows
            // that dither was actually added.
            EXPECT_GT (worst, 0.9) << "the dither reaches past a rounding error";
            // The square root of 1/6 + 1/12 = 0.25 is 0.5 step. The 0.03 tolerance allows for the
            // randomness of the dither over 140002 samples.
            EXPECT_NEAR (rms, 0.5, 0.03);
            // A mean near zero shows the dither and rounding add no DC offset.
            EXPECT_NEAR (mean, 0.0, 0.02);
        }
    }
}

// The same loud render is written once as float and once as 16-bit. The count of samples the float
// file holds beyond the 16-bit range must match the tool's clipping report.
TEST_F (RenderTool, IntegerOutputsReportTheSamplesClippedAtFullScale)
{
    const int length = 20000;
    // A float input at 0.9 is raised by the +6 dB output setting to well above full scale.
    const auto input = writeWav ("loud.wav", 48000.0, 2, length, true, 0.9f);
    const auto asFloat = folder.getChildFile ("loud-float.wav");
    const auto as16 = folder.getChildFile ("loud-16.wav");
    // --no-dither makes the 16-bit path plain rounding, so the count worked out below from the
    // float file is exactly the number that must clip.
    const juce::StringArray settings { "--set", "output=+6 dB", "--no-dither" };

    auto arguments = juce::StringArray { input.getFullPathName(), "-o", asFloat.getFullPathName() };
    arguments.addArray (settings);
    auto result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Float samples may go past ±1.0, so the float render must not report clipping.
    EXPECT_FALSE (result.output.contains ("clipped")) << "a float file holds what lies above full scale: " << result.output;

    // The count the tool must report: samples that round beyond the 16-bit range.
    const auto rendered = readWithSndfile (asFloat);
    juce::int64 beyond = 0;
    for (const double v : rendered.samples)
        beyond += (std::nearbyint (v * 32768.0) > 32767.0 || std::nearbyint (v * 32768.0) < -32768.0) ? 1 : 0;
    ASSERT_GT (beyond, 0);

    arguments = juce::StringArray { input.getFullPathName(), "-o", as16.getFullPathName(), "--bits", "16" };
    arguments.addArray (settings);
    result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("clipped " + juce::String (beyond) + " samples at full scale")) << result.output;
    const auto clipped = readWithSndfile (as16);
    // With normalised reading the 16-bit extremes come back as 32767/32768 and −32768/32768. Both
    // being reached shows the clipped samples sit at full scale rather than wrapping.
    EXPECT_EQ (*std::max_element (clipped.samples.begin(), clipped.samples.end()), 32767.0 / 32768.0);
    EXPECT_EQ (*std::min_element (clipped.samples.begin(), clipped.samples.end()), -1.0);
}

TEST_F (RenderTool, AFloatWavCarriesTheExtendedFmtChunkAndAFactChunk)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 12345);
    const auto output = folder.getChildFile ("out.wav");
    // The float WAV is written with a changed setting, so the header is checked on an actually
    // processed render.
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-30" }).exitCode, 0);

    // Walk the chunks as any reader would.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (output.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    ASSERT_EQ (std::memcmp (data, "RIFF", 4), 0);
    // The RIFF size excludes the 8-byte RIFF header itself, so it plus 8 must equal the file size.
    ASSERT_EQ (juce::ByteOrder::littleEndianInt (data + 4) + 8, bytes.getSize());
    int fmtSize = -1, formatTag = -1, cbSize = -1;
    juce::int64 factFrames = -1, dataBytes = -1;
    // Chunks start after the 12 bytes of 'RIFF', size and 'WAVE'. Each has an 8-byte header of id
    // and little-endian size, and the loop stops when no full header is left.
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const juce::String id (reinterpret_cast<const char*> (data + at), 4);
        const auto size = juce::ByteOrder::littleEndianInt (data + at + 4);
        if (id == "fmt ")
        {
            fmtSize = (int) size;
            formatTag = juce::ByteOrder::littleEndianShort (data + at + 8);
            // cbSize follows the 16 basic fmt bytes and exists only in a fmt chunk of 18 bytes or
            // more.
            if (size >= 18)
                cbSize = juce::ByteOrder::littleEndianShort (data + at + 8 + 16);
        }
        else if (id == "fact")
            factFrames = juce::ByteOrder::littleEndianInt (data + at + 8);
        else if (id == "data")
            dataBytes = size;
        // A chunk with an odd size is followed by one pad byte that its size does not count.
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ (formatTag, 3) << "IEEE float";
    EXPECT_GE (fmtSize, 18);
    // An 18-byte fmt chunk must carry cbSize 0. Any longer one must carry cbSize 22, the
    // extension's length.
    EXPECT_EQ (cbSize, fmtSize == 18 ? 0 : 22);
    EXPECT_EQ (factFrames, 12345);
    // 12345 frames × 2 channels × 4 bytes = 98760 bytes of 32-bit float data.
    EXPECT_EQ (dataBytes, 12345 * 2 * 4);

    // sox, when it is there, reads the header without a word of warning.
    juce::ChildProcess sox;
    // sox is optional: with no /usr/bin/sox, or if it fails to start, this part is skipped.
    if (juce::File ("/usr/bin/sox").existsAsFile()
        && sox.start (juce::StringArray { "/usr/bin/sox", "--i", output.getFullPathName() }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        const auto said = sox.readAllProcessOutput();
        EXPECT_TRUE (said.contains ("32-bit Floating Point PCM")) << said;
        EXPECT_FALSE (said.containsIgnoreCase ("warn")) << said;
    }
}

// A 64-bit float WAV as sox and others write it, built here byte by byte.
juce::File writeFloat64Wav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // Builds a 64-bit float WAV by hand, since the fixture's writer only writes 32-bit float or
    // 16-bit.
    const int channels = audio.getNumChannels(), length = audio.getNumSamples();
    juce::MemoryOutputStream out;
    // For example, 50000 frames × 2 channels × 8 bytes = 800000 data bytes.
    const auto dataBytes = static_cast<int> (length * channels * 8);
    out.write ("RIFF", 4);
    // The RIFF size is 4 for 'WAVE', 26 for the fmt chunk (8 header + 18 body), 12 for the fact
    // chunk (8 + 4) and 8 for the data header, plus the samples.
    out.writeInt (4 + 26 + 12 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (18);
    // Format tag 3 marks IEEE float, the same value the earlier header test expects.
    out.writeShort (3);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    // The byte rate is rate × block align; for 48000 Hz stereo that is 48000 × 16 = 768000.
    out.writeInt ((int) rate * channels * 8);
    out.writeShort ((short) (channels * 8));
    out.writeShort (64);
    // cbSize 0 completes the 18-byte fmt chunk with no extension.
    out.writeShort (0);
    out.write ("fact", 4);
    out.writeInt (4);
    // The fact chunk holds the frame count, as the earlier test expects of the tool's float files.
    out.writeInt (length);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    // Samples are written interleaved frame by frame as little-endian doubles, each widened from a
    // float.
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < channels; ++c)
            out.writeDouble (audio.getSample (c, i));
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

TEST_F (RenderTool, A64BitFloatWavRendersAsItsSamplesDo)
{
    const int length = 50000;
    const auto asFloat = writeWav ("in32.wav", 48000.0, 2, length, true, 0.6f);
    juce::AudioBuffer<float> samples (2, length);
    // The 64-bit file is built from the float file's decoded samples, so both inputs hold exactly
    // the same values.
    read (asFloat)->read (&samples, 0, length, 0, true, true);
    const auto as64 = writeFloat64Wav (folder.getChildFile ("in64.wav"), samples, 48000.0);

    const auto from32 = folder.getChildFile ("from32.wav"), from64 = folder.getChildFile ("from64.wav");
    auto result = run ({ as64.getFullPathName(), "-o", from64.getFullPathName(), "--preset", "Drums/Bus Glue" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // 50000 frames at 48000 Hz are 1.0417 s, which the tool must print as 1.04 s.
    EXPECT_TRUE (result.output.contains ("in64.wav: 2 channels, 48000 Hz, 1.04 s")) << result.output;
    ASSERT_EQ (run ({ asFloat.getFullPathName(), "-o", from32.getFullPathName(), "--preset", "Drums/Bus Glue" }).exitCode, 0);
    // Same values through the same preset must give byte-identical files, so nothing may depend on
    // the input's sample width.
    EXPECT_TRUE (from64.hasIdenticalContentTo (from32));
}

TEST_F (RenderTool, AWavInputsDescriptionIsCarriedToTheOutput)
{
    const auto input = folder.getChildFile ("described.wav");
    {
        // The BWAV description and originator must reappear in the output's bext chunk.
        juce::StringPairArray metadata = juce::WavAudioFormat::createBWAVMetadata ("Take 3, room mics", "Tolvane", "ref-0042",
                                                                                    juce::Time (2026, 11, 14, 10, 30), 0, {});
        metadata.set (juce::WavAudioFormat::riffInfoTitle, "Night Drive");
        metadata.set (juce::WavAudioFormat::riffInfoArtist, "The Examples");
        metadata.set (juce::WavAudioFormat::riffInfoComment2, juce::String::fromUTF8 ("caf\xc3\xa9 mix"));
        juce::AudioBuffer<float> audio (2, 4800);
        audio.clear();
        auto stream = std::make_unique<juce::FileOutputStream> (input);
        // A 24-bit WAV carrying both the BWAV and the RIFF INFO metadata set here.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, metadata, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream only once it exists; until then the unique_ptr keeps it, so
        // it is freed if creation fails.
        stream.release();
        // The enclosing block ends with the writer's destruction, which finalises the file before
        // the tool reads it.
        writer->writeFromAudioSampleBuffer (audio, 0, 4800);
    }

    // Both a float and a 16-bit output are checked, so the metadata must survive either writer.
    for (const char* name : { "out.wav", "out16.wav" })
    {
        SCOPED_TRACE (name);
        const auto output = folder.getChildFile (name);
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName() };
        if (juce::String (name).contains ("16"))
            arguments.addArray ({ "--bits", "16" });
        ASSERT_EQ (run (arguments).exitCode, 0);

        SF_INFO info {};
        SNDFILE* handle = sf_open (output.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (handle, nullptr);
        // sf_get_string returns null for a missing tag, which is turned into an empty string so
        // that comparing it cannot crash.
        const auto text = [&] (int which) { const char* s = sf_get_string (handle, which); return juce::String::fromUTF8 (s != nullptr ? s : ""); };
        EXPECT_EQ (text (SF_STR_TITLE), "Night Drive");
        EXPECT_EQ (text (SF_STR_ARTIST), "The Examples");
        EXPECT_EQ (text (SF_STR_COMMENT), juce::String::fromUTF8 ("caf\xc3\xa9 mix"));
        SF_BROADCAST_INFO bext {};
        // Returns SF_TRUE only when the file has a bext chunk, which is then copied into bext.
        EXPECT_EQ (sf_command (handle, SFC_GET_BROADCAST_INFO, &bext, sizeof (bext)), SF_TRUE);
        EXPECT_STREQ (bext.description, "Take 3, room mics");
        EXPECT_STREQ (bext.originator, "Tolvane");
        sf_close (handle);
    }
}

// Tags written by libsndfile into a WAV's LIST/INFO, a FLAC's Vorbis comments or an AIFF's text
// chunks, read back by it from whatever the tool wrote.
TEST_F (RenderTool, TitleArtistAndCommentTravelBetweenWavFlacAndAiff)
{
    const auto title = juce::String::fromUTF8 ("Nacht\xc3\xa4nde"), artist = juce::String ("The Examples"), comment = juce::String ("second take");
    // Writes 9600 stereo frames with the three tags in the format given, using libsndfile, which
    // is independent of the tool.
    const auto writeTagged = [&] (const juce::String& name, int format)
    {
        const auto file = folder.getChildFile (name);
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = format;
        SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot return from a lambda that returns
        // a File.
        EXPECT_NE (handle, nullptr) << sf_strerror (nullptr);
        sf_set_string (handle, SF_STR_TITLE, title.toRawUTF8());
        sf_set_string (handle, SF_STR_ARTIST, artist.toRawUTF8());
        sf_set_string (handle, SF_STR_COMMENT, comment.toRawUTF8());
        std::vector<short> frames (2 * 9600);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<short> (8000.0 * std::sin (0.01 * static_cast<double> (i)));
        sf_writef_short (handle, frames.data(), 9600);
        // Closing finishes the header, tags included, before the tool opens the file.
        sf_close (handle);
        return file;
    };
    const auto wav = writeTagged ("tagged.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto flac = writeTagged ("tagged.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

    struct Case
    {
        juce::File input;
        const char* output;
    };
    const auto aiff = writeTagged ("tagged.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    // Each case pairs a tagged input with an output whose extension picks the format, across WAV,
    // FLAC and AIFF. A '16' in the name adds --bits 16.
    for (const auto& c : { Case { flac, "flac-to.flac" }, Case { wav, "wav-to.flac" }, Case { flac, "flac-to.wav" },
                           Case { wav, "wav-to.wav" }, Case { flac, "flac-to-16.wav" }, Case { wav, "wav-to.aiff" },
                           Case { aiff, "aiff-to.flac" }, Case { flac, "flac-to-16.aif" } })
    {
        SCOPED_TRACE (c.output);
        const auto output = folder.getChildFile (c.output);
        // A -20 threshold makes the tool process the audio rather than pass it through.
        auto arguments = juce::StringArray { c.input.getFullPathName(), "-o", output.getFullPathName(), "--set", "threshold=-20" };
        if (juce::String (c.output).contains ("16"))
            arguments.addArray ({ "--bits", "16" });
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        SF_INFO info {};
        SNDFILE* handle = sf_open (output.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);
        const auto text = [&] (int which) { const char* t = sf_get_string (handle, which); return juce::String::fromUTF8 (t != nullptr ? t : ""); };
        EXPECT_EQ (text (SF_STR_TITLE), title);
        EXPECT_EQ (text (SF_STR_ARTIST), artist);
        EXPECT_EQ (text (SF_STR_COMMENT), comment);
        // 9600 frames must come back, so tags placed around the audio cannot cut it short.
        EXPECT_EQ (info.frames, 9600) << "the audio is all there after the tags";
        std::vector<double> samples (static_cast<size_t> (info.frames * info.channels));
        // Every frame must actually be readable, beyond the count the header claims.
        EXPECT_EQ (sf_readf_double (handle, samples.data(), info.frames), info.frames);
        sf_close (handle);
    }
}
} // namespace
