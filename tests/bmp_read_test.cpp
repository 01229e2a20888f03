// The 8-bit BMP reader: the files the tools write and the ones editors save
// read back to the same indices; every impossible, unsupported or cut-short
// file gives the result code that names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bmp_read.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/expected_bmp.h"

using pixfmt::Bytes;
using pixfmt::IndexedImage;
using pixfmt::ReadLimits;

namespace {

// Builds 8-bit BMP files in memory, damages or shortens some of them, and checks the result code
// and the picture read_bmp8 gives back. Good files come from expected_bmp, which takes the
// unscaled palette, or from bmp8_file, which takes the scaled one. read() passes them on with
// these limits unless a test brings its own, and expect_picture compares the whole image. Damaged
// files start as a good one with bytes overwritten in place, so the offsets used hold only for the
// layout that file was built with.
const ReadLimits kLimits{255, 255};

// Stores the lowest byte first on any host. The four bytes must already exist in the buffer, since
// operator[] neither grows it nor checks the range.
void put_le32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

void put_le16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Distinct red and blue everywhere; 8-bit components.
Bytes rgb_palette()
{
    // The factor 4 has to agree with the files expected_bmp makes: the first test builds those
    // from the unscaled palette and compares what is read with this one.
    Bytes rgb = pixfmt::sample_palette();
    for (unsigned char& c : rgb)
        c = static_cast<unsigned char>(c * 4);
    return rgb;
}

// Indices below `colours`, no two rows or columns alike.
Bytes pattern(uint32_t width, uint32_t height, unsigned colours)
{
    // A 5 x 3 picture of 16 colours gets the rows 0 3 6 9 12, then 7 11 15 3 7, then 14 3 8 13 2,
    // so a flipped, shifted or transposed picture cannot pass. `colours` must not be 0, as it is
    // the divisor.
    Bytes index(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            index[size_t(y) * width + x] = static_cast<unsigned char>((x * 3 + y * 7 + x * y) % colours);
    return index;
}

pixfmt::BmpReadResult read(const Bytes& bmp, IndexedImage& image, const ReadLimits& limits = kLimits)
{
    return pixfmt::read_bmp8(image, bmp.data(), bmp.size(), limits);
}

// `colours` may be at most 256, or the length of the zero tail would wrap. With 16 colours, the
// first 48 palette bytes must match and the other 720 must be 0, so entries the file does not
// define cannot hold leftovers; with 256 the tail is empty.
void expect_picture(const IndexedImage& image, uint32_t width, uint32_t height, const Bytes& index,
                    const Bytes& palette, uint32_t colours)
{
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.index, index);
    EXPECT_EQ(image.colours, colours);
    EXPECT_EQ(Bytes(image.palette.begin(), image.palette.begin() + 3 * colours),
              Bytes(palette.begin(), palette.begin() + 3 * colours));
    EXPECT_EQ(Bytes(image.palette.begin() + 3 * colours, image.palette.end()), Bytes(768 - 3 * colours, 0));
    EXPECT_EQ(image.alpha, pixfmt::opaque_alpha());
}

}  // namespace

TEST(BmpRead, FilesTheToolsWriteReadBackTopRowFirst)
{
    const Bytes pal6 = pixfmt::sample_palette();
    // Widths 5, 6, 7 and 4 need 3, 2, 1 and 0 bytes of row padding. The two sizes with a side of
    // 255 sit exactly on the limit, which is therefore still allowed.
    for (const auto& size : {std::pair<uint32_t, uint32_t>{1, 1}, {5, 3}, {4, 4}, {7, 9}, {255, 7}, {6, 255}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        const pixfmt::Picture sprite = pixfmt::make_sprite(size.first, size.second, size.first);
        Bytes index = sprite.index;
        index[0] = 200;  // top-left: shows the row order
        const Bytes bmp = testing_support::expected_bmp(int32_t(size.first), int32_t(size.second), index, pal6);
        IndexedImage image;
        ASSERT_EQ(read(bmp, image), pixfmt::BmpReadResult::Ok);
        expect_picture(image, size.first, size.second, index, rgb_palette(), 256);
    }
}

TEST(BmpRead, FilesAsEditorsSaveThem)
{
    struct Case {
        const char* what;
        uint32_t width, height, colours;
        bool top_down;
        uint32_t header;
    };
    const Bytes palette = rgb_palette();
    // The cases vary the table length, the row order and the header size. The colour table follows
    // the header, so a reader that assumed 40 header bytes would take its colours from inside the
    // 108- or 124-byte ones.
    for (const Case& c : {Case{"short table", 5, 3, 16, false, 40}, Case{"two colours", 7, 2, 2, false, 40},
                          Case{"top-down", 6, 4, 256, true, 40}, Case{"top-down, short table", 9, 5, 7, true, 40},
                          Case{"V4 header", 3, 3, 100, false, 108}, Case{"V5 header", 13, 2, 256, true, 124},
                          Case{"one colour", 1, 1, 1, false, 40}}) {
        SCOPED_TRACE(c.what);
        const Bytes index = pattern(c.width, c.height, c.colours);
        const Bytes bmp = pixfmt::bmp8_file(c.width, c.height, index, palette, c.colours, c.top_down, c.header);
        IndexedImage image;
        ASSERT_EQ(read(bmp, image), pixfmt::BmpReadResult::Ok);
        expect_picture(image, c.width, c.height, index, palette, c.colours);
    }
}

TEST(BmpRead, ImpossibleOrUnsupportedFieldsAreNamed)
{
    // A 5 x 3 bottom-up file with a 16-entry table; its pixels start at 118.
    const Bytes good = pixfmt::bmp8_file(5, 3, pattern(5, 3, 16), rgb_palette(), 16, false);
    struct Case {
        const char* what;
        size_t at;
        int size;  // 2 or 4 bytes
        uint32_t value;
        pixfmt::BmpReadResult result;
    };
    // One field changes per case, so the code expected belongs to that field alone. The file is
    // 118 + 3 * 8 = 142 bytes long: pixels at 119 would end at 143, and a height of 4 would need
    // 150, both Truncated. A colour count of 0 stands for 256 entries, whose table would end at 54
    // + 1024 = 1078, far beyond the pixel start at 118. Width 256 must give TooLarge although the
    // data is too short as well, so the limits are tested before the length.
    for (const Case& c : {Case{"signature", 0, 2, 'B' | 'A' << 8, pixfmt::BmpReadResult::NotBmp},
                          Case{"OS/2 header", 14, 4, 12, pixfmt::BmpReadResult::HeaderKind},
                          Case{"64-byte header", 14, 4, 64, pixfmt::BmpReadResult::HeaderKind},
                          Case{"two planes", 26, 2, 2, pixfmt::BmpReadResult::BadHeader},
                          Case{"24 bits", 28, 2, 24, pixfmt::BmpReadResult::Not8bit},
                          Case{"4 bits", 28, 2, 4, pixfmt::BmpReadResult::Not8bit},
                          Case{"RLE4", 30, 4, 2, pixfmt::BmpReadResult::Rle},
                          Case{"bit fields", 30, 4, 3, pixfmt::BmpReadResult::Compressed},
                          Case{"width 0", 18, 4, 0, pixfmt::BmpReadResult::BadHeader},
                          Case{"negative width", 18, 4, uint32_t(-5), pixfmt::BmpReadResult::BadHeader},
                          Case{"height 0", 22, 4, 0, pixfmt::BmpReadResult::BadHeader},
                          Case{"most negative height", 22, 4, 0x80000000u, pixfmt::BmpReadResult::BadHeader},
                          Case{"257 colours", 46, 4, 257, pixfmt::BmpReadResult::BadHeader},
                          Case{"pixels inside the table", 10, 4, 117, pixfmt::BmpReadResult::BadHeader},
                          Case{"pixels past the end", 10, 4, 119, pixfmt::BmpReadResult::Truncated},
                          Case{"width 256", 18, 4, 256, pixfmt::BmpReadResult::TooLarge},
                          Case{"height 256 top-down", 22, 4, uint32_t(-256), pixfmt::BmpReadResult::TooLarge},
                          Case{"rows past the end", 22, 4, 4, pixfmt::BmpReadResult::Truncated},
                          Case{"colours 0 means 256", 46, 4, 0, pixfmt::BmpReadResult::BadHeader}}) {
        Bytes bmp = good;
        // Planes and bit count are neighbouring 16-bit fields at 26 and 28; a 4-byte write to the
        // first would clear the second too.
        if (c.size == 2)
            put_le16(bmp, c.at, uint16_t(c.value));
        else
            put_le32(bmp, c.at, c.value);
        IndexedImage image;
        EXPECT_EQ(read(bmp, image), c.result) << c.what;
        // A refused file must leave a fresh image as it was, with no size or colour count set
        // ahead of the pixels.
        EXPECT_TRUE(image.index.empty() && image.width == 0 && image.colours == 0) << c.what;
        EXPECT_STRNE(pixfmt::bmp_read_result_text(c.result), "unknown result");
    }
}

// RLE8 rows as ImageMagick writes a picture without transparency: runs,
// literal stretches padded to an even count, a move, the end of the
// picture, and pixels past the row's end (its padding) dropped; and each
// way the data can break.
TEST(BmpRead, RunLengthEncodedRows)
{
    // 5 x 3, bottom row first: "11122" and 3 pixels of padding, "3.45." (a
    // move of 1 right skips (1, 1), then the row ends early), "67777".
    const Bytes rows = {3, 1, 2, 2, 3, 9, 0, 0,           // bottom row
                        1, 3, 0, 2, 1, 0, 1, 4, 0, 0,     // middle row: 3, move 1, 4, end of row
                        0, 3, 6, 7, 7, 0, 2, 7,           // top row: 3 literal (padded), a run of 2
                        0, 1};
    Bytes bmp = pixfmt::bmp8_file(5, 3, Bytes(15, 0), rgb_palette(), 16, false);
    // Width 5 is padded to 8 bytes, so the plain rows are the last 24 bytes of the file and can be
    // swapped for the encoded ones, leaving headers and table as built.
    const size_t at = bmp.size() - 24;  // the stored rows: 3 of 8 bytes
    bmp.resize(at);
    bmp.insert(bmp.end(), rows.begin(), rows.end());
    // Compression 1 is RLE8. Setting the low byte is enough, because the field is 0 in an
    // uncompressed file.
    bmp[30] = 1;
    IndexedImage image;
    ASSERT_EQ(read(bmp, image), pixfmt::BmpReadResult::Ok);
    // Top row first, the reverse of the stored order. Pixels the data never sets, the one jumped
    // over and the one after the early end of the middle row, read as index 0.
    EXPECT_EQ(image.index, (Bytes{6, 7, 7, 7, 7, 3, 0, 4, 0, 0, 1, 1, 1, 2, 2}));
    struct Case {
        const char* what;
        size_t at;
        unsigned char value;
        pixfmt::BmpReadResult result;
    } cases[] = {
        {"an index past the table", 1, 16, pixfmt::BmpReadResult::IndexPastTable},
        {"a literal index past the table", 21, 16, pixfmt::BmpReadResult::IndexPastTable},
        {"no end of the picture", rows.size() - 1, 0, pixfmt::BmpReadResult::Truncated},
    };
    // Offset 1 is the colour of the first run and 21 the second byte of the literal stretch, so
    // both paths must check against the 16 entries. Changing the last byte turns the end of the
    // picture into one more end of row.
    for (const Case& c : cases) {
        Bytes broken = bmp;
        broken[at + c.at] = c.value;
        EXPECT_EQ(read(broken, image), c.result) << c.what;
    }
    // Cuts range from no encoded data at all to just the final byte missing. After 26 bytes all 15
    // pixels are complete, yet the end marker is still required.
    for (size_t cut = at; cut < bmp.size(); ++cut)
        EXPECT_EQ(read(Bytes(bmp.begin(), bmp.begin() + long(cut)), image), pixfmt::BmpReadResult::Truncated) << cut;
}

TEST(BmpRead, HugeSizesWithinTheLimitsAreTruncatedNotAllocated)
{
    Bytes bmp = pixfmt::bmp8_file(5, 3, pattern(5, 3, 16), rgb_palette(), 16, false);
    // Each row rounds up to 0x80000000 bytes, about 2^62 for the picture, so the sum needs 64 bits
    // and must be compared with the file's length before memory is reserved.
    put_le32(bmp, 18, 0x7FFFFFFF);
    put_le32(bmp, 22, 0x7FFFFFFF);
    IndexedImage image;
    EXPECT_EQ(read(bmp, image, ReadLimits{0xFFFFFFFFu, 0xFFFFFFFFu}), pixfmt::BmpReadResult::Truncated);
}

TEST(BmpRead, IndexPastTheColourTableIsRefused)
{
    Bytes index = pattern(5, 3, 16);
    // The last pixel gets the first index outside a 16-entry table. Stored top-down it is also the
    // last one in the file, so the whole picture has to be checked before any of it is handed
    // over.
    index[14] = 16;
    const Bytes bmp = pixfmt::bmp8_file(5, 3, index, rgb_palette(), 16, true);
    IndexedImage image;
    EXPECT_EQ(read(bmp, image), pixfmt::BmpReadResult::IndexPastTable);
    EXPECT_TRUE(image.index.empty());
}

TEST(BmpRead, EveryShortenedFileIsTruncated)
{
    const Bytes bmp = pixfmt::bmp8_file(7, 3, pattern(7, 3, 16), rgb_palette(), 16, false);
    // The full file has 54 + 64 + 3 * 8 = 142 bytes. Length 0 and lengths too short for the
    // signature count as Truncated, not NotBmp, and so does 141, where only a padding byte is
    // missing.
    for (size_t length = 0; length < bmp.size(); ++length) {
        IndexedImage image;
        ASSERT_EQ(pixfmt::read_bmp8(image, bmp.data(), length, kLimits), pixfmt::BmpReadResult::Truncated) << length;
    }
}
