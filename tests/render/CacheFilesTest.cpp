/*
 * Writes files through the body cache and gain artwork, then reads back the raw bytes or replays
 * them through the readers, so that each on-disk layout is pinned down independently of its
 * reader. Zlib helpers decompress stored files, write hand-built streams and cut files short,
 * which produces the damaged inputs that the readers must treat as absent. The fixture gives each
 * test its own temporary folder, and the caches are built over it, so stale, foreign and fresh
 * files can be staged next to one another. The last tests check how the cache root is chosen, and
 * how an override moves it.
 */
#include "TestFolders.h"

#include "render/BodyCache.h"
#include "render/BodyShader.h"
#include "render/CacheRoot.h"
#include "render/GainArtwork.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
using ferrow::knob::Sample;
using kl24::GainArtwork;
using kl24::knob::BodyCache;
using kl24::knob::Style;

juce::MemoryBlock decompressed (const juce::File& file)
{
    // The file stream must outlive the decompressor, which reads from it without taking ownership,
    // because the second argument is false.
    juce::FileInputStream in (file);
    juce::GZIPDecompressorInputStream zlib (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock block;
    zlib.readIntoMemoryBlock (block);
    return block;
}

void writeZlib (const juce::File& file, const std::function<void (juce::OutputStream&)>& content)
{
    // JUCE's FileOutputStream appends to an existing file, so the file is deleted first to make
    // the written bytes the whole file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // The compressor is declared after the file stream, so it is destroyed first and finishes its
    // zlib stream before the file is closed.
    juce::GZIPCompressorOutputStream zlib (out, 1);
    content (zlib);
}

// Keeps the first part of a file's bytes, as an interrupted copy would.
void truncate (const juce::File& file, double fraction)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // The size is truncated toward zero, so a 1000-byte file cut at 0.6 keeps 600 bytes.
    bytes.setSize (static_cast<size_t> (static_cast<double> (bytes.getSize()) * fraction));
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // An invalid image never matches anything, so a failed read shows up as a mismatch rather than
    // as an equal pair of empty images.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    // The stored native ARGB values are compared through bitmap data, which checks the
    // premultiplied bytes exactly, with no conversion through Colour.
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (pa.getPixelPointer (x, y))->getNativeARGB()
                != reinterpret_cast<const juce::PixelARGB*> (pb.getPixelPointer (x, y))->getNativeARGB())
                return false;
    return true;
}

class CacheFiles : public ::testing::Test
{
protected:
    kl24::test::TemporaryFolder root;
};

TEST_F (CacheFiles, BodyFileHoldsHeaderAndPremultipliedRowsAndReadsBack)
{
    const auto body = kl24::knob::detail::renderBody (Style::slim, 24, 0.0f);
    const auto file = root.get().getChildFile ("bodies/24-0.body");
    BodyCache::writeBody (file, body);

    const auto bytes = decompressed (file);
    // The expected size is a 12-byte header (a four-byte tag followed by the little-endian width
    // and height) plus four bytes per pixel: 12 + 24·24·4 = 2316.
    ASSERT_EQ (bytes.getSize(), 12u + 24u * 24u * 4u);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (b), 4), "KLKB");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 4), 24u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 8), 24u);

    for (const auto& [x, y] : { std::pair { 12, 12 }, std::pair { 3, 12 }, std::pair { 0, 0 } })
    {
        const auto c = body.getPixelAt (x, y);
        // Rows follow the header in order. Pixel (3, 12) starts at 12 + (12·24 + 3)·4 = 1176.
        const auto* p = b + 12 + (y * 24 + x) * 4;
        // Each colour channel is scaled by alpha and rounded. A channel of 200 at alpha 128 gives
        // (25600 + 127) / 255 = 100. A tolerance of one allows for the rounding that the writer
        // uses.
        const auto premultiplied = [&] (juce::uint8 channel) { return (channel * c.getAlpha() + 127) / 255; };
        EXPECT_NEAR (p[0], premultiplied (c.getBlue()), 1) << x << ", " << y;
        EXPECT_NEAR (p[1], premultiplied (c.getGreen()), 1);
        EXPECT_NEAR (p[2], premultiplied (c.getRed()), 1);
        EXPECT_EQ (p[3], c.getAlpha());
    }

    EXPECT_TRUE (samePixels (BodyCache::readBody (file, 24), body));
    // After the write, no temporary files may be left behind in the bodies folder.
    EXPECT_TRUE (root.get().getChildFile ("bodies").findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}

TEST_F (CacheFiles, UnfitBodyFilesCountAsAbsent)
{
    const auto body = kl24::knob::detail::renderBody (Style::fluted, 24, 0.0f);
    const auto file = root.get().getChildFile ("24-0.body");

    // Each case overwrites the same file in turn, so each one must fully replace the bytes the
    // case before it left.
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        { "missing", [&] { file.deleteFile(); } },
        { "wrong magic", [&] { writeZlib (file, [] (auto& out) { out.writeInt (0x424B4C4C); out.writeInt (24); out.writeInt (24); out.writeRepeatedByte (0, 24 * 24 * 4); }); } },
        { "wrong size", [&] { BodyCache::writeBody (file, kl24::knob::detail::renderBody (Style::fluted, 20, 0.0f)); } },
        { "short rows", [&] { writeZlib (file, [] (auto& out) { out.writeInt (0x424B4C4B); out.writeInt (24); out.writeInt (24); out.writeRepeatedByte (0, 24 * 24 * 4 - 1); }); } },
        { "truncated stream", [&] { BodyCache::writeBody (file, body); truncate (file, 0.6); } },
        { "not compressed", [&] { file.replaceWithText ("KLKB"); } },
    };

    for (const auto& [name, make] : cases)
    {
        make();
        // Every flaw must give an invalid image, not an exception or a partly filled body.
        EXPECT_FALSE (BodyCache::readBody (file, 24).isValid()) << name;
    }
}

TEST_F (CacheFiles, UnfitBodyFileIsRenderedAgainAndRewritten)
{
    BodyCache cache (root.get(), kl24::knob::detail::renderBody);
    const auto file = cache.diskFile (24, 7);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The stored body is a valid file at the wrong size, so only the size check can reject it, and
    // loadOrRender must then render again and overwrite it.
    BodyCache::writeBody (file, kl24::knob::detail::renderBody (Style::fluted, 32, 0.0f)); // stored at another size

    const auto image = cache.loadOrRender (Style::fluted, 24, 7, false);
    ASSERT_EQ (image.getWidth(), 24);
    // The rewritten file must now read back at 24 pixels and match the image that was returned.
    EXPECT_TRUE (samePixels (BodyCache::readBody (file, 24), image));
}

TEST_F (CacheFiles, FirstFlutedRequestStoresItsBodyInTheBackground)
{
    BodyCache cache (root.get(), kl24::knob::detail::renderBody);
    const auto image = cache.get (Style::fluted, 24, 3);
    const auto file = cache.diskFile (24, 3);

    bool stored = false;
    // Polls for up to 3000 rounds of 10 ms, about 30 seconds. The file is absent or incomplete
    // until the background store finishes.
    for (int i = 0; i < 3000 && ! stored; ++i, juce::Thread::sleep (10))
        stored = samePixels (BodyCache::readBody (file, 24), image);
    EXPECT_TRUE (stored);
}

TEST_F (CacheFiles, FlutedFolderIsNamedAfterTheRendererAndOlderFoldersGo)
{
    const auto stale = root.get().getChildFile ("fluted-90-0123456789abcdef");
    ASSERT_TRUE (stale.getChildFile ("24-0.body").create());
    const auto unrelated = root.get().getChildFile ("notes");
    ASSERT_TRUE (unrelated.createDirectory());

    // Each renderer fills every body with one colour, so two caches differ only in what their
    // renderers produce.
    const auto solid = [] (juce::Colour colour) {
        return [colour] (Style, int size, float) {
            juce::Image image (juce::Image::ARGB, size, size, true);
            image.clear (image.getBounds(), colour);
            return image;
        };
    };

    BodyCache red (root.get(), solid (juce::Colours::red));
    const auto file = red.diskFile (24, 5);
    EXPECT_EQ (file.getFileName(), "24-5.body");
    EXPECT_TRUE (file.getParentDirectory().getFileName().startsWith ("fluted-90-"));
    // A folder with the fluted prefix but a different suffix is removed when a cache is built,
    // while a folder that does not fit the pattern is left alone.
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (unrelated.isDirectory());

    BodyCache blue (root.get(), solid (juce::Colours::blue));
    // The folder suffix follows the renderer's output, so red and blue get separate folders, while
    // sizes and phases share one folder.
    EXPECT_NE (blue.diskFile (24, 5).getParentDirectory(), file.getParentDirectory());
    EXPECT_EQ (blue.diskFile (24, 5).getParentDirectory(), blue.diskFile (30, 1).getParentDirectory());
}

// A raster stream laid out field by field, independently of the reader.
struct RasterStream
{
    // The defaults give a stream that the reader accepts, as the round-trip test shows. Each field
    // can be changed alone to build one particular flaw.
    int magic = 0x52474C4B;
    int version = 1;
    // The declared count and the number of records actually written are separate fields, so a
    // header can claim more samples than the stream holds.
    int declaredCount = GainArtwork::sampleCount;
    int records = GainArtwork::sampleCount;
    int end = 0x21444E45;
};

void writeRaster (const juce::File& file, const RasterStream& layout, const std::function<Sample (int)>& sampleAt)
{
    juce::MemoryOutputStream plain;
    plain.writeInt (layout.magic);
    plain.writeInt (layout.version);
    plain.writeInt (layout.declaredCount);
    // Each record is 13 doubles followed by one cap byte, so 13·8 + 1 = 105 bytes.
    for (int i = 0; i < layout.records; ++i)
    {
        const auto s = sampleAt (i);
        for (const double v : { s.hit.t, s.hit.point.x, s.hit.point.y, s.hit.point.z, s.hit.normal.x, s.hit.normal.y,
                                s.hit.normal.z, s.r, s.g, s.b, s.a, s.contact, s.visibility })
            plain.writeDouble (v);
        plain.writeByte (s.hit.cap ? 1 : 0);
    }
    plain.writeInt (layout.end);
    writeZlib (file, [&] (juce::OutputStream& out) { out.write (plain.getData(), plain.getDataSize()); });
}

Sample numbered (int i)
{
    Sample s;
    // Only every 97th sample carries distinct values, and the rest stay default-constructed. The
    // checks compare the same stride, so every distinct record is checked.
    if (i % 97 == 0)
    {
        // The cap flag alternates across the marked samples: 0 and 194 are caps, 97 is not.
        s.hit = { 1.0 + i, { 0.001 * i, -0.5, 0.9 }, { 0.0, 0.6, 0.8 }, i % 2 == 0 };
        s.r = 0.25;
        s.g = i * 1e-6;
        s.b = 0.75;
        s.a = 1.0;
        s.contact = 0.125;
        s.visibility = 0.48;
    }
    return s;
}

void expectSame (const Sample& a, const Sample& b, int i)
{
    // The field order matches the record order in writeRaster, so the field index in a failure
    // message points to the same place in the stream.
    const double fa[] = { a.hit.t, a.hit.point.x, a.hit.point.y, a.hit.point.z, a.hit.normal.x, a.hit.normal.y, a.hit.normal.z, a.r, a.g, a.b, a.a, a.contact, a.visibility };
    const double fb[] = { b.hit.t, b.hit.point.x, b.hit.point.y, b.hit.point.z, b.hit.normal.x, b.hit.normal.y, b.hit.normal.z, b.r, b.g, b.b, b.a, b.contact, b.visibility };
    for (std::size_t k = 0; k < std::size (fa); ++k)
        ASSERT_EQ (fa[k], fb[k]) << "sample " << i << " field " << k;
    ASSERT_EQ (a.hit.cap, b.hit.cap) << "sample " << i;
}

TEST_F (CacheFiles, RasterFileRoundTripsAndMatchesItsLayout)
{
    std::vector<Sample> samples;
    for (int i = 0; i < GainArtwork::sampleCount; ++i)
        samples.push_back (numbered (i));

    const auto written = root.get().getChildFile ("written.raster");
    GainArtwork::write (written, samples);
    const auto back = GainArtwork::read (written);
    ASSERT_EQ (back.size(), samples.size());
    for (int i = 0; i < GainArtwork::sampleCount; i += 97)
        expectSame (back[static_cast<std::size_t> (i)], samples[static_cast<std::size_t> (i)], i);

    const auto bytes = decompressed (written);
    // Three header ints plus the end marker make 16 bytes, then 105 bytes per sample.
    ASSERT_EQ (bytes.getSize(), 16u + static_cast<size_t> (GainArtwork::sampleCount) * 105u);
    const auto* b = static_cast<const char*> (bytes.getData());
    EXPECT_EQ (juce::String::fromUTF8 (b, 4), "KLGR");
    EXPECT_EQ (juce::String::fromUTF8 (b + bytes.getSize() - 4, 4), "END!");

    const auto laidOut = root.get().getChildFile ("laid-out.raster");
    // The same samples written field by field must read back equal, which ties the reader to the
    // layout and not only to GainArtwork::write.
    writeRaster (laidOut, {}, numbered);
    const auto read = GainArtwork::read (laidOut);
    ASSERT_EQ (read.size(), samples.size());
    for (int i = 0; i < GainArtwork::sampleCount; i += 97)
        expectSame (read[static_cast<std::size_t> (i)], samples[static_cast<std::size_t> (i)], i);
}

TEST_F (CacheFiles, UnfitRasterFilesCountAsAbsent)
{
    const auto file = root.get().getChildFile ("unfit.raster");
    // Default samples are enough here, because each case fails in the header, the count or the end
    // marker.
    const auto fresh = [] (int) { return Sample {}; };
    const int n = GainArtwork::sampleCount;

    const std::vector<std::pair<const char*, RasterStream>> layouts {
        { "wrong magic", { 0x52474C4C, 1, n, n, 0x21444E45 } },
        { "version 2", { 0x52474C4B, 2, n, n, 0x21444E45 } },
        { "one sample too few", { 0x52474C4B, 1, n - 1, n - 1, 0x21444E45 } },
        { "count beyond the records", { 0x52474C4B, 1, n, n - 1, 0x21444E45 } },
        { "wrong end marker", { 0x52474C4B, 1, n, n, 0x21444E44 } },
    };
    for (const auto& [name, layout] : layouts)
    {
        writeRaster (file, layout, fresh);
        EXPECT_TRUE (GainArtwork::read (file).empty()) << name;
    }

    // An unflawed stream is read first, so the truncation below is the only cause of the failure
    // that follows.
    writeRaster (file, {}, fresh);
    ASSERT_EQ (GainArtwork::read (file).size(), static_cast<size_t> (n));
    truncate (file, 0.5);
    EXPECT_TRUE (GainArtwork::read (file).empty()) << "truncated";

    // Sample 485 (5·97) gets a NaN red channel. A record that is otherwise well formed still makes
    // the whole read empty.
    writeRaster (file, {}, [] (int i) { auto s = numbered (i); s.r = i == 5 * 97 ? std::nan ("") : s.r; return s; });
    EXPECT_TRUE (GainArtwork::read (file).empty()) << "not a number";
}

TEST_F (CacheFiles, GainRasterIsTracedStoredReadBackAndRebuilt)
{
    const auto stale = root.get().getChildFile ("gain-192-0123456789abcdef.raster");
    ASSERT_TRUE (stale.replaceWithText ("old"));
    const auto notes = root.get().getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("keep"));

    // The first call finds no fitting raster, so it traces one, stores it, and removes the stale
    // raster with the old name while leaving unrelated files alone.
    const auto traced = GainArtwork::loadOrBuildRaster (root.get());
    EXPECT_EQ (traced.size(), GainArtwork::rasterSize);
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (notes.exists());

    const auto files = root.get().findChildFiles (juce::File::findFiles, false, "gain-*.raster");
    ASSERT_EQ (files.size(), 1);
    const auto file = files.getFirst();
    EXPECT_TRUE (root.get().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());

    const auto readBack = [&] (const ferrow::knob::Raster& raster) {
        const auto& a = raster.samples();
        const auto& b = traced.samples();
        ASSERT_EQ (a.size(), b.size());
        // Every 41st sample is compared, so the check stays fast on a full raster.
        for (std::size_t i = 0; i < a.size(); i += 41)
            expectSame (a[i], b[i], static_cast<int> (i));
    };

    const auto modified = file.getLastModificationTime();
    readBack (GainArtwork::loadOrBuildRaster (root.get()));
    // An equal modification time shows that the second call loaded the stored file instead of
    // tracing and writing it again.
    EXPECT_EQ (file.getLastModificationTime(), modified); // read, not rewritten

    // After the file is cut in half, loadOrBuildRaster must trace again and rewrite a complete
    // file, which then reads back as sampleCount samples.
    truncate (file, 0.5);
    readBack (GainArtwork::loadOrBuildRaster (root.get()));
    EXPECT_EQ (GainArtwork::read (file).size(), static_cast<size_t> (GainArtwork::sampleCount));
}

#if JUCE_LINUX
TEST (CacheRoot, FollowsTheBaseDirectoryConventionOnLinux)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto* previous = std::getenv ("XDG_CACHE_HOME");
    // The value is copied, because setenv may invalidate the pointer that getenv returned.
    const juce::String saved = previous != nullptr ? juce::String (previous) : juce::String();

    setenv ("XDG_CACHE_HOME", "/srv/caches", 1);
    EXPECT_EQ (kl24::knob::platformCacheRoot(), juce::File ("/srv/caches/Tolvane Audio/Knob Cache"));
    // A relative path is ignored and the cache falls back to .cache under the home folder, the
    // same as when the variable is unset.
    setenv ("XDG_CACHE_HOME", "relative/caches", 1);
    EXPECT_EQ (kl24::knob::platformCacheRoot(), home.getChildFile (".cache/Tolvane Audio/Knob Cache"));
    unsetenv ("XDG_CACHE_HOME");
    EXPECT_EQ (kl24::knob::platformCacheRoot(), home.getChildFile (".cache/Tolvane Audio/Knob Cache"));

    if (previous != nullptr)
        setenv ("XDG_CACHE_HOME", saved.toRawUTF8(), 1);
}
#endif

TEST (CacheRoot, OverrideRedirectsTheCache)
{
    const auto before = BodyCache::cacheRoot();
    // The root differs because CacheRootGuard sets an override to a temporary folder for the whole
    // test program.
    EXPECT_NE (before, kl24::knob::platformCacheRoot()); // this program never uses the user's cache

    const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kl24-elsewhere");
    kl24::knob::setCacheRootOverride (elsewhere);
    EXPECT_EQ (BodyCache::cacheRoot(), elsewhere);
    // The earlier override is restored, so later tests keep working in the temporary folder.
    kl24::knob::setCacheRootOverride (before);
}
} // namespace
