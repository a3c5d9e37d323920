// kl24-strip-sheet: the mixer strip's gain-reduction display at several widths and levels, as PNG
// review sheets at 1x and 2x, drawn on a mixer strip's grey as a host shows it.

#include "strip/StripRender.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using kl24::strip::StripLevels;

// One sheet row: the levels handed to render, plus the height limit passed to stripHeight.
struct Case
{
    StripLevels levels;
    int maxHeight; // at 1x; large enough for the natural height unless the case is about small heights
};

// Logical widths, one column each. At scale 1 the sheet is 10 + (40+64+90+150+300) + 5×10 = 704 px
// wide; at scale 2 it is 1408.
constexpr int widths[] = { 40, 64, 90, 150, 300 };

const Case cases[] = {
    { { 0.0f, -240.0f, -20.0f, false }, 200 },  // silence
    { { 2.5f, -22.0f, -20.0f, false }, 200 },   // light
    { { 6.0f, -12.0f, -20.0f, false }, 200 },   // medium
    { { 13.0f, -4.0f, -30.0f, false }, 200 },   // heavy
    { { 27.0f, 3.0f, -45.0f, false }, 200 },    // beyond both scales
    { { 6.0f, -12.0f, -20.0f, true }, 200 },    // bypassed
    { { 6.0f, -12.0f, -20.0f, false }, 12 },    // a short strip
    { { 6.0f, -12.0f, -20.0f, false }, 7 },     // shorter still: the reduction bar alone
};

// ARGB values: the sheet's grey, and the darker slot drawn behind each strip.
constexpr std::uint32_t background = 0xff2a2b2c;
constexpr std::uint32_t slot = 0xff1f2021;

// Source-over per channel, alpha included, treating src as premultiplied: out = s + d·(255 − src
// alpha)/255, rounded and capped at 255. A fully opaque src returns src unchanged.
std::uint32_t over (std::uint32_t src, std::uint32_t dst)
{
    const std::uint32_t inverse = 255 - (src >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const std::uint32_t s = (src >> shift) & 0xff;
        const std::uint32_t d = (dst >> shift) & 0xff;
        out |= std::min (255u, s + (d * inverse + 127) / 255) << shift;
    }
    return out;
}

// Writes 8-bit RGB and drops alpha, since every sheet pixel is already composited onto opaque
// grey. A libpng error jumps back to the setjmp branch, which frees the structs and closes the
// file.
bool writePng (const std::string& path, const std::vector<std::uint32_t>& argb, int width, int height)
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        std::fclose (file);
        return false;
    }
    png_init_io (png, file);
    png_set_IHDR (png, info, static_cast<png_uint_32> (width), static_cast<png_uint_32> (height), 8, PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    std::vector<png_byte> row (static_cast<size_t> (width) * 3);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // argb is row-major width×height. Red is taken from bits 16–23, green from 8–15 and
            // blue from 0–7.
            const std::uint32_t p = argb[static_cast<size_t> (y * width + x)];
            row[static_cast<size_t> (x) * 3] = static_cast<png_byte> (p >> 16);
            row[static_cast<size_t> (x) * 3 + 1] = static_cast<png_byte> (p >> 8);
            row[static_cast<size_t> (x) * 3 + 2] = static_cast<png_byte> (p);
        }
        png_write_row (png, row.data());
    }
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return std::fclose (file) == 0;
}

bool writeSheet (const std::string& path, int scale)
{
    const int margin = 10 * scale;
    int sheetWidth = margin;
    for (const int w : widths)
        sheetWidth += w * scale + margin;

    std::vector<int> rowHeights;
    for (const auto& c : cases)
        rowHeights.push_back (scale * kl24::strip::stripHeight (widths[std::size (widths) - 1], c.maxHeight));
    int sheetHeight = margin;
    for (const int h : rowHeights)
        sheetHeight += h + margin;

    std::vector<std::uint32_t> sheet (static_cast<size_t> (sheetWidth * sheetHeight), background);
    int top = margin;
    for (size_t r = 0; r < std::size (cases); ++r)
    {
        int left = margin;
        for (const int w : widths)
        {
            // The host's surface, its rows a little wider than the strip as a host's may be.
            const int width = w * scale;
            const int maxHeight = scale * kl24::strip::stripHeight (w, cases[r].maxHeight);
            // Each row is 3 pixels longer than the strip, and render receives that stride in bytes
            // (×4), which exercises row padding.
            const int stride = width + 3;
            std::vector<std::uint32_t> surface (static_cast<size_t> (stride * maxHeight), 0x00000000);
            // render reports how many rows it drew. Only those are composited; the rest of the
            // cell stays slot.
            const int used = kl24::strip::render (surface.data(), width, maxHeight, stride * 4, cases[r].levels);
            // The slot extends 3 logical pixels (3 × scale) around the strip, clipped to the
            // sheet's edges.
            for (int y = -scale * 3; y < maxHeight + scale * 3; ++y)
                for (int x = -scale * 3; x < width + scale * 3; ++x)
                {
                    const int sy = top + y, sx = left + x;
                    if (sy < 0 || sy >= sheetHeight || sx < 0 || sx >= sheetWidth)
                        continue;
                    auto& p = sheet[static_cast<size_t> (sy * sheetWidth + sx)];
                    p = slot;
                    if (x >= 0 && x < width && y >= 0 && y < used)
                        p = over (surface[static_cast<size_t> (y * stride + x)], slot);
                }
            left += width + margin;
        }
        top += rowHeights[r] + margin;
    }
    return writePng (path, sheet, sheetWidth, sheetHeight);
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly one argument, the folder, is required; anything else gives the usage and exit code
    // 2.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kl24-strip-sheet FOLDER\nWrites strip.png and strip@2x.png into FOLDER.\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const int scale : { 1, 2 })
    {
        const std::string path = folder + (scale == 1 ? "/strip.png" : "/strip@2x.png");
        if (! writeSheet (path, scale))
        {
            std::fprintf (stderr, "kl24-strip-sheet: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf ("%s\n", path.c_str());
    }
    return 0;
}
