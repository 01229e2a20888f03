// The 8bpp run-length decoder: encoded bytes against the pixels drawn, the
// mask, the consumed size and the result bits.
#include <gtest/gtest.h>

#include <sstream>

#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "picpair8/picpair8.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using pixfmt::Rle8;

namespace {

DATFILE dat_of(const Bytes& bytes)
{
    DATFILE datf;
    datf.data.assign(bytes.begin(), bytes.end());
    datf.filelength = uint32_t(bytes.size());
    return datf;
}

// Rows of the decoded picture in the notation of picture_from_rows, read
// from data and alpha together; '?' marks a pixel whose mask is neither 0
// nor 255, or that is transparent with data other than 0.
std::string rows_of(const IMAGEITEM& item)
{
    std::ostringstream out;
    for (uint32_t y = 0; y < item.height; ++y) {
        for (uint32_t x = 0; x < item.width; ++x) {
            const size_t at = size_t(y) * item.width + x;
            const unsigned a = item.alpha[at], d = item.data[at];
            if (a == 255)
                out << (d == 0 ? '.' : '?');
            else if (a != 0 || d > 35)
                out << '?';
            else
                out << char(d < 10 ? '0' + d : 'a' + d - 10);
        }
        out << '/';
    }
    return out.str();
}

struct DecodeCase {
    const char* what;
    Bytes file;
    uint32_t off, width, height;
    const char* rows;  // expected, '/' after each row
    uint32_t consumed;
    int result;
};

}  // namespace

TEST(Decode8, Table)
{
    const DecodeCase cases[] = {
        {"clean asymmetric picture", pixfmt::encode_8bpp(pixfmt::picture_from_rows({"12.", ".34", "5.6"})), 0, 3, 3,
         "12./.34/5.6/", 15, 0},
        {"row of exactly the width", Rle8().pixels({1, 2, 3}).end_row(), 0, 3, 1, "123/", 5, 0},
        {"picture at an offset", Bytes{9, 9, 9, 0x01, 0x07, 0x00}, 3, 2, 1, "7./", 3, 0},
        {"run past the right edge by 2: its last 2 bytes are read as control bytes",
         Rle8().raw({0x05, 1, 2, 3, 0x00, 0x00}).raw({0x02, 7, 8, 0}), 0, 3, 2, "123/.../", 6, DECODE_LEAK},
        {"skip beyond the width, then end of row: clean", Rle8().skip(5).end_row().pixels({9}).end_row(), 0, 3, 2,
         ".../9../", 5, 0},
        {"skip beyond the width, then a run: its first step moves to the next row",
         Rle8().skip(5).raw({0x03, 7, 8}).end_row(), 0, 3, 2, ".../78./", 5, DECODE_LEAK},
        {"skip beyond the width in the last row, then a run: decoding ends", Rle8().skip(5).raw({0x03, 7, 8}), 0, 3, 1,
         ".../", 2, DECODE_LEAK},
        {"skip to exactly the width, then a run: no byte drawn or consumed", Rle8().skip(3).raw({0x01}).end_row().end_row(), 0, 3,
         2, ".../.../", 4, DECODE_LEAK},
        {"data ending mid-run: missing pixels transparent, positions counted", Bytes{0x04, 1, 2}, 0, 4, 2, "12../..../",
         7, DECODE_TRUNCATED},
        {"past the edge and past the end together", Bytes{0x03, 1}, 0, 2, 1, "1./", 4, DECODE_LEAK | DECODE_TRUNCATED},
        {"offset at the last byte: the next control byte is missing", Bytes{7, 7, 0x00}, 2, 1, 2, "././", 2,
         DECODE_TRUNCATED},
        {"empty data: every control byte is an end of row", Bytes{}, 0, 2, 3, "../../../", 3, DECODE_TRUNCATED},
    };
    for (const DecodeCase& c : cases) {
        const DATFILE datf = dat_of(c.file);
        IMAGEITEM item;
        uint32_t consumed = 12345;
        const int result = read_dat_image_idx(&item, &consumed, &datf, c.off, c.width, c.height);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(consumed, c.consumed) << c.what;
        EXPECT_EQ(item.width, c.width) << c.what;
        EXPECT_EQ(item.height, c.height) << c.what;
        EXPECT_EQ(rows_of(item), c.rows) << c.what;
    }
}

TEST(Decode8, LongRunsAndSkipsLandWhereEncoded)
{
    const DATFILE datf = dat_of(Rle8().skip(128).pixels(Bytes(127, 5)).end_row());
    IMAGEITEM item;
    uint32_t consumed = 0;
    ASSERT_EQ(read_dat_image_idx(&item, &consumed, &datf, 0, 255, 1), 0);
    for (uint32_t x = 0; x < 255; ++x) {
        EXPECT_EQ(item.alpha[x], x < 128 ? 255 : 0) << "column " << x;
        EXPECT_EQ(item.data[x], x < 128 ? 0 : 5) << "column " << x;
    }
}

// The encoder is the inverse of the decoder for well-formed pictures of every size.
TEST(Decode8, EncodedSpritesDecodeToThemselves)
{
    const uint32_t sizes[][2] = {{1, 1}, {3, 7}, {16, 16}, {33, 17}, {127, 2}, {128, 3}, {200, 90}, {255, 255}};
    uint32_t seed = 7;
    for (const auto& size : sizes) {
        const Picture picture = pixfmt::make_sprite(size[0], size[1], seed++);
        pixfmt::PixelFile file(2);
        const uint32_t off = file.append(pixfmt::encode_8bpp(picture));
        const DATFILE datf = dat_of(file.bytes());
        IMAGEITEM item;
        uint32_t consumed = 0;
        ASSERT_EQ(read_dat_image_idx(&item, &consumed, &datf, off, picture.width, picture.height), 0);
        EXPECT_EQ(consumed, file.length() - off);
        EXPECT_EQ(Bytes(item.data.begin(), item.data.end()), picture.index) << size[0] << "x" << size[1];
        for (size_t i = 0; i < picture.opaque.size(); ++i)
            ASSERT_EQ(item.alpha[i], picture.opaque[i] ? 0 : 255) << size[0] << "x" << size[1] << " pixel " << i;
    }
}

TEST(Decode8, ZeroSizedPictureReadsNothing)
{
    const DATFILE datf = dat_of(Bytes{1, 2, 3});
    IMAGEITEM item;
    uint32_t consumed = 99;
    EXPECT_EQ(read_dat_image_idx(&item, &consumed, &datf, 0, 5, 0), 0);
    EXPECT_EQ(consumed, 0u);
    EXPECT_TRUE(item.data.empty());
}

// Sizes whose buffers cannot be had, whether the buffer refuses them as too
// long or the allocation fails: result 8, nothing consumed, the size kept,
// no buffers. The address sanitizer ends the process on a failed allocation
// instead of throwing, so there only the sizes refused before allocating run.
TEST(Decode8, SizesThatCannotBeHadGiveNoMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kAllocationsMayFail = false;
#else
    constexpr bool kAllocationsMayFail = true;
#endif
    struct Case {
        uint32_t width, height;
        bool allocates;  // the size fits the buffer, so memory is asked for
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, false},  // beyond what a vector can hold
        {0x80000000u, 0x80000000u, true},   // 2^62 bytes
        {0x80000000u, 0x20000u, true},      // 2^48 bytes, beyond the address space
    };
    const DATFILE datf = dat_of(Bytes{0x01, 0x05, 0x00});
    for (const Case& c : cases) {
        if (c.allocates && !kAllocationsMayFail)
            continue;
        IMAGEITEM item;
        uint32_t consumed = 77;
        EXPECT_EQ(read_dat_image_idx(&item, &consumed, &datf, 0, c.width, c.height), DECODE_NO_MEMORY) << c.width;
        EXPECT_EQ(consumed, 0u);
        EXPECT_EQ(item.width, c.width);
        EXPECT_EQ(item.height, c.height);
        EXPECT_TRUE(item.data.empty() && item.alpha.empty());
    }
}
