// The PNG writers and readers: what we write reads back whole, the chunks
// are the ones meant, files of every other kind a reader may meet give
// their pictures or their result codes, and damaged or oversized files are
// refused before anything out of proportion is allocated.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/png_read.h"
#include "testdata/png_variants.h"
#include "formats/png_write.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/room_sink.h"

using pixfmt::Bytes;
using pixfmt::IndexedImage;
using pixfmt::MaskImage;
using pixfmt::PngVariant;
using pixfmt::ReadLimits;

namespace {

// The largest picture these tests read through the default limits is 255 x 255, so it sits exactly
// on both bounds.
const ReadLimits kLimits{255, 255};

// The 6-bit sample palette scaled to 8 bits: red and blue differ everywhere.
pixfmt::Rgb256 test_palette()
{
    // Multiplying by 4 takes the largest 6-bit value, 63, to 252, so the product still fits in a
    // byte.
    const Bytes pal = pixfmt::sample_palette();
    pixfmt::Rgb256 rgb{};
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(pal[i] * 4);
    return rgb;
}

// One chunk as found in a file. The other fields of the chunk are reached from data_at: the length
// lies 8 bytes before it, the type 4 bytes before it, and the CRC starts at data_at + length.
struct Chunk {
    std::string type;
    uint32_t length;
    size_t data_at;  // offset of the chunk's data in the file
};

// Reads a big-endian number, the byte order of PNG. There is no bounds check, so at + 4 must not
// pass the end of b.
uint32_t be32(const Bytes& b, size_t at)
{
    // The casts come before the shifts because a byte would otherwise be promoted to int, and a
    // value of 128 or more shifted by 24 does not fit a signed 32-bit int.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void put_be32(Bytes& b, size_t at, uint32_t v)
{
    // The shifts run 24, 16, 8, 0, so the highest byte lands first and be32 reads the same value
    // back.
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// The chunks of a well-formed file, after its 8-byte signature.
std::vector<Chunk> chunks_of(const Bytes& png)
{
    std::vector<Chunk> chunks;
    // A chunk costs 12 bytes besides its data: 4 of length, 4 of type, 4 of CRC. IHDR begins at 8,
    // has its data at 16 and 13 bytes of it, so the next chunk begins at 8 + 12 + 13 = 33. Lengths
    // are taken on trust: one that runs past the end is still listed and then ends the loop.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(png, at);
        chunks.push_back({std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8), length, at + 8});
        at += 12 + size_t(length);
    }
    return chunks;
}

// Gives the chunk list as one line, such as "IHDR(13) PLTE(768) IDAT(90) IEND(0)", so a test can
// compare the order and the sizes of chunks with plain string operations.
std::string chunk_types(const Bytes& png)
{
    std::string types;
    for (const Chunk& c : chunks_of(png))
        types += (types.empty() ? "" : " ") + c.type + "(" + std::to_string(c.length) + ")";
    return types;
}

// Sets the CRC of the chunk whose data start at `data_at` after an edit.
void fix_crc(Bytes& png, const Chunk& c)
{
    // A PNG chunk's CRC covers the type and the data but not the length field, hence the start 4
    // bytes before the data and the 4 extra bytes. The length comes from the Chunk taken before
    // the edit, so the edit must not change the size of the data.
    const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + c.data_at - 4, c.length + 4);
    put_be32(png, c.data_at + c.length, uint32_t(crc));
}

// An asymmetric picture of indices below `colours`: no row or column repeats.
pixfmt::Picture pattern(uint32_t width, uint32_t height, unsigned colours)
{
    // With 4 colours, for example, the pixel at x 2, y 1 gets (6 + 5 + 2) % 4 = 1. The modulo
    // keeps each index below the palette size the caller names, which must not be zero.
    pixfmt::Picture p(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.set(x, y, static_cast<unsigned char>((x * 3 + y * 5 + x * y) % colours));
    return p;
}

// Writes with the test palette. A failed write is recorded with EXPECT, since gtest's ASSERT
// macros need a function returning void, so the caller goes on with whatever the buffer holds.
Bytes written_png(const pixfmt::Picture& p, int transparent, int compression = pixfmt::PNG_STORED)
{
    std::vector<unsigned char> png;
    EXPECT_EQ(pixfmt::write_indexed_png(png, p.width, p.height, p.index.data(), test_palette(), transparent,
                                        compression),
              pixfmt::PngWriteResult::Ok);
    return png;
}

pixfmt::PngReadResult read_png(const Bytes& png, IndexedImage& image, const ReadLimits& limits = kLimits)
{
    return pixfmt::read_indexed_png(image, png.data(), png.size(), limits);
}

pixfmt::PngReadResult read_mask(const Bytes& png, MaskImage& mask, const ReadLimits& limits = kLimits)
{
    return pixfmt::read_mask_png(mask, png.data(), png.size(), limits);
}

// The state a refused read must leave behind. The palette and alpha arrays have a fixed size and
// are not looked at here.
bool empty_image(const IndexedImage& image)
{
    return image.width == 0 && image.height == 0 && image.index.empty() && image.colours == 0;
}

}  // namespace

TEST(PngWrite, IndexedReadsBackWithPaletteAndOneTransparentEntry)
{
    // The cases take in the smallest and the largest picture, the first and last palette index as
    // the transparent one, an index in between, and none at all.
    struct Case {
        uint32_t width, height;
        int transparent;
        int compression;
    };
    const pixfmt::Rgb256 palette = test_palette();
    for (const Case& c : {Case{1, 1, 0, pixfmt::PNG_STORED}, Case{5, 3, 0, pixfmt::PNG_STORED},
                          Case{7, 2, pixfmt::kNoTransparentIndex, pixfmt::PNG_STORED},
                          Case{8, 1, 200, pixfmt::PNG_RUNS}, Case{33, 17, 255, pixfmt::PNG_RUNS},
                          Case{255, 255, 0, pixfmt::PNG_STORED}, Case{255, 255, 0, pixfmt::PNG_RUNS}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " transparent " +
                     std::to_string(c.transparent) + " compression " + std::to_string(c.compression));
        pixfmt::Picture picture = pixfmt::make_sprite(c.width, c.height, c.width + c.height);
        // Pixels the sprite does not draw get the transparent index, as a caller would store them.
        // Without a transparent index they keep the value make_sprite gave them, and must come
        // back unchanged too.
        for (size_t i = 0; i < picture.index.size(); ++i)
            if (!picture.opaque[i] && c.transparent >= 0)
                picture.index[i] = static_cast<unsigned char>(c.transparent);
        const Bytes png = written_png(picture, c.transparent, c.compression);

        // tRNS holds one alpha byte per entry from 0 up to the transparent one, and entries past
        // its end count as opaque. Index 200 therefore needs 201 bytes, and index 0 just one.
        const std::string trns = c.transparent < 0 ? "" : " tRNS(" + std::to_string(c.transparent + 1) + ")";
        const std::string types = chunk_types(png);
        // The comparison stops before the first IDAT because the number and size of the data
        // chunks depend on the picture and the compression.
        EXPECT_EQ(types.substr(0, types.find(" IDAT")), "IHDR(13) PLTE(768)" + trns);
        EXPECT_EQ(types.substr(types.size() - 8), " IEND(0)");
        const Chunk ihdr = chunks_of(png)[0];
        EXPECT_EQ(png[ihdr.data_at + 8], 8);   // bit depth
        EXPECT_EQ(png[ihdr.data_at + 9], 3);   // indexed
        EXPECT_EQ(png[ihdr.data_at + 12], 0);  // not interlaced

        IndexedImage image;
        ASSERT_EQ(read_png(png, image), pixfmt::PngReadResult::Ok);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.index, picture.index);
        EXPECT_EQ(image.colours, 256u);
        EXPECT_EQ(image.palette, palette);
        // The expected alpha starts as opaque throughout and has at most one entry cleared, so a
        // reader that filled too much or too little of the array would show up here.
        std::array<unsigned char, 256> alpha = pixfmt::opaque_alpha();
        if (c.transparent >= 0)
            alpha[size_t(c.transparent)] = 0;
        EXPECT_EQ(image.alpha, alpha);
    }
}

TEST(PngWrite, StoredSpritesAreSmallerThanTheirBmpFilesAndRunsSmallerStill)
{
    // The three totals are summed over the same 200 sprites and compared at the end, so a single
    // sprite may go against the trend without failing the test.
    size_t stored = 0, runs = 0, bmp = 0;
    const std::vector<pixfmt::SpriteSize> sizes = pixfmt::bench_sprite_sizes(200, false);
    for (uint32_t i = 0; i < sizes.size(); ++i) {
        const pixfmt::Picture p = pixfmt::make_sprite(sizes[i].width, sizes[i].height, i);
        stored += written_png(p, 0, pixfmt::PNG_STORED).size();
        runs += written_png(p, 0, pixfmt::PNG_RUNS).size();
        // BMP rows are padded to a multiple of four bytes: a width of 5 takes (5 + 3) / 4 * 4 = 8
        // bytes a row.
        bmp += 1078 + size_t(p.height) * ((p.width + 3) / 4 * 4);
    }
    EXPECT_LT(stored, bmp);
    EXPECT_LT(runs, stored / 2);
}

// The window and memory level sized to each picture leave zlib's stream
// what its defaults (window 15, level 8) make of the same rows, but for the
// header's window field: sprites of the benchmark's sizes, the largest
// picture, and pictures on both sides of where a smaller level would end a
// block early.
TEST(PngWrite, CompressedStreamIsWhatZlibsDefaultsMake)
{
    // Each row carries one filter byte, so the small pictures give zlib (63 + 1) * 2 = 128, (64 +
    // 1) * 2 = 130, 126 + 1 = 127 and 127 + 1 = 128 bytes of input. The sprite sizes are added
    // after them.
    std::vector<std::pair<uint32_t, uint32_t>> sizes{{255, 255}, {1, 1}, {63, 2}, {64, 2}, {126, 1}, {127, 1}};
    for (const pixfmt::SpriteSize& size : pixfmt::bench_sprite_sizes(60, false))
        sizes.emplace_back(size.width, size.height);
    uint32_t seed = 3;
    for (const auto& [width, height] : sizes) {
        const pixfmt::Picture p = pixfmt::make_sprite(width, height, seed++);
        // Rebuilds the bytes the writer is expected to hand to zlib: for each row a filter byte of
        // 0, then the indices as they are. Any other filter in the writer would make the streams
        // differ.
        Bytes rows;
        for (uint32_t y = 0; y < height; ++y) {
            rows.push_back(0);  // no filter
            rows.insert(rows.end(), p.index.begin() + long(y) * width, p.index.begin() + long(y + 1) * width);
        }
        for (const auto& [compression, strategy] : {std::pair{int(pixfmt::PNG_RUNS), int(Z_RLE)},
                                                    std::pair{int(pixfmt::PNG_MATCHES), int(Z_DEFAULT_STRATEGY)}}) {
            const std::string what = std::to_string(width) + "x" + std::to_string(height) + ", compression " +
                                     std::to_string(compression);
            const Bytes png = written_png(p, 0, compression);
            // A PNG's zlib stream may be split over several IDAT chunks at arbitrary places, so
            // their data are joined before the comparison.
            Bytes stream;
            for (const Chunk& c : chunks_of(png))
                if (c.type == "IDAT")
                    stream.insert(stream.end(), png.begin() + long(c.data_at), png.begin() + long(c.data_at + c.length));
            z_stream z{};
            // The reference stream uses level 1 with the default window and memory level, and the
            // strategy paired with the writer's compression mode. A change of level or strategy in
            // the writer has to be matched here.
            ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 15, 8, strategy), Z_OK);
            // An output buffer of deflateBound bytes lets one deflate call with Z_FINISH complete
            // the stream, which is why Z_STREAM_END is demanded below. The buffer is then cut down
            // to the bytes really produced.
            Bytes expected(deflateBound(&z, uLong(rows.size())));
            z.next_in = rows.data();
            z.avail_in = uInt(rows.size());
            z.next_out = expected.data();
            z.avail_out = uInt(expected.size());
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            expected.resize(z.total_out);
            deflateEnd(&z);
            // This has to stop the test on a mismatch, because std::equal below walks expected for
            // as many bytes as stream has.
            ASSERT_EQ(stream.size(), expected.size()) << what;
            // The first two bytes are the zlib header. The first names the window size and the
            // second holds check bits computed over both, so both may differ; everything after
            // them, the Adler-32 checksum included, must agree.
            EXPECT_TRUE(std::equal(stream.begin() + 2, stream.end(), expected.begin() + 2)) << what;
        }
    }
}

TEST(PngWrite, MaskIsOneBitGreyWhiteWhereTransparent)
{
    // The widths fall on both sides of a whole byte of 1-bit pixels: 7 leaves one spare bit, 8
    // leaves none, and 9 and 17 put a single pixel into a further byte.
    for (const auto& size : {std::pair<uint32_t, uint32_t>{1, 1}, {5, 3}, {7, 2}, {8, 4}, {9, 5}, {17, 3}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        const pixfmt::Picture sprite = pixfmt::make_sprite(size.first, size.second, size.first * 7);
        // As the decoders give it: 255 transparent, 0 drawn.
        Bytes alpha(sprite.opaque.size());
        // What the reader should return for the same pixels: 1 for transparent and 0 for drawn,
        // where the writer was given 255 and 0.
        Bytes flags(sprite.opaque.size());
        for (size_t i = 0; i < alpha.size(); ++i) {
            alpha[i] = sprite.opaque[i] ? 0 : 255;
            flags[i] = sprite.opaque[i] ? 0 : 1;
        }
        alpha[0] = 255;  // the top-left corner transparent whatever the sprite: row order shows
        flags[0] = 1;
        std::vector<unsigned char> png;
        ASSERT_EQ(pixfmt::write_mask_png(png, size.first, size.second, alpha.data()), pixfmt::PngWriteResult::Ok);
        const std::string types = chunk_types(png);
        // IDAT directly after IHDR shows that a mask has neither a palette nor a tRNS chunk.
        EXPECT_EQ(types.substr(0, 14), "IHDR(13) IDAT(");
        const Chunk ihdr = chunks_of(png)[0];
        EXPECT_EQ(png[ihdr.data_at + 8], 1);  // bit depth
        EXPECT_EQ(png[ihdr.data_at + 9], 0);  // grey

        MaskImage mask;
        ASSERT_EQ(read_mask(png, mask), pixfmt::PngReadResult::Ok);
        EXPECT_EQ(mask.width, size.first);
        EXPECT_EQ(mask.height, size.second);
        EXPECT_EQ(mask.transparent, flags);
    }
}

TEST(PngWrite, RefusesWhatNoFileCanHoldAndLeavesTheBufferEmpty)
{
    // Enough for a 4 x 4 picture. The case with a width of 0x80000000 claims far more than these
    // 16 bytes, so the size must be refused before any pixel is read.
    const Bytes pixels(16, 1);
    const pixfmt::Rgb256 palette = test_palette();
    struct Case {
        uint32_t width, height;
        const unsigned char* pixels;
        int transparent, compression;
        pixfmt::PngWriteResult result;
    };
    // PNG sizes run from 1 to 0x7FFFFFFF, so 0x80000000 is the first width too large. A
    // transparent index of 256 is one past the palette, and -2 is neither an index nor the value
    // for no transparency.
    for (const Case& c : {Case{0, 4, pixels.data(), 0, 0, pixfmt::PngWriteResult::BadSize},
                          Case{4, 0, pixels.data(), 0, 0, pixfmt::PngWriteResult::BadSize},
                          Case{0x80000000u, 1, pixels.data(), 0, 0, pixfmt::PngWriteResult::BadSize},
                          Case{4, 4, nullptr, 0, 0, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, pixels.data(), 256, 0, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, pixels.data(), -2, 0, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, pixels.data(), 0, 3, pixfmt::PngWriteResult::BadArgument}}) {
        // The buffer starts with ten bytes in it, so finding it empty proves that the failed call
        // cleared it and did not merely leave it alone.
        std::vector<unsigned char> png(10, 1);
        EXPECT_EQ(pixfmt::write_indexed_png(png, c.width, c.height, c.pixels, palette, c.transparent, c.compression),
                  c.result);
        EXPECT_TRUE(png.empty());
        png.assign(10, 1);
        // The mask writer takes no transparent index, so the two cases whose fault lies there are
        // skipped. The bad sizes, the null pixels and the bad compression must give it the same
        // result as the indexed writer.
        if (c.transparent == 0) {
            EXPECT_EQ(pixfmt::write_mask_png(png, c.width, c.height, c.pixels, c.compression), c.result);
            EXPECT_TRUE(png.empty());
        }
        EXPECT_STRNE(pixfmt::png_write_result_text(c.result), "unknown result");
    }
}

// Rows of a sprite with rows 2 and 3 the same as row 1, as every colour
// type's samples, and what a viewer shows of them.
struct RowPicture {
    std::vector<unsigned char> samples;
    std::vector<unsigned char> rgba;
};

// Builds both sides of the round trip in one pass, so that samples, the writer's input, and rgba,
// the expected view, stay in step pixel by pixel. For an indexed picture transparent is the entry
// shown with alpha 0; for the other kinds it is merely the palette entry that colours the undrawn
// pixels.
RowPicture row_picture(uint32_t width, uint32_t height, int colour, const pixfmt::Rgb256& palette, int transparent)
{
    const pixfmt::Picture sprite = pixfmt::make_sprite(width, height, 11);
    RowPicture out;
    for (uint32_t y = 0; y < height; ++y) {
        // Repeated rows give the writer rows whose colours equal the row above, next to rows that
        // differ from it.
        const uint32_t from = (y == 2 || y == 3) ? 1 : y;
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = size_t(from) * width + x;
            const unsigned char index = sprite.opaque[i] ? sprite.index[i] : static_cast<unsigned char>(transparent);
            const unsigned char* rgb = &palette[3 * size_t(index)];
            // RGBA pixels get a varying alpha that wraps at 256: x 12, y 6 gives 450, stored as
            // 194. It uses y and not from, so RGBA rows 2 and 3 share their colours with row 1 but
            // not their alpha. RGB pixels are opaque, whatever palette entry they came from.
            const unsigned char alpha = colour == pixfmt::PNG_COLOUR_RGBA ? static_cast<unsigned char>(x * 37 + y)
                                        : (colour == pixfmt::PNG_COLOUR_INDEXED && index == transparent) ? 0
                                                                                                        : 255;
            if (colour == pixfmt::PNG_COLOUR_INDEXED)
                out.samples.push_back(index);
            else
                out.samples.insert(out.samples.end(), rgb, rgb + 3);
            if (colour == pixfmt::PNG_COLOUR_RGBA)
                out.samples.push_back(alpha);
            out.rgba.insert(out.rgba.end(), rgb, rgb + 3);
            out.rgba.push_back(alpha);
        }
    }
    return out;
}

pixfmt::PngWriteResult write_rows(const pixfmt::PngRowHeader& header, const std::vector<unsigned char>& samples,
                                  Bytes& png)
{
    png.clear();
    // The row size is derived from the sample count, so the height must not be zero and samples
    // must hold whole rows: 13 x 7 in RGB is 273 bytes, 39 a row.
    const size_t row = samples.size() / header.height;
    pixfmt::PngRowWriter writer;
    // There is no closing call: putting the last of header.height rows also completes the file.
    // The loop stops at the first failure and hands that result back.
    auto result = pixfmt::png_rows_begin(&writer, header, pixfmt::append_png_bytes, &png);
    for (uint32_t y = 0; y < header.height && result == pixfmt::PngWriteResult::Ok; ++y)
        result = pixfmt::png_rows_put(&writer, samples.data() + y * row);
    return result;
}

TEST(PngRowWriter, EveryColourTypeFilterAndCompressionReadsBack)
{
    const pixfmt::Rgb256 palette = test_palette();
    for (int colour : {pixfmt::PNG_COLOUR_INDEXED, pixfmt::PNG_COLOUR_RGB, pixfmt::PNG_COLOUR_RGBA})
        for (int filter = pixfmt::PNG_FILTER_ROWS_NONE; filter <= pixfmt::PNG_FILTER_ROWS_SUB_UP; ++filter)
            for (int compression : {pixfmt::PNG_STORED, pixfmt::PNG_RUNS, pixfmt::PNG_MATCHES}) {
                SCOPED_TRACE(std::to_string(colour) + " " + std::to_string(filter) + " " + std::to_string(compression));
                // A transparent index belongs to indexed pictures alone; the writer refuses one
                // with the other colour kinds. For those, row_picture is given entry 0 as the
                // colour of the undrawn pixels.
                const int transparent = colour == pixfmt::PNG_COLOUR_INDEXED ? 200 : pixfmt::kNoTransparentIndex;
                const RowPicture picture = row_picture(13, 7, colour, palette, transparent < 0 ? 0 : transparent);
                pixfmt::PngRowHeader header;
                header.width = 13;
                header.height = 7;
                header.colour = colour;
                header.palette = palette;
                header.transparent_index = transparent;
                header.filter = filter;
                header.compression = compression;
                Bytes png;
                ASSERT_EQ(write_rows(header, picture.samples, png), pixfmt::PngWriteResult::Ok);
                pixfmt::RgbaImage image;
                ASSERT_EQ(pixfmt::read_rgba_png(image, png.data(), png.size(), kLimits), pixfmt::PngReadResult::Ok);
                EXPECT_EQ(image.width, 13u);
                EXPECT_EQ(image.height, 7u);
                EXPECT_EQ(image.rgba, picture.rgba);
                if (colour != pixfmt::PNG_COLOUR_INDEXED)
                    continue;
                // The RGBA view cannot tell two palette entries of the same colour apart, so
                // indexed files are read a second time to compare the indices and the palette
                // themselves.
                IndexedImage indexed;
                ASSERT_EQ(pixfmt::read_indexed_png(indexed, png.data(), png.size(), kLimits), pixfmt::PngReadResult::Ok);
                EXPECT_EQ(indexed.index, picture.samples);
                EXPECT_EQ(indexed.palette, palette);
            }
}

using testing_support::room_sink;
using testing_support::RoomSink;

TEST(PngRowWriter, RefusesBadHeadersRowsPastTheEndAndReportsTheSinksFailure)
{
    struct Case {
        uint32_t width, height;
        int colour, filter, compression, transparent;
        bool sink;
        pixfmt::PngWriteResult result;
    };
    // The colour numbers are the writer's own, not the colour types stored in a PNG header: 3 is
    // refused here although a file uses 3 for indexed. The case with colour 1 and transparent
    // index 0 fails because of the combination, not because of the index.
    for (const Case& c : {Case{0, 4, 0, 0, 1, -1, true, pixfmt::PngWriteResult::BadSize},
                          Case{0x80000000u, 1, 1, 0, 1, -1, true, pixfmt::PngWriteResult::BadSize},
                          Case{4, 4, 3, 0, 1, -1, true, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, 0, 4, 1, -1, true, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, 0, 0, 3, -1, true, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, 0, 0, 1, 256, true, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, 1, 0, 1, 0, true, pixfmt::PngWriteResult::BadArgument},
                          Case{4, 4, 0, 0, 1, -1, false, pixfmt::PngWriteResult::BadArgument}}) {
        pixfmt::PngRowHeader header;
        header.width = c.width;
        header.height = c.height;
        header.colour = c.colour;
        header.filter = c.filter;
        header.compression = c.compression;
        header.transparent_index = c.transparent;
        Bytes png;
        pixfmt::PngRowWriter writer;
        EXPECT_EQ(pixfmt::png_rows_begin(&writer, header, c.sink ? pixfmt::append_png_bytes : nullptr, &png),
                  c.result);
        // A failed begin leaves its result in the writer, and a row put afterwards reports that
        // same result instead of writing anything.
        const unsigned char row[16] = {};
        EXPECT_EQ(pixfmt::png_rows_put(&writer, row), c.result);
    }
    // A writer that was declared but not begun must already be in a state that refuses rows, so
    // its default member values matter.
    pixfmt::PngRowWriter never_begun;
    const unsigned char row[12] = {};
    EXPECT_EQ(pixfmt::png_rows_put(&never_begun, row), pixfmt::PngWriteResult::BadArgument);

    pixfmt::PngRowHeader header;
    header.width = 4;
    header.height = 2;
    header.colour = pixfmt::PNG_COLOUR_RGB;
    Bytes png;
    pixfmt::PngRowWriter writer;
    ASSERT_EQ(pixfmt::png_rows_begin(&writer, header, pixfmt::append_png_bytes, &png), pixfmt::PngWriteResult::Ok);
    // A null row is refused without spoiling the writer: the two real rows that follow are
    // accepted and complete the file.
    EXPECT_EQ(pixfmt::png_rows_put(&writer, nullptr), pixfmt::PngWriteResult::BadArgument);
    EXPECT_EQ(pixfmt::png_rows_put(&writer, row), pixfmt::PngWriteResult::Ok);
    EXPECT_EQ(pixfmt::png_rows_put(&writer, row), pixfmt::PngWriteResult::Ok);
    EXPECT_EQ(pixfmt::png_rows_put(&writer, row), pixfmt::PngWriteResult::BadArgument);  // past the last
    pixfmt::RgbaImage image;
    // The surplus row above must not have added bytes or harmed the finished file.
    EXPECT_EQ(pixfmt::read_rgba_png(image, png.data(), png.size(), kLimits), pixfmt::PngReadResult::Ok);

    // The sink refuses the header, or the image data, or the end.
    for (size_t room : {size_t(0), size_t(60), png.size() - 1}) {
        RoomSink sink{room, {}};
        ASSERT_EQ(pixfmt::png_rows_begin(&writer, header, room_sink, &sink),
                  room == 0 ? pixfmt::PngWriteResult::OutputFailed : pixfmt::PngWriteResult::Ok);
        // Starting from the writer's stored result means the loop puts no rows when begin has
        // already failed.
        pixfmt::PngWriteResult result = writer.result;
        for (int y = 0; y < 2 && result == pixfmt::PngWriteResult::Ok; ++y)
            result = pixfmt::png_rows_put(&writer, row);
        EXPECT_EQ(result, pixfmt::PngWriteResult::OutputFailed) << room;
        // The failure is kept: a further row gets OutputFailed, even where both rows were already
        // given and a healthy writer would answer BadArgument.
        EXPECT_EQ(pixfmt::png_rows_put(&writer, row), pixfmt::PngWriteResult::OutputFailed) << room;
    }
}

TEST(PngRead, AnyColourTypeAsAViewerShowsIt)
{
    struct Case {
        int colour_type, bit_depth;
        bool interlaced;
    };
    for (const Case& c : {Case{0, 1, false}, Case{0, 16, true}, Case{4, 8, false}, Case{2, 16, false},
                          Case{6, 8, true}, Case{3, 4, false}}) {
        SCOPED_TRACE(std::to_string(c.colour_type) + " " + std::to_string(c.bit_depth));
        PngVariant v;
        v.width = 7;
        v.height = 5;
        v.colour_type = c.colour_type;
        v.bit_depth = c.bit_depth;
        v.interlaced = c.interlaced;
        // Samples per pixel by PNG colour type: grey (0) and indexed (3) have one, grey with alpha
        // (4) two, RGB (2) three and RGBA (6) four.
        const unsigned channels = c.colour_type == 0 || c.colour_type == 3 ? 1 : c.colour_type == 4 ? 2
                                  : c.colour_type == 2                     ? 3
                                                                           : 4;
        // The largest sample at this depth: 1 for 1 bit, 15 for 4 bits, 65535 for 16 bits.
        const unsigned top = (1u << c.bit_depth) - 1;
        std::vector<unsigned char> rgba;
        if (c.colour_type == 3) {
            // Sixteen entries make each 4-bit index valid. The tRNS below covers just the first
            // three of them, one opaque, one clear and one in between, so the remaining entries
            // test the rule that missing ones are opaque.
            for (unsigned i = 0; i < 16; ++i)
                v.palette.insert(v.palette.end(), {static_cast<unsigned char>(i * 16), 1, static_cast<unsigned char>(255 - i)});
            v.trns = {255, 0, 128};
        }
        for (uint32_t i = 0; i < v.width * v.height; ++i) {
            unsigned value[4];
            for (unsigned k = 0; k < channels; ++k) {
                value[k] = (i * 7 + k * 3) % (top + 1);
                v.samples.push_back(static_cast<uint16_t>(value[k]));
            }
            // 16-bit samples keep their high byte; 1-bit grey is 0 or 255.
            const auto eight = [&](unsigned s) {
                return static_cast<unsigned char>(c.bit_depth == 16 ? s >> 8 : s * 255 / top);
            };
            switch (c.colour_type) {
            case 0:
                rgba.insert(rgba.end(), {eight(value[0]), eight(value[0]), eight(value[0]), 255});
                break;
            case 4:
                rgba.insert(rgba.end(), {eight(value[0]), eight(value[0]), eight(value[0]), eight(value[1])});
                break;
            case 2:
                rgba.insert(rgba.end(), {eight(value[0]), eight(value[1]), eight(value[2]), 255});
                break;
            case 6:
                rgba.insert(rgba.end(), {eight(value[0]), eight(value[1]), eight(value[2]), eight(value[3])});
                break;
            default:
                // The expected pixel comes from the palette, with alpha from tRNS for indices 0 to
                // 2 and 255 from index 3 on.
                rgba.insert(rgba.end(), {v.palette[3 * value[0]], v.palette[3 * value[0] + 1], v.palette[3 * value[0] + 2],
                                         value[0] < 3 ? v.trns[value[0]] : static_cast<unsigned char>(255)});
            }
        }
        const Bytes png = pixfmt::png_variant(v);
        ASSERT_FALSE(png.empty());
        pixfmt::RgbaImage image;
        ASSERT_EQ(pixfmt::read_rgba_png(image, png.data(), png.size(), kLimits), pixfmt::PngReadResult::Ok);
        EXPECT_EQ(image.rgba, rgba);
        // Cut short: refused, nothing kept.
        EXPECT_EQ(pixfmt::read_rgba_png(image, png.data(), png.size() - 20, kLimits), pixfmt::PngReadResult::Truncated);
        EXPECT_TRUE(image.rgba.empty());
    }
}

TEST(PngRead, IndexedAtEveryBitDepthInterlacedOrNot)
{
    struct Case {
        int depth;
        unsigned colours;
        uint32_t width, height;
        bool interlaced;
    };
    // Several cases use fewer colours than the depth allows, such as 3 at 2 bits or 11 at 4 bits,
    // so the colour count must come from the palette's length and not from the depth. Widths like
    // 13 at 1 bit leave unused bits at the end of each row, which must not turn into pixels.
    for (const Case& c : {Case{1, 2, 13, 5, false}, Case{1, 2, 9, 9, true}, Case{2, 4, 7, 3, false},
                          Case{2, 3, 11, 10, true}, Case{4, 16, 5, 4, false}, Case{4, 11, 3, 17, true},
                          Case{8, 256, 7, 7, false}, Case{8, 40, 255, 255, true}, Case{8, 1, 1, 1, false}}) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " colours " + std::to_string(c.colours) +
                     (c.interlaced ? " interlaced" : ""));
        const pixfmt::Picture picture = pattern(c.width, c.height, c.colours);
        PngVariant v = pixfmt::indexed_variant(picture, c.depth, c.colours);
        v.interlaced = c.interlaced;
        IndexedImage image;
        ASSERT_EQ(read_png(pixfmt::png_variant(v), image), pixfmt::PngReadResult::Ok);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.index, picture.index);
        EXPECT_EQ(image.colours, c.colours);
        // Only the entries the file holds are compared with its palette; the rest of the 256-entry
        // array must be zero, not left over from elsewhere.
        EXPECT_EQ(Bytes(image.palette.begin(), image.palette.begin() + 3 * c.colours), v.palette);
        EXPECT_TRUE(std::all_of(image.palette.begin() + 3 * c.colours, image.palette.end(),
                                [](unsigned char b) { return b == 0; }));
        EXPECT_EQ(image.alpha, pixfmt::opaque_alpha());
    }
}

TEST(PngRead, TransparencyPerEntryAndPartlyTransparentEntriesReported)
{
    const pixfmt::Picture picture = pattern(6, 4, 16);
    struct Case {
        Bytes trns;
        pixfmt::PngReadResult result;
    };
    // Alpha values of 0 and 255 are accepted for any number of entries, while a value in between,
    // 128 or 1 here, gives PartialAlpha.
    for (const Case& c : {Case{{0}, pixfmt::PngReadResult::Ok}, Case{{255, 255, 0, 255, 0}, pixfmt::PngReadResult::Ok},
                          Case{{255, 128}, pixfmt::PngReadResult::PartialAlpha},
                          Case{Bytes(16, 1), pixfmt::PngReadResult::PartialAlpha}}) {
        PngVariant v = pixfmt::indexed_variant(picture, 4, 16);
        v.trns = c.trns;
        IndexedImage image;
        ASSERT_EQ(read_png(pixfmt::png_variant(v), image), c.result);
        std::array<unsigned char, 256> alpha = pixfmt::opaque_alpha();
        // The file's values replace the first entries, and those past the end of tRNS keep 255.
        std::copy(c.trns.begin(), c.trns.end(), alpha.begin());
        EXPECT_EQ(image.alpha, alpha);
        EXPECT_EQ(image.index, picture.index);  // read whole either way
    }
}

TEST(PngRead, IndexedReaderRefusesOtherKindsNamingThem)
{
    struct Case {
        const char* what;
        int colour_type, depth;
        pixfmt::PngReadResult result;
    };
    for (const Case& c : {Case{"RGB", 2, 8, pixfmt::PngReadResult::TrueColour},
                          Case{"RGBA 16", 6, 16, pixfmt::PngReadResult::TrueColour},
                          Case{"grey 8", 0, 8, pixfmt::PngReadResult::Grey}, Case{"grey 1", 0, 1, pixfmt::PngReadResult::Grey},
                          Case{"grey alpha", 4, 8, pixfmt::PngReadResult::Grey}}) {
        PngVariant v;
        v.width = 3;
        v.height = 2;
        v.colour_type = c.colour_type;
        v.bit_depth = c.depth;
        // The 24 samples are what 3 x 2 pixels need with four channels; the kinds with fewer
        // channels need less.
        v.samples.assign(24, 1);
        const Bytes png = pixfmt::png_variant(v);
        ASSERT_FALSE(png.empty()) << c.what;
        IndexedImage image;
        EXPECT_EQ(read_png(png, image), c.result) << c.what;
        EXPECT_TRUE(empty_image(image)) << c.what;
    }
}

TEST(PngRead, IndexPastThePaletteIsRefused)
{
    pixfmt::Picture picture = pattern(5, 3, 4);
    // Pixel 7 of a picture 5 wide is x 2, y 1. Four bits can hold the value 4, so the depth alone
    // does not rule it out and the index has to be checked against the palette's entries.
    picture.index[7] = 4;  // the palette has entries 0 to 3
    const Bytes png = pixfmt::png_variant(pixfmt::indexed_variant(picture, 4, 4));
    IndexedImage image;
    EXPECT_EQ(read_png(png, image), pixfmt::PngReadResult::IndexPastPalette);
    EXPECT_TRUE(empty_image(image));
}

TEST(PngRead, SizeOverTheCallersLimitsIsRefused)
{
    const Bytes png = written_png(pattern(200, 30, 256), 0);
    IndexedImage image;
    // Limits are inclusive: exactly 200 x 30 passes, and one less in either direction is refused.
    // The successful read comes first, so the next one must also clear a filled image.
    EXPECT_EQ(read_png(png, image, ReadLimits{200, 30}), pixfmt::PngReadResult::Ok);
    EXPECT_EQ(read_png(png, image, ReadLimits{199, 30}), pixfmt::PngReadResult::TooLarge);
    EXPECT_TRUE(empty_image(image));
    EXPECT_EQ(read_png(png, image, ReadLimits{200, 29}), pixfmt::PngReadResult::TooLarge);
    MaskImage mask;
    std::vector<unsigned char> mask_png;
    // The 6000 bytes are 200 * 30 pixels. The temporary buffer lives until the end of the whole
    // statement, so its pointer stays valid during the call.
    ASSERT_EQ(pixfmt::write_mask_png(mask_png, 200, 30, Bytes(6000, 1).data()), pixfmt::PngWriteResult::Ok);
    EXPECT_EQ(read_mask(mask_png, mask, ReadLimits{199, 30}), pixfmt::PngReadResult::TooLarge);
}

TEST(PngRead, HeaderClaimingMoreRowsThanTheDataCanHoldIsRefusedBeforeAllocating)
{
    // 60000 x 60000 pixels (3.6 GB) claimed by a file of a hundred bytes.
    Bytes png = written_png(pattern(1, 1, 256), pixfmt::kNoTransparentIndex);
    const Chunk ihdr = chunks_of(png)[0];
    // IHDR data begin with the width, followed 4 bytes later by the height.
    put_be32(png, ihdr.data_at, 60000);
    put_be32(png, ihdr.data_at + 4, 60000);
    // Without a matching CRC the file would be refused as corrupt, and the claimed size would not
    // be what is tested.
    fix_crc(png, ihdr);
    IndexedImage image;
    // These limits admit the claimed size, so the refusal has to come from comparing it with the
    // data present. With the default limits below, the same file is TooLarge, which shows that the
    // caller's limits are checked first.
    EXPECT_EQ(read_png(png, image, ReadLimits{65535, 65535}), pixfmt::PngReadResult::Truncated);
    EXPECT_EQ(read_png(png, image), pixfmt::PngReadResult::TooLarge);
}

TEST(PngRead, EveryFileShortenedBeforeTheEndChunkIsTruncated)
{
    const Bytes png = written_png(pattern(9, 4, 256), 0, pixfmt::PNG_RUNS);
    // libspng reads IEND's length and type but not its CRC: the picture
    // before it is whole and checked.
    for (size_t length = 0; length < png.size() - 4; ++length) {
        IndexedImage image;
        ASSERT_EQ(pixfmt::read_indexed_png(image, png.data(), length, kLimits), pixfmt::PngReadResult::Truncated)
            << length;
        EXPECT_TRUE(empty_image(image));
    }
}

TEST(PngRead, DamageInAnyChunkIsCorruptAndNotPngIsNamed)
{
    const Bytes good = written_png(pattern(9, 4, 256), 3, pixfmt::PNG_RUNS);
    for (const Chunk& c : chunks_of(good)) {
        // A type letter, the last data byte (IEND has none) and the CRC.
        for (size_t at : {c.data_at - 1, c.data_at + c.length - (c.length > 0), c.data_at + c.length}) {
            Bytes png = good;
            // One flipped bit turns the R of IHDR into a B, for example. The CRC covers the type
            // as well as the data, so damage at each of the three places makes it disagree.
            png[at] ^= 0x10;
            IndexedImage image;
            EXPECT_EQ(read_png(png, image), pixfmt::PngReadResult::Corrupt) << c.type << " byte " << at;
        }
    }
    // A zlib stream damaged under a valid CRC.
    Bytes png = good;
    // With a transparent index written, the order is IHDR, PLTE, tRNS, IDAT, so the image data are
    // at position 3. The assertion guards that assumption before the bytes are changed.
    const Chunk idat = chunks_of(png)[3];
    ASSERT_EQ(idat.type, "IDAT");
    // The low four bits of the first zlib byte name the method. Flipping them turns 8, deflate,
    // into 7, which inflate rejects; the CRC is then renewed so that the damage is found by zlib
    // and not by the chunk check.
    png[idat.data_at] ^= 0x0F;
    fix_crc(png, idat);
    IndexedImage image;
    EXPECT_EQ(read_png(png, image), pixfmt::PngReadResult::Corrupt);

    Bytes not_png = good;
    not_png[1] = 'Q';
    EXPECT_EQ(read_png(not_png, image), pixfmt::PngReadResult::NotPng);
    // A null pointer with length 0 counts as a file cut to nothing, not as a file of another kind.
    EXPECT_EQ(pixfmt::read_indexed_png(image, nullptr, 0, kLimits), pixfmt::PngReadResult::Truncated);
}

TEST(PngRead, MaskOfAnyGreyDepthBlackDrawnWhiteTransparent)
{
    struct Case {
        int colour_type, depth;
        uint16_t white, other;
        pixfmt::PngReadResult result;
    };
    // The grey cases 128 and 127 of 255 lie on either side of the middle. 2 * 128 = 256 reaches
    // 255 and reads as transparent, 2 * 127 = 254 does not and reads as drawn. At 2 bits, 2 * 2 =
    // 4 reaches 3, so level 2 is transparent.
    for (const Case& c : {Case{0, 1, 1, 0, pixfmt::PngReadResult::Ok}, Case{0, 2, 3, 0, pixfmt::PngReadResult::Ok},
                          Case{0, 4, 15, 0, pixfmt::PngReadResult::Ok}, Case{0, 8, 255, 0, pixfmt::PngReadResult::Ok},
                          Case{0, 16, 65535, 0, pixfmt::PngReadResult::Ok},
                          Case{0, 8, 255, 128, pixfmt::PngReadResult::MaskGreyLevel},
                          Case{0, 8, 255, 127, pixfmt::PngReadResult::MaskGreyLevel},
                          Case{0, 2, 3, 2, pixfmt::PngReadResult::MaskGreyLevel},
                          Case{4, 8, 255, 0, pixfmt::PngReadResult::NotGrey}, Case{2, 8, 255, 0, pixfmt::PngReadResult::NotGrey},
                          Case{3, 1, 1, 0, pixfmt::PngReadResult::NotGrey}}) {
        SCOPED_TRACE("type " + std::to_string(c.colour_type) + " depth " + std::to_string(c.depth) + " other " +
                     std::to_string(c.other));
        const uint32_t width = 11, height = 3;
        const pixfmt::Picture sprite = pattern(width, height, 2);  // index 1 stands for white
        PngVariant v;
        v.width = width;
        v.height = height;
        v.colour_type = c.colour_type;
        v.bit_depth = c.depth;
        const unsigned channels = c.colour_type == 4 ? 2 : c.colour_type == 2 ? 3 : 1;
        Bytes flags;
        for (size_t i = 0; i < sprite.index.size(); ++i) {
            const bool white = sprite.index[i] != 0;
            // Pixel 4 is x 4, y 0, where the pattern gives 12 % 2 = 0, a black pixel. It alone
            // takes the case's other level, so one grey pixel is enough to change the result.
            const uint16_t sample = white ? c.white : (i == 4 ? c.other : 0);
            for (unsigned k = 0; k < channels; ++k)
                v.samples.push_back(sample);
            flags.push_back(white || (i == 4 && 2u * c.other >= c.white) ? 1 : 0);
        }
        // This palette holds just black and white, yet the file must still be refused: the colour
        // type decides, not the colours.
        if (c.colour_type == 3)
            v.palette = {0, 0, 0, 255, 255, 255};
        MaskImage mask;
        ASSERT_EQ(read_mask(pixfmt::png_variant(v), mask), c.result);
        // NotGrey leaves the mask empty. MaskGreyLevel goes on to the checks below, since the mask
        // is then filled in full, with each in-between level taken to the nearer side.
        if (c.result == pixfmt::PngReadResult::NotGrey) {
            EXPECT_TRUE(mask.transparent.empty());
            continue;
        }
        EXPECT_EQ(mask.width, width);
        EXPECT_EQ(mask.height, height);
        EXPECT_EQ(mask.transparent, flags);
    }
}

TEST(PngRead, EveryResultHasItsOwnPhrase)
{
    std::vector<std::string> seen;
    // Walks the numeric values from Ok to NoMemory, so the results must be numbered without gaps
    // and NoMemory must stay last. A result added after it would be missed by this loop and would
    // have to become the new bound here and below.
    for (int r = static_cast<int>(pixfmt::PngReadResult::Ok); r <= static_cast<int>(pixfmt::PngReadResult::NoMemory);
         ++r) {
        const std::string text = pixfmt::png_read_result_text(static_cast<pixfmt::PngReadResult>(r));
        EXPECT_NE(text, "unknown result") << r;
        // The phrase must not have been seen for an earlier result, so two results can be told
        // apart by their text alone.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << text;
        seen.push_back(text);
    }
    // The first value past the last result must get the fallback phrase, not a read beyond a table
    // or a null pointer.
    EXPECT_STREQ(pixfmt::png_read_result_text(
                     static_cast<pixfmt::PngReadResult>(static_cast<int>(pixfmt::PngReadResult::NoMemory) + 1)),
                 "unknown result");
}
