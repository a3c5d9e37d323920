/*
 * Carries descriptive tags from an input to an output of any supported format. readDescription
 * gathers the tags into a Description: for WAV and Ogg from JUCE's reader metadata, and for FLAC
 * and AIFF by parsing the file itself. wavMetadataFor and vorbisCommentsFor turn that Description
 * into what a writer takes. writeFlacComments and writeAiffText run on an output that has already
 * been written. They rebuild its header in memory with the new tags and hand it to rewriteWith,
 * which copies the rest of the file after it.
 */
#include "Description.h"

#include <cstring>

namespace kl24::render
{
namespace
{
    // WAV LIST/INFO fields and the Vorbis comment names that say the same.
    struct InfoName
    {
        const char* info;
        const char* vorbis;
    };
    constexpr InfoName infoNames[] = {
        { "INAM", "TITLE" },   { "IART", "ARTIST" },    { "IPRD", "ALBUM" },       { "ICMT", "COMMENT" },
        { "ICRD", "DATE" },    { "IGNR", "GENRE" },     { "ICOP", "COPYRIGHT" },   { "ITRK", "TRACKNUMBER" },
        { "CMNT", "COMMENT" }, { "IPRT", "TRACKNUMBER" }, { "ISRC", "SOURCE" },    { "IKEY", "KEYWORDS" },
    };

    // Ogg Vorbis tags as JUCE's reader names them.
    constexpr InfoName oggNames[] = {
        { "id3title", "TITLE" }, { "id3artist", "ARTIST" }, { "id3album", "ALBUM" }, { "id3comment", "COMMENT" },
        { "id3date", "DATE" },   { "id3genre", "GENRE" },   { "id3trackNumber", "TRACKNUMBER" },
    };

    bool isInfoKey (const juce::String& key)
    {
        // Accepts four-character keys made of capitals and digits, the shape of LIST/INFO field
        // ids such as INAM.
        return key.length() == 4 && key.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    }

    // Empty values and exact name-and-value repeats are skipped, so one comment stored in both
    // ICMT and CMNT appears once. Different values under one name are all kept, in order.
    void addTag (std::vector<std::pair<juce::String, juce::String>>& tags, const juce::String& name, const juce::String& value)
    {
        if (value.isEmpty())
            return;
        for (const auto& [existing, text] : tags)
            if (existing == name && text == value)
                return;
        tags.emplace_back (name, value);
    }

    // AIFF text chunks and the Vorbis comment names that say the same.
    constexpr InfoName aiffNames[] = { { "NAME", "TITLE" }, { "AUTH", "ARTIST" }, { "ANNO", "COMMENT" }, { "(c) ", "COPYRIGHT" } };

    juce::uint32 littleEndian32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
    // FLAC metadata block lengths are 24-bit big-endian.
    juce::uint32 bigEndian24 (const juce::uint8* p) { return (juce::uint32 (p[0]) << 16) | (juce::uint32 (p[1]) << 8) | p[2]; }

    // Replaces file by head followed by what is left of rest, through a temporary file beside it,
    // so that a failure leaves the file as it was.
    bool rewriteWith (const juce::File& file, const juce::MemoryBlock& head, juce::InputStream& rest)
    {
        juce::TemporaryFile rewritten (file);
        {
            juce::FileOutputStream out (rewritten.getFile());
            if (! out.openedOk())
                return false;
            out << head;
            // The -1 copies rest from its current position to its end, so callers leave rest
            // positioned just after the part that head replaces.
            if (out.writeFromInputStream (rest, -1) < 0)
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        // Only this swap touches file; every earlier return leaves it unchanged, and TemporaryFile
        // deletes its own file.
        return rewritten.overwriteTargetFileWithTemporary();
    }
} // namespace

std::vector<std::pair<juce::String, juce::String>> readFlacComments (const juce::File& file)
{
    std::vector<std::pair<juce::String, juce::String>> comments;
    juce::FileInputStream in (file);
    char magic[4] {};
    // A file that is not FLAC, or cannot be read, gives no comments rather than an error.
    if (! in.openedOk() || in.read (magic, 4) != 4 || std::memcmp (magic, "fLaC", 4) != 0)
        return comments;
    for (bool last = false; ! last;)
    {
        juce::uint8 header[4] {};
        if (in.read (header, 4) != 4)
            break;
        // In the header byte, the top bit marks the last metadata block and the low seven bits
        // give the block type; type 4 is the Vorbis comment block.
        last = (header[0] & 0x80) != 0;
        const auto size = bigEndian24 (header + 1);
        if ((header[0] & 0x7f) != 4)
        {
            in.skipNextBytes (size);
            continue;
        }
        juce::MemoryBlock body;
        // A truncated block ends the walk, keeping what was gathered so far.
        if (in.readIntoMemoryBlock (body, size) != size)
            break;
        const auto* p = static_cast<const juce::uint8*> (body.getData());
        size_t at = 0;
        const auto fits = [&] (size_t n) { return at + n <= body.getSize(); };
        if (! fits (4))
            break;
        // Skips the vendor string by its little-endian length; the next fits check catches a
        // length that runs past the block.
        at += 4 + littleEndian32 (p); // vendor string
        if (! fits (4))
            break;
        const auto count = littleEndian32 (p + at);
        at += 4;
        // Each comment is a little-endian length followed by that many UTF-8 bytes. A count larger
        // than the block holds stops once fits fails.
        for (juce::uint32 i = 0; i < count && fits (4); ++i)
        {
            const auto length = littleEndian32 (p + at);
            at += 4;
            if (! fits (length))
                break;
            const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (p + at), static_cast<int> (length));
            at += length;
            if (text.contains ("="))
                comments.emplace_back (text.upToFirstOccurrenceOf ("=", false, false).toUpperCase(), text.fromFirstOccurrenceOf ("=", false, false));
        }
        // Only the first comment block is read.
        break;
    }
    return comments;
}

Description readDescription (const juce::File& file, const juce::String& formatName, const juce::StringPairArray& readerMetadata)
{
    Description description;
    description.sourceFormat = formatName;
    // A missing MetaDataSource counts as WAV, so only metadata the reader labels with another
    // source skips this branch.
    if (formatName.containsIgnoreCase ("WAV") && readerMetadata.getValue ("MetaDataSource", "WAV") == "WAV")
    {
        // The raw bext and INFO keys are kept as they are, for a WAV output; the tags built below
        // serve the other formats.
        for (const auto& key : readerMetadata.getAllKeys())
            if (key.startsWith ("bwav") || isInfoKey (key))
                description.wavMetadata.set (key, readerMetadata[key]);
        for (const auto& name : infoNames)
            addTag (description.tags, name.vorbis, readerMetadata[name.info]);
        if (readerMetadata[juce::WavAudioFormat::bwavDescription].isNotEmpty())
            addTag (description.tags, "DESCRIPTION", readerMetadata[juce::WavAudioFormat::bwavDescription]);
    }
    else if (formatName.containsIgnoreCase ("FLAC"))
    {
        // FLAC and AIFF tags come from parsing the file, not from readerMetadata.
        description.tags = readFlacComments (file);
    }
    else if (formatName.containsIgnoreCase ("AIFF"))
    {
        description.tags = readAiffText (file);
    }
    else if (formatName.containsIgnoreCase ("Ogg"))
    {
        for (const auto& name : oggNames)
            addTag (description.tags, name.vorbis, readerMetadata[name.info]);
    }
    return description;
}

juce::StringPairArray wavMetadataFor (const Description& description)
{
    // A WAV input's own metadata is passed through whole, and the tags are ignored.
    if (description.wavMetadata.size() > 0)
        return description.wavMetadata;
    juce::StringPairArray metadata;
    for (const auto& [name, value] : description.tags)
        for (const auto& info : infoNames)
            if (name == info.vorbis && metadata[info.info].isEmpty() && juce::String (info.info) != "CMNT" && juce::String (info.info) != "IPRT")
                metadata.set (info.info, value);
    return metadata;
}

std::vector<std::pair<juce::String, juce::String>> vorbisCommentsFor (const Description& description)
{
    // The tags go out as stored, in order.
    return description.tags;
}

bool writeFlacComments (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& comments, const juce::String& vendor)
{
    // With no comments, the file stays as the writer made it.
    if (comments.empty())
        return true;

    juce::FileInputStream in (file);
    char magic[4] {};
    if (! in.openedOk() || in.read (magic, 4) != 4 || std::memcmp (magic, "fLaC", 4) != 0)
        return false;

    // The existing blocks, less any comment block, with their "last" flags cleared.
    juce::MemoryOutputStream blocks;
    // All metadata blocks are held in memory. After the loop, in stands at the start of the audio,
    // which rewriteWith copies from there.
    for (bool last = false; ! last;)
    {
        juce::uint8 header[4] {};
        if (in.read (header, 4) != 4)
            return false;
        last = (header[0] & 0x80) != 0;
        const auto size = bigEndian24 (header + 1);
        juce::MemoryBlock body;
        if (in.readIntoMemoryBlock (body, size) != size)
            return false;
        // Existing comment blocks are dropped; the new one is appended after the kept blocks.
        if ((header[0] & 0x7f) == 4)
            continue;
        // Clearing every kept block's last flag leaves the new block, written with the flag set,
        // as the only last block.
        header[0] &= 0x7f;
        blocks.write (header, 4);
        blocks << body;
    }

    juce::MemoryOutputStream comment;
    const auto vendorText = vendor.toUTF8();
    // writeInt writes little-endian, as Vorbis comment lengths are stored; strlen counts UTF-8
    // bytes, not characters.
    comment.writeInt (static_cast<int> (std::strlen (vendorText)));
    comment.write (vendorText, std::strlen (vendorText));
    comment.writeInt (static_cast<int> (comments.size()));
    for (const auto& [name, value] : comments)
    {
        const auto text = (name + "=" + value).toUTF8();
        comment.writeInt (static_cast<int> (std::strlen (text)));
        comment.write (text, std::strlen (text));
    }
    const auto size = comment.getDataSize();
    // The block length field has 24 bits, so a comment block of 16 MiB or more cannot be stored.
    if (size >= (1u << 24))
        return false;
    const juce::uint8 header[4] { 0x80 | 4, juce::uint8 (size >> 16), juce::uint8 (size >> 8), juce::uint8 (size) };

    juce::MemoryOutputStream head;
    head.write ("fLaC", 4);
    head << blocks.getMemoryBlock();
    head.write (header, 4);
    head << comment.getMemoryBlock();
    return rewriteWith (file, head.getMemoryBlock(), in);
}
std::vector<std::pair<juce::String, juce::String>> readAiffText (const juce::File& file)
{
    std::vector<std::pair<juce::String, juce::String>> tags;
    juce::FileInputStream in (file);
    char form[12] {};
    if (! in.openedOk() || in.read (form, 12) != 12 || std::memcmp (form, "FORM", 4) != 0)
        return tags;
    // Walks the chunks from just after the 12-byte FORM header while a full 8-byte chunk header
    // remains.
    while (in.getPosition() + 8 <= in.getTotalLength())
    {
        char id[4] {};
        in.read (id, 4);
        const auto size = static_cast<juce::uint32> (in.readIntBigEndian());
        const auto body = in.getPosition();
        for (const auto& name : aiffNames)
            if (std::memcmp (id, name.info, 4) == 0 && size < (1u << 20))
            {
                juce::MemoryBlock text;
                in.readIntoMemoryBlock (text, size);
                addTag (tags, name.vorbis, juce::String::fromUTF8 (static_cast<const char*> (text.getData()), static_cast<int> (text.getSize())).trimEnd());
            }
        // Seeks from where the body began past the body and its pad byte, whether or not it was
        // read. Odd sizes are padded to even, so a 5-byte chunk advances 6 bytes.
        if (! in.setPosition (body + size + (size & 1)))
            break;
    }
    return tags;
}

bool writeAiffText (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& comments)
{
    juce::MemoryOutputStream chunks;
    // With the AIFF names in the outer loop, chunks come out in NAME, AUTH, ANNO, "(c) " order.
    // Each takes the first matching tag, and other tags are not written.
    for (const auto& name : aiffNames)
        for (const auto& [tag, value] : comments)
            if (tag == name.vorbis)
            {
                const auto text = value.toUTF8();
                const auto size = std::strlen (text);
                chunks.write (name.info, 4);
                chunks.writeIntBigEndian (static_cast<int> (size));
                chunks.write (text, size);
                // Bodies are padded to an even length, while the size field keeps the unpadded
                // count.
                if ((size & 1) != 0)
                    chunks.writeByte (0);
                break;
            }
    // With nothing to write, the file is left untouched.
    if (chunks.getDataSize() == 0)
        return true;

    juce::FileInputStream in (file);
    char form[12] {};
    if (! in.openedOk() || in.read (form, 12) != 12 || std::memcmp (form, "FORM", 4) != 0)
        return false;

    // Every chunk before the sound data as it is, then the text, then the sound data to the end.
    juce::MemoryOutputStream before;
    for (;;)
    {
        char id[4] {};
        // A file without an SSND chunk runs off its end here, and the function gives false.
        if (in.read (id, 4) != 4)
            return false;
        const auto size = static_cast<juce::uint32> (in.readIntBigEndian());
        if (std::memcmp (id, "SSND", 4) == 0)
        {
            // Rewinds over the SSND header so rewriteWith copies it along with the sound data.
            in.setPosition (in.getPosition() - 8);
            break;
        }
        juce::MemoryBlock body;
        const auto padded = size + (size & 1);
        if (in.readIntoMemoryBlock (body, padded) != padded)
            return false;
        before.write (id, 4);
        before.writeIntBigEndian (static_cast<int> (size));
        before << body;
    }

    // The FORM size grows by exactly the bytes of the new chunks, padding included, since every
    // other byte is copied unchanged.
    const auto formSize = juce::ByteOrder::bigEndianInt (form + 4) + static_cast<juce::uint32> (chunks.getDataSize());
    juce::MemoryOutputStream head;
    head.write ("FORM", 4);
    head.writeIntBigEndian (static_cast<int> (formSize));
    // form + 8 is the form type, kept as read.
    head.write (form + 8, 4);
    head << before.getMemoryBlock();
    head << chunks.getMemoryBlock();
    return rewriteWith (file, head.getMemoryBlock(), in);
}
} // namespace kl24::render
