// The 4bpp planar decoder: chunk contents against pixels, and pictures cut
// short by the end of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/stdio_file.h"
#include "fuzz/reference_decoders.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/tool_run.h"
#include "tools/pixdump4/decode4.h"

using pixfmt::Bytes;
using pixfmt::chunk_4bpp;
using testing_support::TempDir;

namespace {

constexpr unsigned char T = 0xEE;  // the caller's fill, kept under transparent pixels

struct Decoded {
    Bytes pixels;
    int32_t count;
    long position;
};

Decoded decode(const Bytes& file, int32_t off, int32_t width, int32_t height, size_t guard = 0)
{
    TempDir dir;
    dir.write("d.dat", file);
    StdioFile fp = open_stdio_file(dir.file("d.dat").c_str(), "rb");
    Bytes buffer(size_t(width) * size_t(height) + guard, T);
    Decoded d;
    d.count = read_dat_image_4bpp_chunk5(buffer.data(), fp.get(), off, width, height);
    d.position = ftell(fp.get());
    d.pixels = buffer;
    return d;
}

}  // namespace

TEST(Decode4, Chunks)
{
    struct Case {
        const char* what;
        Bytes chunk;
        Bytes pixels;
    };
    const Case cases[] = {
        {"mask 0xFF keeps the fill whatever the planes", chunk_4bpp(0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
         Bytes(8, T)},
        {"all planes set", chunk_4bpp(0x00, 0xFF, 0xFF, 0xFF, 0xFF), Bytes(8, 15)},
        {"five zero bytes", chunk_4bpp(0, 0, 0, 0, 0), Bytes(8, 0)},
        {"bit order: most significant bit leftmost", chunk_4bpp(0x81, 0x55, 0x33, 0x0F, 0x01),
         Bytes{T, 1, 2, 3, 4, 5, 6, T}},
        {"one plane at a time", chunk_4bpp(0x0F, 0x80, 0x40, 0x20, 0x10), Bytes{1, 2, 4, 8, T, T, T, T}},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(pixfmt::concat({Bytes{0, 0}, c.chunk}), 2, 8, 1);
        EXPECT_EQ(d.pixels, c.pixels) << c.what;
        EXPECT_EQ(d.count, 5) << c.what;
    }
}

TEST(Decode4, ChunksInRowOrder)
{
    // 16 x 2: top-left, top-right, bottom-left, bottom-right chunks, each a different colour.
    const Bytes file = pixfmt::concat({chunk_4bpp(0, 0xFF, 0, 0, 0), chunk_4bpp(0, 0, 0xFF, 0, 0),
                                       chunk_4bpp(0, 0, 0, 0xFF, 0), chunk_4bpp(0, 0, 0, 0, 0xFF)});
    const Decoded d = decode(file, 0, 16, 2);
    EXPECT_EQ(d.count, 20);
    EXPECT_EQ(d.pixels, pixfmt::concat({Bytes(8, 1), Bytes(8, 2), Bytes(8, 4), Bytes(8, 8)}));
}

TEST(Decode4, EncodedSpritesDecodeToThemselves)
{
    const uint32_t sizes[][2] = {{8, 1}, {16, 16}, {24, 7}, {256, 255}, {64, 3}};
    uint32_t seed = 40;
    for (const auto& size : sizes) {
        const pixfmt::Picture picture = pixfmt::make_sprite(size[0], size[1], seed++, 16);
        const Decoded d = decode(pixfmt::concat({Bytes{0, 0}, pixfmt::encode_4bpp(picture, true)}), 2,
                                 int32_t(size[0]), int32_t(size[1]));
        Bytes expected(picture.index.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = picture.opaque[i] ? picture.index[i] : T;
        EXPECT_EQ(d.pixels, expected) << size[0] << "x" << size[1];
        EXPECT_EQ(d.count, int32_t(size[0] / 8 * 5 * size[1]));
    }
}

TEST(Decode4, PicturesCutShortByTheEndOfTheFile)
{
    // 16 x 1 starting 7 bytes before the end: the second chunk has its mask and plane 0 only.
    const Bytes file = pixfmt::concat({Bytes(3, 0), chunk_4bpp(0x00, 0xFF, 0xFF, 0, 0), Bytes{0x0F, 0xAA}});
    const Decoded a = decode(file, 3, 16, 1);
    EXPECT_EQ(a.count, 7);
    EXPECT_EQ(a.pixels, (Bytes{3, 3, 3, 3, 3, 3, 3, 3, 1, 0, 1, 0, T, T, T, T}));

    // 8 x 2 starting 3 bytes before the end: the second row reads nothing and is opaque 0.
    const Decoded b = decode(Bytes{9, 9, 0x0F, 0xFF, 0x01}, 2, 8, 2);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.pixels, (Bytes{1, 1, 1, 1, T, T, T, T, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Decode4, EmptySizesReadNothingAndStayAtTheOffset)
{
    for (const auto& size : {std::pair<int32_t, int32_t>{0, 5}, {8, 0}, {0, 0}}) {
        const Decoded d = decode(Bytes(30, 0x11), 7, size.first, size.second, 8);
        EXPECT_EQ(d.count, 0);
        EXPECT_EQ(d.position, 7);
        EXPECT_EQ(d.pixels, Bytes(8, T));
    }
}

// A width that is no multiple of 8 never writes past the buffer.
TEST(Decode4, WidthNotAMultipleOfEightStaysInside)
{
    const Bytes file = pixfmt::concat({chunk_4bpp(0, 0xFF, 0, 0, 0), chunk_4bpp(0, 0xFF, 0, 0, 0),
                                       chunk_4bpp(0, 0, 0xFF, 0, 0), chunk_4bpp(0, 0, 0xFF, 0, 0)});
    const Decoded d = decode(file, 0, 12, 2, 4);
    EXPECT_EQ(d.count, 20);
    EXPECT_EQ(d.pixels, pixfmt::concat({Bytes(12, 1), Bytes(12, 2), Bytes(4, T)}));
}

// Both ways of treating transparent pixels (kept, or written as a value into
// bottom-up rows, from the stream or from the file in memory) give what the
// plain one-chunk-at-a-time decoder gives over a buffer filled with that value: for pictures read in one go, in several
// reads of whole rows, and rows longer than one read; whole files and files
// that end inside the picture.
TEST(Decode4, RowsWithAFillAreTheKeptPixelsOverThatFill)
{
    struct Case {
        int32_t width, height;
    };
    const Case cases[] = {{12, 3}, {256, 255}, {8 * 3300, 2}, {8 * 3300 + 5, 3}};
    uint32_t seed = 7;
    for (const Case& c : cases) {
        const int32_t chunks = (c.width + 7) / 8;
        Bytes file(size_t(5) * size_t(chunks) * size_t(c.height) + 2);
        for (unsigned char& b : file) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<unsigned char>(seed >> 24);
        }
        for (const size_t length : {file.size(), file.size() / 2 + 3}) {
            const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
            for (const int fill : {255, 0, 7}) {
                TempDir dir;
                dir.write("d.dat", cut);
                StdioFile ref_fp = open_stdio_file(dir.file("d.dat").c_str(), "rb");
                StdioFile kept_fp = open_stdio_file(dir.file("d.dat").c_str(), "rb");
                StdioFile rows_fp = open_stdio_file(dir.file("d.dat").c_str(), "rb");
                const size_t area = size_t(c.width) * size_t(c.height);
                Bytes expected(area, static_cast<unsigned char>(fill));
                const int32_t ref_count =
                    fuzzsup::reference_decode4(expected.data(), ref_fp.get(), 2, c.width, c.height);
                Bytes kept(area, static_cast<unsigned char>(fill));
                const int32_t kept_count = read_dat_image_4bpp_chunk5(kept.data(), kept_fp.get(), 2, c.width, c.height);
                Bytes rows(area, 0xCD);
                unsigned char* top = rows.data() + size_t(c.width) * size_t(c.height - 1);
                const int32_t rows_count =
                    read_dat_image_4bpp_rows(top, -ptrdiff_t(c.width), rows_fp.get(), 2, c.width, c.height, fill);
                Bytes flipped(area);
                for (int32_t r = 0; r < c.height; ++r)
                    memcpy(&flipped[size_t(r) * size_t(c.width)], top - ptrdiff_t(r) * c.width, size_t(c.width));
                const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " of " +
                                         std::to_string(length) + " bytes, fill " + std::to_string(fill);
                EXPECT_EQ(ref_count, int32_t(length - 2)) << what;
                EXPECT_EQ(kept_count, ref_count) << what;
                EXPECT_EQ(rows_count, ref_count) << what;
                EXPECT_EQ(kept, expected) << what;
                EXPECT_EQ(flipped, expected) << what;
                EXPECT_EQ(ftell(kept_fp.get()), ftell(ref_fp.get())) << what;
                EXPECT_EQ(ftell(rows_fp.get()), ftell(ref_fp.get())) << what;
                // The same file held in memory.
                Bytes held(area, 0xCD);
                unsigned char* held_top = held.data() + size_t(c.width) * size_t(c.height - 1);
                EXPECT_EQ(decode4_rows_in_memory(held_top, -ptrdiff_t(c.width), cut.data(), cut.size(), 2, c.width,
                                                 c.height, fill),
                          ref_count)
                    << what;
                EXPECT_EQ(held, rows) << what;
            }
        }
    }
}
