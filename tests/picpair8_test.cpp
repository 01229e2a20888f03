// The TAB and DAT loaders, and the list builder's counts with and without reports.
#include <gtest/gtest.h>

#include <cstdio>

#include "testdata/builders.h"
#include "picpair8/picpair8.h"
#include "tests/support/tool_run.h"

using pixfmt::Bytes;
using testing_support::TempDir;

TEST(TabLoader, FileSizes)
{
    struct Case {
        size_t size;
        int result;
        int32_t count;
    };
    // The count is the number of whole six-byte entries less the leading one: 17 bytes give 17 / 6
    // - 1 = 1, and 18 bytes give 2. Under 6 bytes it comes to -1, which goes with result 2, while
    // a file of just the leading entry is a success with count 0.
    const Case cases[] = {{0, 2, -1}, {1, 2, -1}, {5, 2, -1}, {6, 0, 0},  {11, 0, 0},
                          {12, 0, 1}, {13, 0, 1}, {17, 0, 1}, {18, 0, 2}, {23, 0, 2}};
    TempDir dir;
    for (const Case& c : cases) {
        Bytes file(c.size);
        for (size_t i = 0; i < c.size; ++i)
            file[i] = static_cast<unsigned char>(0x10 + i);
        dir.write("t.tab", file);
        TABFILE tabf;
        EXPECT_EQ(read_tabfile_data(&tabf, dir.file("t.tab").c_str()), c.result) << c.size << " bytes";
        EXPECT_EQ(tabf.count, c.count) << c.size << " bytes";
        EXPECT_EQ(tabf.filelength, c.size);
        // A count of -1 has to become 0 before the cast, since size_t(-1) is the largest size_t.
        EXPECT_EQ(tabf.items.size(), size_t(c.count < 0 ? 0 : c.count));
        free_tabfile_data(&tabf);
        EXPECT_EQ(tabf.count, 0);
        EXPECT_EQ(tabf.filelength, 0u);
    }
}

TEST(TabLoader, EntriesAfterTheLeadingOne)
{
    TempDir dir;
    // The six 0xEE bytes fill the leading entry. Taken as an item, it would put offset 0xEEEEEEEE
    // in items[0] and raise the count to 3.
    dir.write("t.tab", pixfmt::tab_file({{0x12345678, 255, 1}, {0xFFFFFFFF, 0, 200}}, Bytes(6, 0xEE)));
    TABFILE tabf;
    ASSERT_EQ(read_tabfile_data(&tabf, dir.file("t.tab").c_str()), 0);
    ASSERT_EQ(tabf.count, 2);
    EXPECT_EQ(tabf.items[0].offset, 0x12345678u);
    EXPECT_EQ(tabf.items[0].width, 255u);
    EXPECT_EQ(tabf.items[0].height, 1u);
    EXPECT_EQ(tabf.items[1].offset, 0xFFFFFFFFu);
    EXPECT_EQ(tabf.items[1].width, 0u);
    EXPECT_EQ(tabf.items[1].height, 200u);
    TABFILE missing;
    // With 77 set beforehand, a loader that reset the count before it opened the file would show
    // up here.
    missing.count = 77;
    EXPECT_EQ(read_tabfile_data(&missing, dir.file("none.tab").c_str()), 1);
    EXPECT_EQ(missing.count, 77) << "record untouched";
}

TEST(DatLoader, HeaderWordAndLength)
{
    struct Case {
        Bytes file;
        int32_t count;
    };
    // The count is the first two bytes as a little-endian word, less 1, so word 0 gives -1 and not
    // 65535. Missing bytes act as -1 each: the single byte 7 gives 7 - 256 = -249, which is 0xFF07
    // in 16 bits, and an empty file gives -1 - 256 = -257, which is 65279. Neither counts as a
    // failure.
    const Case cases[] = {
        {{}, 65278},  // the word of an empty file reads as 65279
        {{0x00, 0x00, 0x55}, -1},
        {{0x01, 0x00}, 0},
        {{0x05, 0x00, 1, 2, 3}, 4},
        {{0xFF, 0xFF}, 65534},
        {{0x07}, 0xFF07 - 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write("d.dat", c.file);
        DATFILE datf;
        ASSERT_EQ(read_datfile_data(&datf, dir.file("d.dat").c_str()), 0);
        EXPECT_EQ(datf.count, c.count) << c.file.size() << " bytes";
        EXPECT_EQ(datf.filelength, c.file.size());
        EXPECT_EQ(Bytes(datf.data.begin(), datf.data.end()), c.file);
        free_datfile_data(&datf);
        EXPECT_TRUE(datf.data.empty());
    }
    DATFILE missing;
    EXPECT_EQ(read_datfile_data(&missing, dir.file("none.dat").c_str()), 1);
}

// Reports change nothing: lists, counters and results are the same silent.
TEST(ImageList, SilentBuildEqualsReportedBuild)
{
    pixfmt::PixelFile dat(4);
    const uint32_t a = dat.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"1.2", "345"})));
    const uint32_t b = dat.append(Bytes{0x05, 1, 2});  // runs off the end
    DATFILE datf;
    datf.data.assign(dat.bytes().begin(), dat.bytes().end());
    datf.filelength = dat.length();
    TABFILE tabf;
    tabf.items = {{a, 3, 2}, {datf.filelength, 1, 1}, {a, 0, 4}, {b, 2, 2}, {a, 3, 2}};
    tabf.count = int32_t(tabf.items.size());
    tabf.filelength = uint32_t(6 * tabf.items.size() + 6);

    IMAGELIST silent, reported;
    // The builder adds to the counter it is given, so the starting 2 reappears in the expected sum
    // below.
    uint32_t silent_count = 2, reported_count = 2;
    const int silent_result = read_dattab_images(&silent, &silent_count, &tabf, &datf, 0);
    FILE* saved = stdout;
    // The reports go to a temporary file that vanishes when closed. The saved stream must be put
    // back before anything else prints, or later output would go to a closed one.
    stdout = tmpfile();
    const int reported_result = read_dattab_images(&reported, &reported_count, &tabf, &datf, 1);
    fclose(stdout);
    stdout = saved;
    EXPECT_EQ(silent_result, 1);
    EXPECT_EQ(silent_result, reported_result);
    EXPECT_EQ(silent_count, reported_count);
    // Two decodes of the same picture count its bytes twice.
    EXPECT_EQ(silent_count, 2 + 2 * (b - a) + 5u);
    // Result 1 does not mean an empty list: skipped entries keep their slot, so a list index is
    // also the TAB index.
    ASSERT_EQ(silent.count, 5u);
    for (uint32_t i = 0; i < silent.count; ++i) {
        EXPECT_EQ(silent.items[i].width, reported.items[i].width);
        EXPECT_EQ(silent.items[i].data, reported.items[i].data);
        EXPECT_EQ(silent.items[i].alpha, reported.items[i].alpha);
    }
    EXPECT_EQ(silent.items[1].width, 0u) << "skipped: offset at the DAT length";
    EXPECT_EQ(silent.items[2].width, 0u) << "skipped: zero width";
    EXPECT_TRUE(silent.items[2].data.empty());
    free_dattab_images(&silent);
    EXPECT_EQ(silent.count, 0u);
    EXPECT_TRUE(silent.items.empty());
}
