// The byte-order functions, bit tests, RNC test, names and palette loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "common/bits.h"
#include "common/byte_buffer.h"
#include "common/byteorder.h"
#include "common/files.h"
#include "common/name_lookup.h"
#include "common/palette.h"
#include "common/rnc.h"
#include "common/stdio_file.h"
#include "common/tool_stages.h"
#include "tests/support/tool_run.h"

using pixfmt::Bytes;
using testing_support::TempDir;

// The short reader takes two bytes and never goes negative, while the long readers take four and
// give a signed result: bytes FF FF are 65535 as a short, and FF FF FF FF is -1 as a long.
TEST(ByteOrder, BufferReaders)
{
    struct Case {
        Bytes bytes;
        uint32_t short_le;
        int32_t long_le;
        int32_t long_be;
    };
    // In the last row the 0x80 is the top byte in little-endian order, so the value is 0x80000000
    // or INT32_MIN; in big-endian order it is the lowest byte, 128. The short reader sees just the
    // two zeros before it.
    const Case cases[] = {
        {{0x34, 0x12, 0x00, 0x00}, 0x1234, 0x1234, 0x34120000},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 65535, -1, -1},
        {{0x01, 0x00, 0x00, 0x00}, 1, 1, 1 << 24},
        {{0x00, 0x00, 0x00, 0x01}, 0, 1 << 24, 1},
        {{0x00, 0x00, 0x00, 0x80}, 0, INT32_MIN, 128},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_short_le_buf(c.bytes.data()), c.short_le);
        EXPECT_EQ(read_long_le_buf(c.bytes.data()), c.long_le);
        EXPECT_EQ(read_long_be_buf(c.bytes.data()), c.long_be);
    }
}

// Values too wide for the field are cut, not refused: 0x51234 loses its 5 and is stored as 34 12,
// and -1 becomes FF FF.
TEST(ByteOrder, BufferWritersKeepTheLowBits)
{
    unsigned char b[4] = {};
    write_short_le_buf(b, -1);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0xFF, 0xFF}));
    write_short_le_buf(b, 0x51234);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0x34, 0x12}));
    write_short_be_buf(b, 0x1234);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0x12, 0x34}));
    write_long_le_buf(b, 0x12345678);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
    write_long_be_buf(b, 0x12345678);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
}

TEST(ByteOrder, FileWritersAndReadersRoundTrip)
{
    TempDir dir;
    {
        // The inner block ends the writer's life before the file is read back; bytes still waiting
        // in its stdio buffer would be missing from dir.read.
        StdioFile out = open_stdio_file(dir.file("w").c_str(), "wb");
        write_short_le_file(out.get(), 0x71234);
        write_long_le_file(out.get(), 0xCAFEBABE);
    }
    EXPECT_EQ(dir.read("w"), (Bytes{0x34, 0x12, 0xBE, 0xBA, 0xFE, 0xCA}));
    StdioFile in = open_stdio_file(dir.file("w").c_str(), "rb");
    // The reads follow the order of the writes, each starting where the last one stopped: 2 bytes,
    // then 4, which leaves the position at 6.
    EXPECT_EQ(read_short_le_file(in.get()), 0x1234);
    // 0xCAFEBABE has its top bit set, so it comes back as a negative int32_t and the expected
    // value needs the cast.
    EXPECT_EQ(read_long_le_file(in.get()), int32_t(0xCAFEBABE));
    EXPECT_EQ(ftell(in.get()), 6);
}

// A missing byte counts as -1 in the sum.
TEST(ByteOrder, FileReadersAtTheEndOfTheStream)
{
    struct Case {
        Bytes file;
        int32_t long_le;
        uint32_t short_le;
    };
    // For the empty file the long is -1 - 256 - 65536 - 16777216 = -16843009. The short is -1 -
    // 256 = -257, kept to 16 bits: 65536 - 257 = 65279. With 0x41 alone it is 65 - 256 = -191, or
    // 0xFF41.
    const Case cases[] = {
        {{}, -16843009, 65279},
        {{0x41}, 0x41 - 0x01010100, 0xFF41},
        {{0x01, 0x02}, 0x0201 - 0x01010000, 0x0201},
        {{0x01, 0x02, 0x03}, 0x030201 - 0x01000000, 0x0201},
        {{0x01, 0x02, 0x03, 0x04}, 0x04030201, 0x0201},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write("f", c.file);
        StdioFile a = open_stdio_file(dir.file("f").c_str(), "rb");
        EXPECT_EQ(read_long_le_file(a.get()), c.long_le) << "file of " << c.file.size() << " bytes";
        // A missing top byte takes away 0x01000000, more than the three lower bytes can add
        // (0xFFFFFF at most), so a long cut short is negative. The reverse does not hold: four
        // bytes of FF also read as -1.
        if (c.file.size() < 4) {
            EXPECT_LT(c.long_le, 0);
        }
        // Opened anew so that the short is read from the start, with no end-of-file state left by
        // the long read.
        StdioFile b = open_stdio_file(dir.file("f").c_str(), "rb");
        EXPECT_EQ(read_short_le_file(b.get()), c.short_le) << "file of " << c.file.size() << " bytes";
    }
}

// Bits count from the lowest, and the result is 0 or 1 rather than the masked value: bit 7 of 0x80
// gives 1, not 128. A bit number outside the byte, such as 8 or -1, gives 0.
TEST(Bits, NthBit)
{
    EXPECT_EQ(nth_bit(0x80, 7), 1);
    EXPECT_EQ(nth_bit(0x80, 6), 0);
    EXPECT_EQ(nth_bit(0x80, 8), 0);
    EXPECT_EQ(nth_bit(0x80, -1), 0);
    EXPECT_EQ(nth_bit(0x100, 0), 0);
    EXPECT_EQ(nth_bit(0x101, 0), 1);
    // The set bits lie at the two ends of the 32. Counting from the low bit of the first byte
    // would give 0 for bit 0, since 0x80 has that bit clear. Numbers outside 0 to 31 must give 0.
    const unsigned char four[4] = {0x80, 0x00, 0x00, 0x01};
    EXPECT_EQ(nth_bit_fourbytes(four, 0), 1);
    EXPECT_EQ(nth_bit_fourbytes(four, 31), 1);
    EXPECT_EQ(nth_bit_fourbytes(four, 24), 0);
    EXPECT_EQ(nth_bit_fourbytes(four, 32), 0);
    EXPECT_EQ(nth_bit_fourbytes(four, -1), 0);
}

// The result is the fourth byte for methods 1 and 2. A right signature followed by 0 gives 255, so
// a nonzero result does not by itself mean a known method; 0 means the letters, which must be
// capitals, are not there.
TEST(Rnc, Signature)
{
    const unsigned char m1[4] = {'R', 'N', 'C', 1}, m2[4] = {'R', 'N', 'C', 2}, m0[4] = {'R', 'N', 'C', 0},
                        lower[4] = {'r', 'n', 'c', 1};
    EXPECT_EQ(rnc_compressed_buf(m1), 1);
    EXPECT_EQ(rnc_compressed_buf(m2), 2);
    EXPECT_EQ(rnc_compressed_buf(m0), 255);
    EXPECT_EQ(rnc_compressed_buf(lower), 0);
}

TEST(Rnc, FileTestIsAtThePositionAndRestoresIt)
{
    TempDir dir;
    dir.write("short", Bytes{'R', 'N', 'C'});
    StdioFile s = open_stdio_file(dir.file("short").c_str(), "rb");
    EXPECT_EQ(rnc_compressed_file(s.get()), 0);
    EXPECT_EQ(ftell(s.get()), 0);
    // Looking for a fourth byte in a three-byte file sets the end-of-file flag, which must be
    // clear again so that the caller can go on reading.
    EXPECT_EQ(feof(s.get()), 0);

    Bytes at10(20, 'x');
    // Four bytes are copied, without the string's closing zero. The signature then fills offsets
    // 10 to 13, so the test at position 0 finds only 'x' bytes.
    memcpy(at10.data() + 10, "RNC\x01", 4);
    dir.write("at10", at10);
    StdioFile f = open_stdio_file(dir.file("at10").c_str(), "rb");
    EXPECT_EQ(rnc_compressed_file(f.get()), 0);
    fseek(f.get(), 10, SEEK_SET);
    EXPECT_EQ(rnc_compressed_file(f.get()), 1);
    EXPECT_EQ(ftell(f.get()), 10);
}

TEST(Files, Lengths)
{
    TempDir dir;
    Bytes hundred(100);
    hundred[10] = 0x5A;
    dir.write("f", hundred);
    EXPECT_EQ(file_length(dir.file("f").c_str()), 100);
    EXPECT_EQ(file_length(dir.file("missing").c_str()), -1);
    EXPECT_EQ(file_length_opened(nullptr), -1);
    StdioFile f = open_stdio_file(dir.file("f").c_str(), "rb");
    // The length must be that of the whole file, not of the 90 bytes left. The marked byte at
    // offset 10 is read next only if the position was put back.
    fseek(f.get(), 10, SEEK_SET);
    EXPECT_EQ(file_length_opened(f.get()), 100);
    EXPECT_EQ(fgetc(f.get()), 0x5A);
}

// A backslash separates only when the path has no forward slash: "x/y\\z.dat" gives "y\\z.dat". A
// path that ends in its separator gives an empty name, not null.
TEST(Files, FilenameFromPath)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"a/b/c.dat", "c.dat"}, {"a\\b\\c.dat", "c.dat"}, {"c.dat", "c.dat"},   {"a/b/", ""},
        {"a\\b\\", ""},         {"x/y\\z.dat", "y\\z.dat"}, {"x\\y/z.dat", "z.dat"}, {"", ""},
    };
    for (const Case& c : cases) {
        const char* got = filename_from_path(c.path);
        EXPECT_STREQ(got, c.name) << c.path;
        // The name is not a copy, so it lives only as long as the path does. For "a/b/" it points
        // at the path's closing zero, hence the upper bound is included.
        EXPECT_TRUE(got >= c.path && got <= c.path + strlen(c.path)) << "a pointer into the path";
    }
    EXPECT_EQ(filename_from_path(nullptr), nullptr);
}

// A full palette is 256 entries of 3 bytes, 768 in all. Result 0 means all were read, 2 that the
// file was too short and 1 that it could not be opened.
TEST(Palette, FileSizes)
{
    TempDir dir;
    struct Case {
        size_t size;
        int32_t result;
    };
    for (const Case& c : {Case{767, 2}, Case{768, 0}, Case{1000, 0}, Case{0, 2}}) {
        Bytes file(c.size);
        for (size_t i = 0; i < c.size; ++i)
            file[i] = static_cast<unsigned char>(i * 7);
        dir.write("p.pal", file);
        // One byte more than the palette needs, to catch a write past its end when the file has
        // 1000 bytes.
        unsigned char palette[768 + 1];
        memset(palette, 0xEE, sizeof palette);
        EXPECT_EQ(read_palette_rgb(palette, dir.file("p.pal").c_str(), 256), c.result) << c.size << " bytes";
        // A short file still leaves its bytes in the buffer: after result 2 with 767 bytes, those
        // 767 are already written over, so a caller cannot count on its old palette.
        const size_t used = c.size < 768 ? c.size : 768;
        EXPECT_EQ(Bytes(palette, palette + used), Bytes(file.begin(), file.begin() + long(used)));
        EXPECT_EQ(palette[768], 0xEE) << "nothing past 768 bytes";
    }
    unsigned char untouched[768];
    memset(untouched, 0xEE, sizeof untouched);
    EXPECT_EQ(read_palette_rgb(untouched, dir.file("missing.pal").c_str(), 256), 1);
    EXPECT_EQ(untouched[0], 0xEE);
}

// The number is padded to at least four digits and grows beyond that, so 10000 is not cut. The
// 600-letter base shows that long names are not cut either.
TEST(ToolStages, Names)
{
    EXPECT_EQ(picture_file_name(0), "pic0000.bmp");
    EXPECT_EQ(picture_file_name(412), "pic0412.bmp");
    EXPECT_EQ(picture_file_name(9999), "pic9999.bmp");
    EXPECT_EQ(picture_file_name(10000), "pic10000.bmp");
    EXPECT_EQ(input_file_name("dir/base", ".tab"), "dir/base.tab");
    const std::string long_base(600, 'n');
    EXPECT_EQ(input_file_name(long_base.c_str(), ".dat"), long_base + ".dat");
}

// A folder as a disc copy leaves it, and the names a program builds.
TEST(NameLookup, FindsTheOneNameThatMatchesIgnoringCase)
{
    TempDir dir;
    // "two.PAL" and "Two.pal", like "exact.dat" and "EXACT.DAT", can stand side by side only on a
    // file system that tells case apart.
    for (const char* name : {"SAMPLE8.TAB", "sub/Mixed.Pal", "two.PAL", "Two.pal", "exact.dat", "EXACT.DAT", "GONE.INF"})
        dir.write(name, {1});
    // This link leads nowhere, so the name typed exactly is in the folder but opens no file; the
    // lookup must pass over it and find GONE.INF.
    ASSERT_EQ(symlink("nowhere", dir.file("gone.inf").c_str()), 0);
    struct Case {
        std::string wanted;
        int result;
        std::string found;
    };
    // An exact name wins even when another differs only in case, as with exact.dat. Without one,
    // two matches are ambiguous and neither is picked. Only the last part of the path is replaced,
    // so "sub//" keeps both slashes.
    const Case cases[] = {
        {"SAMPLE8.TAB", FILE_LOOKUP_EXACT, "SAMPLE8.TAB"},
        {"sample8.tab", FILE_LOOKUP_OTHER_CASE, "SAMPLE8.TAB"},
        {"Sample8.Tab", FILE_LOOKUP_OTHER_CASE, "SAMPLE8.TAB"},
        {"sub/mixed.pal", FILE_LOOKUP_OTHER_CASE, "sub/Mixed.Pal"},
        {"sub//MIXED.PAL", FILE_LOOKUP_OTHER_CASE, "sub//Mixed.Pal"},
        {"two.pal", FILE_LOOKUP_AMBIGUOUS, "two.pal"},
        {"exact.dat", FILE_LOOKUP_EXACT, "exact.dat"},
        {"gone.inf", FILE_LOOKUP_OTHER_CASE, "GONE.INF"},
        {"missing.tab", FILE_LOOKUP_NONE, "missing.tab"},
        {"sample8.ta", FILE_LOOKUP_NONE, "sample8.ta"},
        {"no/such/folder.tab", FILE_LOOKUP_NONE, "no/such/folder.tab"},
        // The folder is taken as written.
        {"SUB/mixed.pal", FILE_LOOKUP_NONE, "SUB/mixed.pal"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that the name is set for every result: when nothing or more
        // than one file matches, it must be the wanted path itself.
        std::string found = "left over";
        EXPECT_EQ(find_input_file(dir.file(c.wanted), &found), c.result) << c.wanted;
        EXPECT_EQ(found, dir.file(c.found)) << c.wanted;
    }
}

// Both refused pairs differ just in bit 0x20, as the two cases of an ASCII letter do, so flipping
// that bit without checking for a letter would wrongly match them.
TEST(NameLookup, OnlyAsciiLettersMatchIgnoringCase)
{
    EXPECT_TRUE(names_equal_ignoring_case("SAMPLE8.TAB", "sample8.tab"));
    EXPECT_TRUE(names_equal_ignoring_case("", ""));
    EXPECT_FALSE(names_equal_ignoring_case("a", "ab"));
    EXPECT_FALSE(names_equal_ignoring_case("@[", "`{"));       // a bit apart from a letter, not letters
    EXPECT_FALSE(names_equal_ignoring_case("\xC3\x89", "\xC3\xA9"));  // UTF-8 capital and small e acute
    EXPECT_TRUE(ends_with_ignoring_case("sample8.TAB", ".tab"));
    EXPECT_FALSE(ends_with_ignoring_case("tab", ".tab"));
}

TEST(ToolStages, BaseNamesGivenWithTheirExtension)
{
    TempDir dir;
    for (const char* name : {"p.tab", "p.dat", "q.tab.tab", "q.tab.dat", "CAPS.TAB.TAB"})
        dir.write(name, {1});
    struct Case {
        std::string argument, base;
    };
    // The extension comes off in any case, and the rest keeps its own: "P.TAB" gives "P". It stays
    // if adding an extension to the name as typed finds a file, as q.tab.tab does for "q.tab". The
    // shortened name need not exist: "none.tab" gives "none".
    const Case cases[] = {
        {"p", "p"},
        {"p.tab", "p"},
        {"p.TAB", "p"},
        {"p.Dat", "p"},
        {"P.TAB", "P"},
        {"q.tab", "q.tab"},        // its names exist as built: taken as typed
        {"caps.tab", "caps.tab"},  // as typed, its TAB is found ignoring case
        {"p.jty", "p.jty"},        // not an extension this program appends
        {"none.tab", "none"},
        {".tab", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input_base_name(dir.file(c.argument).c_str(), {".tab", ".dat"}), dir.file(c.base)) << c.argument;
}

// A measured file is read into the room reserved for its length: whole, and
// without the buffer growing past it for the block that finds the end (a
// pair's 45 MB pixel file once took twice its size that way).
TEST(Files, MeasuredFileReadWholeIntoItsOwnRoom)
{
    TempDir dir;
    for (const size_t size : {size_t(0), size_t(1), size_t(1) << 20, (size_t(3) << 20) + 5}) {
        pixfmt::Bytes data(size);
        // i * 7 alone repeats every 256 bytes, so a block put in the wrong place could go unseen;
        // i / 251 shifts the pattern along the file.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<unsigned char>(i * 7 + i / 251);
        dir.write("f.bin", data);
        ByteBuffer read;
        // Starting values that differ from the expected results, so a call that leaves the length
        // unset is noticed.
        int64_t length = -2;
        int error = -1;
        ASSERT_EQ(read_whole_file_within(dir.file("f.bin").c_str(), SIZE_MAX, &read, &length, &error), 0) << size;
        EXPECT_EQ(length, int64_t(size));
        // The sizes are compared first, which keeps std::equal from running past the end of data.
        EXPECT_TRUE(read.size() == size && std::equal(read.begin(), read.end(), data.begin())) << size;
        // The one spare byte leaves room for the read that finds the end of the file.
        EXPECT_LE(read.capacity(), size + 1) << size;
    }
}

// The whole-file reader stops at the byte after the size it measured, and
// at its limit: a file whose size reads as 0 and that never ends is refused
// holding that one byte, a device is not read, and a file longer than the
// limit is refused before a byte of it is read.
TEST(Files, ReadWholeStopsAtTheMeasuredSizeAndTheLimit)
{
#ifdef _WIN32
    GTEST_SKIP() << "no /proc or /dev here";
#else
    TempDir dir;
    dir.write("f.bin", pixfmt::Bytes(100, 7));
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/pagemap", dir.file("endless").c_str()), 0);
    struct Case {
        const char* name;
        size_t limit;
        int result;
        int64_t length;
    };
    // The limit is inclusive: 100 bytes pass at 100 and are refused at 99 with result 4, the
    // length still reported. The device gives 1 and no length. SIZE_MAX sets no useful bound, so
    // the last two rows must be stopped by other checks.
    const Case cases[] = {
        {"f.bin", 100, 0, 100},
        {"f.bin", 99, 4, 100},
        {"zero", SIZE_MAX, 1, -1},
        {"endless", SIZE_MAX, 5, 0},
    };
    for (const Case& c : cases) {
        // Some systems do not have this file or do not let it be read; the case is then passed
        // over, as the open would fail for another reason.
        if (std::string(c.name) == "endless" && access("/proc/self/pagemap", R_OK) != 0)
            continue;
        ByteBuffer read;
        int64_t length = -2;
        int error = -1;
        EXPECT_EQ(read_whole_file_within(dir.file(c.name).c_str(), c.limit, &read, &length, &error), c.result)
            << c.name << " " << c.limit;
        EXPECT_EQ(length, c.length) << c.name;
        // Only the first case succeeds, with its 100 bytes; each refusal must leave the buffer
        // empty.
        EXPECT_EQ(read.size(), c.result == 0 ? size_t(100) : size_t(0)) << c.name;
        EXPECT_LE(read.capacity(), size_t(101)) << c.name;
    }
#endif
}
