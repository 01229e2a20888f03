// The BMP writers, byte for byte, and what they do when a file fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/bmp.h"
#include "tests/support/tool_run.h"

using pixfmt::Bytes;
using pixfmt::concat;
using pixfmt::le16;
using pixfmt::le32;
using testing_support::TempDir;

namespace {

// The 54 header bytes, field by field.
Bytes headers(uint32_t file_size, uint32_t pixel_offset, int32_t width, int32_t height, uint16_t bits)
{
    return concat({Bytes{'B', 'M'}, le32(file_size), le32(0), le32(pixel_offset), le32(40), le32(uint32_t(width)),
                   le32(uint32_t(height)), le16(1), le16(bits), Bytes(24, 0)});
}

// Entry i is red i, green 2i, blue 63 - i, except entries 1 and 2 which hold
// components above 63, whose products by 4 wrap.
Bytes test_palette()
{
    Bytes pal(768);
    for (int i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<unsigned char>(i % 64);
        pal[3 * i + 1] = static_cast<unsigned char>((2 * i) % 64);
        pal[3 * i + 2] = static_cast<unsigned char>(63 - i % 64);
    }
    pal[3] = 64;   // red 64 * 4 = 256: wraps to 0
    pal[4] = 65;   // green 65 * 4 = 260: wraps to 4
    pal[8] = 255;  // blue 255 * 4 = 1020: low byte 252
    return pal;
}

Bytes expected_colour_table(const Bytes& pal)
{
    Bytes table;
    for (int i = 0; i < 256; ++i)
        for (int c : {2, 1, 0, -1})
            table.push_back(c < 0 ? 0 : static_cast<unsigned char>(pal[3 * i + c] * 4));
    return table;
}

}  // namespace

TEST(BmpIdx, ColourTableIsBlueGreenRedZeroScaledByFour)
{
    const Bytes table = expected_colour_table(test_palette());
    // Entry 0 of the test palette is (0, 0, 63): 63 becomes 252, not 255.
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 4), (Bytes{252, 0, 0, 0}));
    EXPECT_EQ(Bytes(table.begin() + 4, table.begin() + 8), (Bytes{248, 4, 0, 0}));  // (64, 65, 62)
    EXPECT_EQ(table[8], 252);
}

TEST(BmpIdx, WholeFilesRowsBottomUpAndPadded)
{
    struct Case {
        int32_t width, height;
        uint32_t file_size;
    };
    const Bytes pal = test_palette();
    for (const Case& c : {Case{5, 2, 1094}, Case{4, 3, 1090}, Case{1, 1, 1082}, Case{6, 2, 1094}, Case{7, 1, 1086}}) {
        Bytes data(size_t(c.width) * c.height);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i + 1);  // every row different: row order shows
        const uint32_t padded = (uint32_t(c.width) + 3) / 4 * 4;
        Bytes expected = concat({headers(c.file_size, 1078, c.width, c.height, 8), expected_colour_table(pal)});
        for (int32_t row = c.height - 1; row >= 0; --row) {
            expected.insert(expected.end(), data.begin() + row * c.width, data.begin() + (row + 1) * c.width);
            expected.insert(expected.end(), padded - uint32_t(c.width), 0);
        }
        TempDir dir;
        write_bmp_idx(dir.file("out.bmp").c_str(), c.width, c.height, pal.data(), data.data(), 0, 1, 2, 4);
        EXPECT_EQ(dir.read("out.bmp"), expected) << c.width << "x" << c.height;
        EXPECT_EQ(expected.size(), c.file_size);
    }
}

// Rows are copied in blocks where the buffers have room: every width and
// height around the block size must still give exactly its rows.
TEST(BmpIdx, RowsOfManySizes)
{
    const Bytes pal = test_palette();
    BMP_BUFFER buffer;  // kept across the sizes, as the programs keep it
    for (int32_t width : {1, 2, 3, 5, 15, 16, 17, 31, 33, 64, 100, 255}) {
        for (int32_t height : {1, 2, 3, 17, 40}) {
            Bytes data(size_t(width) * height);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<unsigned char>(i * 7 + i / 251);
            const uint32_t padded = (uint32_t(width) + 3) / 4 * 4;
            Bytes rows;
            for (int32_t row = height - 1; row >= 0; --row) {
                rows.insert(rows.end(), data.begin() + row * width, data.begin() + (row + 1) * width);
                rows.insert(rows.end(), padded - uint32_t(width), 0);
            }
            ASSERT_EQ(build_bmp_idx(buffer, width, height, pal.data(), data.data(), 0, 1, 2, 4), BMP_OK);
            EXPECT_EQ(Bytes(buffer.image.begin() + 1078, buffer.image.end()), rows) << width << "x" << height;
        }
    }
}

TEST(BmpIdx, ComponentPositionsAndFactorAreTheCallers)
{
    Bytes pal(768, 0);
    pal[0] = 1;  // red
    pal[1] = 2;  // green
    pal[2] = 3;  // blue
    const unsigned char pixel = 0;
    BMP_BUFFER buffer;
    ASSERT_EQ(build_bmp_idx(buffer, 1, 1, pal.data(), &pixel, 2, 1, 0, 1), BMP_OK);
    // blue slot takes pal[0], green pal[1], red pal[2]
    EXPECT_EQ(Bytes(buffer.image.begin() + 54, buffer.image.begin() + 58), (Bytes{1, 2, 3, 0}));
    // A buffer kept across files makes its colour table again for another palette or arguments.
    ASSERT_EQ(build_bmp_idx(buffer, 1, 1, pal.data(), &pixel, 0, 1, 2, 1), BMP_OK);
    EXPECT_EQ(Bytes(buffer.image.begin() + 54, buffer.image.begin() + 58), (Bytes{3, 2, 1, 0}));
    Bytes other = pal;
    other[1] = 9;
    ASSERT_EQ(build_bmp_idx(buffer, 1, 1, other.data(), &pixel, 0, 1, 2, 1), BMP_OK);
    EXPECT_EQ(Bytes(buffer.image.begin() + 54, buffer.image.begin() + 58), (Bytes{3, 9, 1, 0}));
}

TEST(BmpIdx, EmptyPictureIsHeadersAndColourTableOnly)
{
    const Bytes pal = test_palette();
    TempDir dir;
    write_bmp_idx(dir.file("w0.bmp").c_str(), 0, 5, pal.data(), nullptr, 0, 1, 2, 4);
    EXPECT_EQ(dir.read("w0.bmp"), concat({headers(1078, 1078, 0, 5, 8), expected_colour_table(pal)}));
    write_bmp_idx(dir.file("h0.bmp").c_str(), 8, 0, pal.data(), nullptr, 0, 1, 2, 4);
    EXPECT_EQ(dir.read("h0.bmp"), concat({headers(1078, 1078, 8, 0, 8), expected_colour_table(pal)}));
}

TEST(Bmp24, WholeFiles)
{
    TempDir dir;
    const Bytes one = {0x10, 0x20, 0x30};
    write_bmp_24b(dir.file("one.bmp").c_str(), 1, 1, one.data());
    EXPECT_EQ(dir.read("one.bmp"), concat({headers(58, 54, 1, 1, 24), one, Bytes{0}}));

    // 2x2: rows of 6 bytes padded to 8, bottom row first.
    const Bytes four = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    write_bmp_24b(dir.file("four.bmp").c_str(), 2, 2, four.data());
    EXPECT_EQ(dir.read("four.bmp"),
              concat({headers(70, 54, 2, 2, 24), Bytes{7, 8, 9, 10, 11, 12, 0, 0}, Bytes{1, 2, 3, 4, 5, 6, 0, 0}}));

    // 4 pixels make 12 bytes: no padding.
    const Bytes row(12, 0xAB);
    write_bmp_24b(dir.file("row.bmp").c_str(), 4, 1, row.data());
    EXPECT_EQ(dir.read("row.bmp"), concat({headers(66, 54, 4, 1, 24), row}));
}

TEST(BmpFailures, SizesThatMakeNoFile)
{
    BMP_BUFFER buffer;
    const Bytes pal(768);
    TempDir dir;
    EXPECT_EQ(save_bmp_idx(buffer, dir.file("neg.bmp").c_str(), -1, 1, pal.data(), nullptr, 0, 1, 2, 4), BMP_BAD_SIZE);
    EXPECT_EQ(save_bmp_24b(buffer, dir.file("neg.bmp").c_str(), 1, -2, nullptr), BMP_BAD_SIZE);
    // 65536 x 65536 bytes cannot be described by the 32-bit size field.
    EXPECT_EQ(save_bmp_idx(buffer, dir.file("big.bmp").c_str(), 65536, 65536, pal.data(), nullptr, 0, 1, 2, 4),
              BMP_BAD_SIZE);
    EXPECT_TRUE(dir.files().empty());
}

// A link to a full device is written through and fails; the link is not
// the tool's to remove.
TEST(BmpFailures, AFullDiskEndsTheProgramAndKeepsALinkItWroteThrough)
{
    BMP_BUFFER buffer;
    const Bytes pal(768);
    const Bytes data(16 * 16, 7);
    TempDir dir;
    const std::string name = dir.file("full.bmp");
    ASSERT_EQ(symlink("/dev/full", name.c_str()), 0);
    EXPECT_EQ(save_bmp_idx(buffer, name.c_str(), 16, 16, pal.data(), data.data(), 0, 1, 2, 4), BMP_CANNOT_WRITE);
    EXPECT_EQ(dir.files(), std::set<std::string>{"full.bmp"});

    EXPECT_EXIT(write_bmp_24b(name.c_str(), 4, 4, data.data()), testing::ExitedWithCode(1), "");
    EXPECT_EQ(dir.files(), std::set<std::string>{"full.bmp"});
    struct stat st;
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(BmpFailures, AFileThatCannotBeCreatedEndsTheProgram)
{
    BMP_BUFFER buffer;
    const Bytes pal(768);
    TempDir dir;
    // A folder of that name cannot be opened for writing, even by root.
    ASSERT_EQ(mkdir(dir.file("taken.bmp").c_str(), 0700), 0);
    EXPECT_EQ(save_bmp_idx(buffer, dir.file("taken.bmp").c_str(), 1, 1, pal.data(), pal.data(), 0, 1, 2, 4),
              BMP_CANNOT_CREATE);
    EXPECT_EXIT(write_bmp_idx(dir.file("taken.bmp").c_str(), 1, 1, pal.data(), pal.data(), 0, 1, 2, 4),
                testing::ExitedWithCode(1), "");
}
