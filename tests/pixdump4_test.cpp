// pixdump4 as a user runs it: the TAB walk's endings and messages, whole
// standard output, exit codes and files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/expected_bmp.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::chunk_4bpp;
using pixfmt::concat;
using namespace testing_support;

namespace {

const std::string kExe = PIXDUMP4_EXE;
const std::string kBanner = testing_support::classic_banner("Zephrin Engine DAT/TAB Pair Extractor for 4bpp graphic");
// Printed when the DAT file's first word is 0. Any other word is reported as that number less 1 of
// 8bpp pictures, with a warning, and the run goes on.
const std::string k4bpp = "The DAT file informs of 4bpp content.\n";
// Expected when the TAB length is not a multiple of 6, as with 5 or 19 bytes; an empty TAB file
// does not bring it.
const std::string kIncomplete = "Warning - the TAB file contains incomplete entry at end.\n";

// Picture A, 8 x 2 at offset 2; picture B, 16 x 1 at offset 12; 22 bytes.
Bytes dat_file()
{
    // After the two-byte header word come four chunks of five bytes, at offsets 2, 7, 12 and 17,
    // each holding eight pixels. The first argument is a mask whose set bits are transparent, and
    // the other four are colour planes worth 1, 2, 4 and 8, with the leftmost pixel in the top
    // bit. In the first chunk 0x81 makes the outer pixels transparent, and the pixel at bit 2 is
    // set in 0x55 and 0x0F but not in 0x33 or 0x01, so its colour is 1 + 4 = 5.
    return concat({Bytes{0, 0}, chunk_4bpp(0x81, 0x55, 0x33, 0x0F, 0x01), chunk_4bpp(0, 0xFF, 0xFF, 0xFF, 0xFF),
                   chunk_4bpp(0xF0, 0x0F, 0, 0, 0), chunk_4bpp(0x0F, 0, 0xF0, 0, 0)});
}
// With the leading entry this is 3 * 6 = 18 bytes, which the tool announces as 2 pictures.
const Bytes kTabAB = pixfmt::tab_file({{2, 8, 2}, {12, 16, 1}});

std::map<std::string, Bytes> pair(const Bytes& tab, const Bytes& dat = dat_file())
{
    // The tool is started with the bare names p and c and adds the extensions itself, so these
    // keys must match them.
    return {{"p.tab", tab}, {"p.dat", dat}, {"c.pal", pixfmt::sample_palette()}};
}

// Progress lines open with a carriage return and have no newline, so a terminal overwrites them
// while captured output holds them all in a row. Messages that follow must therefore bring their
// own line break.
const std::string kPictureA = "\rExtracting: picture number    0 (  8 x  2, 4bpp)";
const std::string kPicturesAB = kPictureA + "\rExtracting: picture number    1 ( 16 x  1, 4bpp)";

// The declared number is the TAB length / 6 - 1, hence -1 for a file under 6 bytes. An empty
// dat_line suits runs that stop before the DAT file has been read.
std::string head(int declared, bool incomplete = false, const std::string& dat_line = k4bpp)
{
    return kBanner + "The TAB file informs of " + std::to_string(declared) + " pictures.\n" +
           (incomplete ? kIncomplete : "") + dat_line;
}

// The processed total starts at 2 for the header word and grows by 5 for each chunk decoded, so it
// can pass the file length when pictures share data. 32 of 22 bytes gives a rest of -10 and the
// line "Bytes overlapping: 10"; an exact match is reported as 0 skipped.
std::string report(int processed, int length)
{
    const int rest = length - processed;
    return "\nExtraction complete.\nProcessed " + std::to_string(processed) + " of " + std::to_string(length) +
           " bytes of DAT file.\n" +
           (rest >= 0 ? "Bytes skipped: " + std::to_string(rest) : "Bytes overlapping: " + std::to_string(-rest)) +
           "\n";
}

}  // namespace

TEST(Pixdump4, StagesAndExitCodes)
{
    // Six bytes make this both a signature and a TAB file with only its leading entry, so 0
    // pictures are declared.
    const Bytes rnc = {'R', 'N', 'C', 1, 0, 0};
    // Files are opened in the order TAB, DAT, palette, and the expected text stops at the first
    // one missing, with exit code 1. In the signature case the DAT word is 'R' + 256 * 'N' = 82 +
    // 256 * 78 = 20050, reported as 20049 pictures. That DAT file has 4 bytes and no picture is
    // decoded, so the report is 2 of 4.
    const std::vector<ToolCase> cases = {
        {"no arguments", {}, {}, kBanner + "Not enought parameters.\nUsage:\n  pixdump4 <datafile> <palfile>\n"
                                           "Output: pic????.bmp\n", 1, {}, nullptr},
        {"missing TAB", {"p", "c"}, {}, kBanner + "Can't open TAB file p.tab.\n", 1, {}, nullptr},
        {"missing DAT", {"p", "c"}, {{"p.tab", kTabAB}}, head(2, false, "") + "Can't open DAT file p.dat.\n", 1, {}, nullptr},
        {"missing palette", {"p", "none"}, {{"p.tab", kTabAB}, {"p.dat", dat_file()}},
         head(2) + "Can't open palette file none.pal.\n", 1, {}, nullptr},
        {"RNC signatures are warned of and the run goes on", {"p", "c"},
         {{"p.tab", rnc}, {"p.dat", concat({Bytes{'R', 'N', 'C', 0}})}, {"c.pal", concat({rnc, Bytes(762, 0)})}},
         kBanner + "WARNING: TAB file seems to be RNC-compressed!\n         Decompress it first with DESQUISH!\n"
                   "The TAB file informs of 0 pictures.\n"
                   "WARNING: DAT file seems to be RNC-compressed!\n         Decompress it first with DESQUISH!\n"
                   "The DAT file informs of 20049 pictures with 8bpp.\nWarning - this is 4bpp extractor!\n"
                   "WARNING: PAL file seems to be RNC-compressed!\n         Decompress it first with DESQUISH!\n"
                   "\rExtracting: picture number    0\rPicture    1 does not exist, all files processed.      " +
             report(2, 4),
         0, {}, nullptr},
    };
    for (const ToolCase& c : cases)
        expect_tool_case(kExe, c);
}

TEST(Pixdump4, EndingsOfTheWalk)
{
    // The progress line numbers pictures from 0 but the closing message numbers them from 1, so 2
    // and 3 here are the same picture.
    const std::string end3 = "\rExtracting: picture number    2\rPicture    3 does not exist, all files processed.      ";
    // Size and depth are absent because they are printed only once the offset, width and height
    // have all been accepted.
    const std::string after2 = kPicturesAB + "\rExtracting: picture number    2";
    // The walk goes on until the TAB data runs out, whatever number was declared. A remainder of 1
    // to 3 bytes holds no whole offset and counts as the normal end. With 4 bytes the offset is
    // checked first, for its sign and then against the DAT length, and only then does the absent
    // width read as negative; with 5 bytes the height does. These endings all exit with 0 and
    // still print the report. In the width 20 case, 24 / 8 = 3 chunks give 2 + 15 = 17 bytes, and
    // width 0 adds nothing.
    const std::vector<ToolCase> cases = {
        {"N whole entries: the last read finds the end", {"p", "c"}, pair(kTabAB),
         head(2) + kPicturesAB + end3 + report(22, 22), 0, bmp_names({0, 1}), nullptr},
        {"empty TAB: no walk at all", {"p", "c"}, pair({}), head(-1) + report(2, 22), 0, {}, nullptr},
        {"TAB of 5 bytes", {"p", "c"}, pair(Bytes(5, 0)), head(-1, true) + report(2, 22), 0, {}, nullptr},
        {"TAB of 6 bytes", {"p", "c"}, pair(Bytes(6, 0)),
         head(0) + "\rExtracting: picture number    0\rPicture    1 does not exist, all files processed.      " +
             report(2, 22),
         0, {}, nullptr},
        {"trailing fragment of 1 byte", {"p", "c"}, pair(concat({kTabAB, Bytes{2}})),
         head(2, true) + kPicturesAB + end3 + report(22, 22), 0, bmp_names({0, 1}), nullptr},
        {"trailing fragment of 3 bytes", {"p", "c"}, pair(concat({kTabAB, Bytes{2, 0, 0}})),
         head(2, true) + kPicturesAB + end3 + report(22, 22), 0, bmp_names({0, 1}), nullptr},
        {"fragment of 4 bytes, a good offset: no width", {"p", "c"}, pair(concat({kTabAB, pixfmt::le32(2)})),
         head(2, true) + after2 + "\nError - negative width in TAB file, ending.\n" + report(22, 22), 0,
         bmp_names({0, 1}), nullptr},
        {"fragment of 4 bytes, a negative offset", {"p", "c"}, pair(concat({kTabAB, pixfmt::le32(0xFFFFFFFF)})),
         head(2, true) + after2 + "\nError - negative offset in TAB file, ending.\n" + report(22, 22), 0,
         bmp_names({0, 1}), nullptr},
        {"fragment of 4 bytes, an offset at the DAT length", {"p", "c"}, pair(concat({kTabAB, pixfmt::le32(22)})),
         head(2, true) + after2 +
             "\nError - TAB offset for picture 3 greater than DAT file.\nInput file type is probably unsupported, "
             "ending.\n" +
             report(22, 22),
         0, bmp_names({0, 1}), nullptr},
        {"fragment of 5 bytes: a width without a height writes nothing", {"p", "c"},
         pair(concat({kTabAB, pixfmt::le32(2), Bytes{8}})),
         head(2, true) + after2 + "\nError - negative height in TAB file, ending.\n" + report(22, 22), 0,
         bmp_names({0, 1}), nullptr},
        {"a negative offset inside the file", {"p", "c"},
         pair(pixfmt::tab_file({{2, 8, 2}, {0x80000000, 8, 1}, {12, 16, 1}})),
         head(3) + kPictureA + "\rExtracting: picture number    1\nError - negative offset in TAB file, ending.\n" +
             report(12, 22),
         0, bmp_names({0}), nullptr},
        {"empty DAT: the offset test ends the walk at picture 1", {"p", "c"}, pair(kTabAB, {}),
         head(2, false, "The DAT file informs of 65278 pictures with 8bpp.\nWarning - this is 4bpp extractor!\n") +
             "\rExtracting: picture number    0\nError - TAB offset for picture 1 greater than DAT file.\n"
             "Input file type is probably unsupported, ending.\n" +
             report(2, 0),
         0, {}, nullptr},
        {"DAT word 5 names 4 pictures; the pictures are still 4bpp", {"p", "c"},
         pair(kTabAB, [] {
             // Only the low byte of the header word changes, so 5 - 1 = 4 pictures are announced
             // while the chunks from offset 2 stay as they were.
             Bytes dat = dat_file();
             dat[0] = 5;
             return dat;
         }()),
         head(2, false, "The DAT file informs of 4 pictures with 8bpp.\nWarning - this is 4bpp extractor!\n") +
             kPicturesAB + end3 + report(22, 22),
         0, bmp_names({0, 1}), nullptr},
        {"shared offsets count twice", {"p", "c"}, pair(pixfmt::tab_file({{2, 8, 2}, {2, 16, 1}, {12, 16, 1}})),
         head(3) + kPictureA + "\rExtracting: picture number    1 ( 16 x  1, 4bpp)" +
             "\rExtracting: picture number    2 ( 16 x  1, 4bpp)\rExtracting: picture number    3"
             "\rPicture    4 does not exist, all files processed.      " +
             report(32, 22),
         0, bmp_names({0, 1, 2}), nullptr},
        {"width 20 is raised to 24; width 0 writes a BMP without pixels", {"p", "c"},
         pair(pixfmt::tab_file({{2, 20, 1}, {2, 0, 3}})),
         head(2) + "\rExtracting: picture number    0 ( 20 x  1, 4bpp)"
                   "\nWarning - image width is not multiplication of 8. Fixing width.\n"
                   "\rExtracting: picture number    1 (  0 x  3, 4bpp)" +
             end3 + report(17, 22),
         0, bmp_names({0, 1}), nullptr},
        posix_only({"a full disk behind a link ends the run with exit code 1, the link kept", {"p", "c"}, pair(kTabAB),
         head(2) + kPicturesAB + "\nCan't write file pic0001.bmp. Aborting.\n", 1, bmp_names({0, 1}),
         [](const TempDir& d) { ASSERT_EQ(symlink("/dev/full", d.file("pic0001.bmp").c_str()), 0); }}),
        {"a file that cannot be created ends the run with exit code 1", {"p", "c"}, pair(kTabAB),
         head(2) + kPictureA + "\nCan't open file pic0000.bmp. Aborting.\n", 1, {},
         [](const TempDir& d) { mkdir(d.file("pic0000.bmp").c_str(), 0700); }},
    };
    // The last two cases fail at different steps: /dev/full can be opened but refuses the data,
    // while a directory cannot be opened for writing at all. Both end the run without a report.
    for (const ToolCase& c : cases)
        expect_tool_case(kExe, c);
}

TEST(Pixdump4, WrittenPictures)
{
    // The fourth entry needs 16 * 2 / 8 = 4 chunks, or 20 bytes from offset 17, of which the
    // 22-byte file has only 5.
    const Bytes tab = pixfmt::tab_file({{2, 8, 2}, {12, 16, 1}, {2, 20, 1}, {17, 16, 2}, {2, 0, 3}});
    // A short palette leaves the missing entries 0.
    Bytes short_pal = pixfmt::sample_palette();
    // 700 bytes hold 233 whole three-byte entries and the first byte of the next. The tool gets
    // this short file, while the pictures are compared with the version padded to 768 = 256 * 3
    // bytes.
    short_pal.resize(700);
    Bytes pal = short_pal;
    pal.resize(768, 0);
    TempDir dir;
    for (const auto& [name, bytes] : pair(tab))
        dir.write(name, name == "c.pal" ? short_pal : bytes);
    // Nothing below makes sense after a failed run, so this stops the test at once.
    ASSERT_EQ(testing_support::run_tool(kExe, {"p", "c"}, dir.path()).exit_code, 0);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"p.tab", "p.dat", "c.pal", "pic0000.bmp", "pic0001.bmp",
                                                  "pic0002.bmp", "pic0003.bmp", "pic0004.bmp"}));
    // Four planes give colours 0 to 15 only, so 255 cannot clash with a drawn pixel.
    const unsigned char F = 255;  // the fill under transparent pixels
    EXPECT_EQ(dir.read("pic0000.bmp"),
              expected_bmp(8, 2, concat({Bytes{F, 1, 2, 3, 4, 5, 6, F}, Bytes(8, 15)}), pal));
    // The masks 0xF0 and 0x0F make the outer four pixels on each side transparent, leaving colour
    // 1 from the first plane and colour 2 from the second.
    EXPECT_EQ(dir.read("pic0001.bmp"), expected_bmp(16, 1, Bytes{F, F, F, F, 1, 1, 1, 1, 2, 2, 2, 2, F, F, F, F}, pal));
    // Width 20 raised to 24: three chunks, the rows' last 4 pixels of the second chunk transparent.
    EXPECT_EQ(dir.read("pic0002.bmp"),
              expected_bmp(24, 1, concat({Bytes{F, 1, 2, 3, 4, 5, 6, F}, Bytes(8, 15), Bytes{F, F, F, F, 1, 1, 1, 1}}),
                           pal));
    // 16 x 2 from offset 17, the file's last chunk: all after it is past the end, opaque index 0.
    EXPECT_EQ(dir.read("pic0003.bmp"),
              expected_bmp(16, 2, concat({Bytes{2, 2, 2, 2, F, F, F, F}, Bytes(8, 0), Bytes(16, 0)}), pal));
    EXPECT_EQ(dir.read("pic0004.bmp"), expected_bmp(0, 3, {}, pal));
}

// The walk holds lengths and offsets as signed 32-bit values: a TAB or DAT
// file of 2^31 bytes or more is refused as one that cannot be opened, never
// measured as a negative length or as its length modulo 2^32. The files
// are sparse: their length costs no disk.
TEST(Pixdump4, InputsOf2GiBOrMoreAreRefused)
{
    struct Case {
        std::string what, file;
        int64_t length;
        std::string out;
        int exit_code;
        std::set<std::string> written;
    };
    const std::string no_tab = kBanner + "Can't open TAB file p.tab.\n";
    const std::string no_dat = head(2, false, "") + "Can't open DAT file p.dat.\n";
    const int64_t two_gib = int64_t{1} << 31;
    // The first case is the largest length a signed 32-bit value can hold and must still work. The
    // lengths past 4 GiB are chosen by their remainder: modulo 2^32 they become 22 and 24, the
    // true sizes of the small DAT and TAB files written first, so a truncated length would look
    // perfectly normal.
    const Case cases[] = {
        {"a DAT file of 2^31 - 1 bytes is read", "p.dat", two_gib - 1,
         head(2) + kPicturesAB + "\rExtracting: picture number    2\rPicture    3 does not exist, all files processed.      " +
             report(22, int(two_gib - 1)),
         0, bmp_names({0, 1})},
        {"a DAT file of 2^31 bytes", "p.dat", two_gib, no_dat, 1, {}},
        {"a DAT file of 3 GiB", "p.dat", 3 * (two_gib / 2), no_dat, 1, {}},
        {"a DAT file of 4 GiB + 22 bytes", "p.dat", 2 * two_gib + 22, no_dat, 1, {}},
        {"a TAB file of 2^31 bytes", "p.tab", two_gib, no_tab, 1, {}},
        {"a TAB file of 4 GiB + 24 bytes", "p.tab", 2 * two_gib + 24, no_tab, 1, {}},
    };
    // Should the refusal fail, a negative offset ends the walk before the zeros that follow.
    const Bytes tab = concat({kTabAB, pixfmt::le32(0xFFFFFFFF), Bytes{0, 0}});
    for (const Case& c : cases) {
        // A fresh directory for each case keeps the first case's pictures out of the later
        // listings.
        TempDir dir;
        dir.write(pair(c.file == "p.tab" ? tab : kTabAB));
        // Lengthening a file this way fills it with zeros and keeps the small content at its
        // start. Where that is refused, the skip leaves the whole test, not just this case.
        if (truncate(dir.file(c.file).c_str(), off_t(c.length)) != 0)
            GTEST_SKIP() << "the file system of " << dir.path() << " holds no sparse file of " << c.length << " bytes";
        const testing_support::ToolRun run = testing_support::run_tool(kExe, {"p", "c"}, dir.path());
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
        std::set<std::string> files = c.written;
        // The inputs must still be there after the run, and a refused one must leave no picture
        // behind.
        files.insert({"p.tab", "p.dat", "c.pal"});
        EXPECT_EQ(dir.files(), files) << c.what;
        struct stat st;
        // A failed stat would leave st unset, so the length is compared only after this has
        // passed.
        ASSERT_EQ(stat(dir.file(c.file).c_str(), &st), 0);
        // The tool must leave the oversized input at its full length.
        EXPECT_EQ(int64_t{st.st_size}, c.length) << c.what;
    }
}
