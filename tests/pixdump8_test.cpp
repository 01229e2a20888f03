// pixdump8 as a user runs it: whole standard output, exit code and files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testdata/builders.h"
#include "tests/support/expected_bmp.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::Rle8;
using namespace testing_support;

namespace {

// Runs the pixdump8 program in a temporary directory on small DAT/TAB pairs built in memory, and
// compares what it prints and leaves behind. Several cases share one pair of five pictures and its
// expected transcript, kMixedOut, while with_palette adds the palette that the tool loads before
// anything else. The text constants build on each other and are initialised from top to bottom, so
// kBanner, kToTab and kToDecoding must stay above the ones that use them. One table covers how
// each stage can end the run; the later tests cover the pixels, numbering past four digits and
// output to a terminal.
const std::string kExe = PIXDUMP8_EXE;
const std::string kBanner = testing_support::classic_banner("Zephrin Engine DAT/TAB Pair Extractor for 8bpp graphic");
const std::string kUsage =
    "Not enought parameters.\nUsage:\n  pixdump8 <datafile> <palfile>\nOutput: pic????.bmp\n";
// Stops in the middle of a line, because the tool prints a stage's outcome after its name: a case
// goes on with "Done.\n" or with "\nError - ...".
const std::string kToTab = "Loading palette ...Done.\nReading TAB file ...";
const std::string kToDecoding = kToTab + "Done.\nReading DAT file ...Done.\n\n";

// Five pictures: clean, offset at the DAT length, zero width, colour leak, truncated.
struct Mixed {
    Bytes tab, dat;
};
// Appends each picture's data and uses the offset returned for its TAB entry. The DAT comes to 18
// bytes: 2 before the first picture, 9 for clean, 4 for leak and 3 for cut. kMixedOut repeats
// these offsets and sizes as text, so a change here has to be carried over there.
Mixed mixed_pair()
{
    pixfmt::PixelFile dat(4);
    const uint32_t clean = dat.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"12.", ".34"})));  // at 2
    // The run claims three pixels while the entry below gives the picture a width of 2, so the
    // third one falls outside the row.
    const uint32_t leak = dat.append(Rle8().raw({0x03, 7, 8}).end_row());                              // at 11
    // The count promises four pixels and the file ends after two. This has to be appended last,
    // since data after it would supply the missing pixels.
    const uint32_t cut = dat.append(Bytes{0x04, 5, 6});                                                 // at 15
    // dat.length() is read after the last append, so it is 18, the first offset past the data,
    // printed as 000012. The zero-width entry borrows clean's valid offset, which leaves its
    // dimensions as the only reason to skip it.
    return {pixfmt::tab_file({{clean, 3, 2}, {dat.length(), 1, 1}, {clean, 0, 5}, {leak, 2, 1}, {cut, 4, 1}}),
            dat.bytes()};
}

// A progress line starts with "\r" and a clean picture adds no newline, so the next line
// overwrites it; a skip or an error ends its line and stays visible. The closing lines set the
// bytes processed against the file size: 21 of 18 gives 3 overlapping, and 2 of 5 in a later case
// gives 3 skipped.
const std::string kMixedOut = kBanner + kToDecoding +
                              "The TAB file informs of 5 pictures.\n"
                              "The DAT file informs of 3 pictures with 8bpp.\n"
                              "Decoding images ..."
                              "\rPreparing picture     0 from 000002, 3x2..."
                              "\rPreparing picture     1 from 000012, 1x1... Skipped - Picture offset out of DAT filesize.\n"
                              "\rPreparing picture     2 from 000002, 0x5... Skipped - Picture dimensions are invalid.\n"
                              "\rPreparing picture     3 from 00000b, 2x1... Error - colour leak out of picture size.\n"
                              "\rPreparing picture     4 from 00000f, 4x1... Error - end of DAT buffer, picture truncated.\n"
                              "\rImages decoded, 2 skipped, 2 errors.\n"
                              "Done.\n"
                              "Processed 21 of 18 bytes of DAT file.\n"
                              "Bytes overlapping: 3\n";

std::map<std::string, Bytes> with_palette(std::map<std::string, Bytes> files)
{
    files["p.pal"] = pixfmt::sample_palette();
    return files;
}

}  // namespace

// Exit codes are not unique to a stage: 11 stands for a missing palette and for a missing TAB, and
// 1 for missing arguments and for a bitmap that cannot be written. Skipped or damaged pictures do
// not make the run fail, so the mixed pair still exits with 0.
TEST(Pixdump8, StagesAndTheirExitCodes)
{
    const Mixed m = mixed_pair();
    // A single six-byte entry is reported as 0 pictures: the first entry of a TAB is not counted
    // as one.
    const Bytes six_bytes_tab(6, 0);
    // Leaking and truncated pictures are written although they count as errors; skipped ones leave
    // a gap in the numbers, hence 0, 3, 4. A directory in the place of pic0003.bmp makes opening
    // it fail, while a link to /dev/full opens and then refuses the data, so that name stays in
    // the listing. Either way the run ends before pic0004.bmp.
    const std::vector<ToolCase> cases = {
        {"no arguments", {}, {}, kBanner + kUsage, 1, {}, nullptr},
        {"one argument", {"pair"}, with_palette({{"pair.tab", m.tab}, {"pair.dat", m.dat}}), kBanner + kUsage, 1, {},
         nullptr},
        {"missing palette: nothing else is opened", {"pair", "none"}, {{"pair.tab", m.tab}},
         kBanner + "Loading palette ...\nError - Cannot open PAL file: none.pal\n", 11, {}, nullptr},
        {"palette of 767 bytes", {"pair", "p"}, {{"p.pal", Bytes(767, 1)}},
         kBanner + "Loading palette ...\nError - Cannot read 256 colors from PAL file: p.pal\n", 12, {}, nullptr},
        {"missing TAB", {"pair", "p"}, with_palette({{"pair.dat", m.dat}}),
         kBanner + kToTab + "\nError - Cannot open TAB file: pair.tab\n", 11, {}, nullptr},
        {"TAB of 5 bytes", {"pair", "p"}, with_palette({{"pair.tab", Bytes(5, 0)}, {"pair.dat", m.dat}}),
         kBanner + kToTab + "\nError - Loading TAB file pair.tab returned fail code 2\n", 19, {}, nullptr},
        {"missing DAT", {"pair", "p"}, with_palette({{"pair.tab", m.tab}}),
         kBanner + kToTab + "Done.\nReading DAT file ...\nError - Cannot open DAT file: pair.dat\n", 21, {}, nullptr},
        {"a pair without pictures writes nothing", {"pair", "p"},
         with_palette({{"pair.tab", six_bytes_tab}, {"pair.dat", Bytes{1, 0, 9, 9, 9}}}),
         kBanner + kToDecoding +
             "The TAB file informs of 0 pictures.\nThe DAT file informs of 0 pictures with 8bpp.\n"
             "Decoding images ...\rImages decoded, 0 skipped, 0 errors.\nDone.\n"
             "Processed 2 of 5 bytes of DAT file.\nBytes skipped: 3\n"
             "Extracting images into bitmaps...completed.\n",
         0, {}, nullptr},
        {"an incomplete last TAB entry and 4bpp content are warned of", {"dir/pair", "p"},
         with_palette({{"dir/pair.tab", pixfmt::concat({pixfmt::tab_file({{2, 1, 1}}), Bytes{9, 9, 9}})},
                       {"dir/pair.dat", Bytes{0, 0, 0x01, 0x2A, 0x00}}}),
         kBanner + "Loading palette ...Done.\nReading TAB file ...Done.\nReading DAT file ...Done.\n\n" +
             "The TAB file informs of 1 pictures.\n"
             "Warning - the TAB file contains incomplete entry at end.\n The truncated entry will be skipped.\n"
             "The DAT file informs of 4bpp content.\nWarning - this is 8bpp extractor!\n"
             "Decoding images ...\rPreparing picture     0 from 000002, 1x1...\rImages decoded, 0 skipped, 0 errors.\n"
             "Done.\nProcessed 5 of 5 bytes of DAT file.\nBytes skipped: 0\n"
             "Extracting images into bitmaps...completed.\n",
         0, bmp_names({0}), nullptr},
        {"an empty DAT file: every picture out of its size", {"pair", "p"},
         with_palette({{"pair.tab", pixfmt::tab_file({{0, 1, 1}})}, {"pair.dat", Bytes{}}}),
         kBanner + kToDecoding +
             "The TAB file informs of 1 pictures.\nThe DAT file informs of 65278 pictures with 8bpp.\n"
             "Decoding images ...\rPreparing picture     0 from 000000, 1x1... Skipped - Picture offset out of DAT "
             "filesize.\n\rImages decoded, 1 skipped, 0 errors.\nDone.\n"
             "Processed 2 of 0 bytes of DAT file.\nBytes overlapping: 2\n"
             "Extracting images into bitmaps...completed.\n",
         0, {}, nullptr},
        {"clean, skipped, leaking and truncated pictures", {"pair", "p"},
         with_palette({{"pair.tab", m.tab}, {"pair.dat", m.dat}}),
         kMixedOut + "Extracting images into bitmaps...completed.\n", 0, bmp_names({0, 3, 4}), nullptr},
        {"a file that cannot be created ends the run", {"pair", "p"},
         with_palette({{"pair.tab", m.tab}, {"pair.dat", m.dat}}),
         kMixedOut + "Extracting images into bitmaps...\nCan't open file pic0003.bmp. Aborting.\n", 1, bmp_names({0}),
         [](const TempDir& d) { mkdir(d.file("pic0003.bmp").c_str(), 0700); }},
        posix_only({"a full disk behind a link: the link stays, those before too", {"pair", "p"},
         with_palette({{"pair.tab", m.tab}, {"pair.dat", m.dat}}),
         kMixedOut + "Extracting images into bitmaps...\nCan't write file pic0003.bmp. Aborting.\n", 1,
         bmp_names({0, 3}), [](const TempDir& d) { ASSERT_EQ(symlink("/dev/full", d.file("pic0003.bmp").c_str()), 0); }}),
    };
    for (const ToolCase& c : cases)
        expect_tool_case(kExe, c);
}

TEST(Pixdump8, WrittenPicturesAreTheDecodedPixels)
{
    const Mixed m = mixed_pair();
    const ToolCase c = {"mixed", {"pair", "p"}, with_palette({{"pair.tab", m.tab}, {"pair.dat", m.dat}}),
                        kMixedOut + "Extracting images into bitmaps...completed.\n", 0, bmp_names({0, 3, 4}), nullptr};
    expect_tool_case(kExe, c, [](const TempDir& dir) {
        // Transparent pixels come out as palette index 0.
        EXPECT_EQ(dir.read("pic0000.bmp"), expected_bmp(3, 2, {1, 2, 0, 0, 3, 4}));
        // The pixel past the width is dropped and the two inside it are kept.
        EXPECT_EQ(dir.read("pic0003.bmp"), expected_bmp(2, 1, {7, 8}));
        // The two pixels the data never reached are 0, the same as transparent ones.
        EXPECT_EQ(dir.read("pic0004.bmp"), expected_bmp(4, 1, {5, 6, 0, 0}));
    });
}

TEST(Pixdump8, PictureTenThousandGetsFiveDigits)
{
    // Entries 0 to 9999 have width 0 and are skipped, so the one added next, number 10000, is the
    // only one to give a file.
    std::vector<pixfmt::IndexEntry> entries(10000, pixfmt::IndexEntry{2, 0, 1});
    entries.push_back({2, 1, 1});
    TempDir dir;
    dir.write("p.pal", pixfmt::sample_palette());
    dir.write("big.tab", pixfmt::tab_file(entries));
    dir.write("big.dat", Bytes{2, 0, 0x01, 0x09, 0x00});
    const testing_support::ToolRun run = testing_support::run_tool(kExe, {"big", "p"}, dir.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"p.pal", "big.tab", "big.dat", "pic10000.bmp"}));
    EXPECT_EQ(dir.read("pic10000.bmp"), expected_bmp(1, 1, {9}));
}

// On a terminal the progress lines are flushed as they change; the bytes are
// those written into a pipe (the terminal turns each "\n" into "\r\n").
TEST(Pixdump8, TheSameBytesOnATerminal)
{
    if (testing_support::running_windows_tools() || access("/usr/bin/script", X_OK) != 0)
        GTEST_SKIP() << "needs script(1) from util-linux and the native tools";
    const Mixed m = mixed_pair();
    TempDir dir;
    dir.write(with_palette({{"pair.tab", m.tab}, {"pair.dat", m.dat}}));
    // script runs the command on a pseudo-terminal: -q drops its own messages, -e passes on the
    // tool's exit code, -c takes the command as one string, and /dev/null discards the typescript.
    const testing_support::ToolRun run =
        testing_support::run_tool("/usr/bin/script", {"-qec", kExe + " pair p", "/dev/null"}, dir.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(testing_support::with_unix_newlines(run.out), kMixedOut + "Extracting images into bitmaps...completed.\n");
}
