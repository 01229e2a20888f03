// pixdumpj as a user runs it: whole standard output, exit codes and files.
#include <gtest/gtest.h>

#include "testdata/builders.h"
#include "tests/support/expected_bmp.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::concat;
using namespace testing_support;

namespace {

// The macro has to expand to a string: the path of the program that each test below starts.
const std::string kExe = PIXDUMPJ_EXE;
const std::string kBanner = testing_support::classic_banner("Zephrin Engine JTY/TAB Pair Extractor");
// The tool opens the palette, then the TAB file, then the JTY file, and this text appears in full
// only when all three open. The cases with a missing file spell out their own shorter beginning,
// because the output breaks off at the failing step.
const std::string kLoaded = "Loading palette ...Done.\nReading TAB file ...Done.\nReading JTY file ...Done.\n\n";
// Expected after every run that gets past loading, even when no bitmap is written.
const std::string kExtracted = "Extracting images into bitmaps...completed.\n";

// Two pictures of 2 x 2 and 3 x 1; 14 bytes of JTY file.
struct Jty {
    Bytes jty;
    // Offsets of the two pictures from the start of the file: 2, just after the leading word, and
    // 9.
    uint32_t a, b;
};
// The leading word is one more than the picture count the tool reports: 3 is reported as 2
// pictures and 5 as 4. A word of 0 is reported as 4bpp content instead. The pictures take 7 and 5
// bytes, so 2 + 7 + 5 gives the 14 bytes in the expected totals.
Jty jty_file(uint16_t word = 3)
{
    pixfmt::PixelFile jty(word);
    const uint32_t a = jty.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"1.", "23"})));
    const uint32_t b = jty.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"456"})));
    return {jty.bytes(), a, b};
}

// The names must match the arguments "s" and "c" of the cases, to which the tool adds the
// extensions itself. Cases that need a file to be absent build their map by hand.
std::map<std::string, Bytes> files(const Bytes& tab, const Bytes& jty)
{
    return {{"s.tab", tab}, {"s.jty", jty}, {"c.pal", pixfmt::sample_palette()}};
}

// Each progress text starts with a carriage return and has no newline, so a terminal overwrites
// it; a newline appears only after a skip or an error message. The offset is six hexadecimal
// digits: 14 is shown as 00000e.
const std::string kTwoPictures = "\rPreparing picture     0 from 000002, 2x2...\rPreparing picture     1 from 000009, 3x1...";

}  // namespace

TEST(Pixdumpj, RunsOverAFixtureTable)
{
    const Jty j = jty_file();
    // An entry takes 16 bytes, so this table has 32. Adding 8 bytes gives the 40-byte case, where
    // the half entry brings a warning but no third picture.
    const Bytes two = pixfmt::jty_tab_file({{j.a, 2, 2}, {j.b, 3, 1}}, 0x30);
    // The processed total is the 2-byte leading word plus the bytes read for each picture, so a
    // table without entries gives 2 of 14 and 12 skipped. Skipped pictures add nothing: 2 + 5
    // gives 7. Bytes read twice count twice: in the last case 2 + 7 + 7 + 6 gives 22, which is 8
    // more than the file has and is reported as overlap. A skipped picture still uses up its
    // number, hence pic0003 alone in the case with three skips.
    const std::vector<ToolCase> cases = {
        {"one argument", {"s"}, {},
         kBanner + "Not enought parameters.\nUsage:\n  pixdumpj <datafile> <palfile>\nOutput: pic????.bmp\n", 1, {},
         nullptr},
        {"missing palette: nothing else is opened", {"s", "c"}, {{"s.tab", two}, {"s.jty", j.jty}},
         kBanner + "Loading palette ...\nError - Cannot open PAL file: c.pal\n", 11, {}, nullptr},
        {"missing JTY after the TAB file was read", {"s", "c"}, {{"s.tab", two}, {"c.pal", pixfmt::sample_palette()}},
         kBanner + "Loading palette ...Done.\nReading TAB file ...Done.\nReading JTY file ...\n"
                   "Error - Cannot open JTY file: s.jty\n",
         21, {}, nullptr},
        {"TAB of 32 bytes: two pictures, the first is pic0000", {"s", "c"}, files(two, j.jty),
         kBanner + kLoaded + "The TAB file informs of 2 pictures.\nThe JTY file informs of 2 pictures.\n"
                             "Decoding images ..." + kTwoPictures + "\rImages decoded, 0 skipped, 0 errors.\nDone.\n"
                             "Processed 14 of 14 bytes of JTY file.\nBytes skipped: 0\n" + kExtracted,
         0, bmp_names({0, 1}), nullptr},
        {"TAB of 40 bytes: two pictures and the warning", {"s", "c"}, files(concat({two, Bytes(8, 0xAB)}), j.jty),
         kBanner + kLoaded + "The TAB file informs of 2 pictures.\n"
                             "Warning - the TAB file contains incomplete entry at end.\n The truncated entry will be skipped.\n"
                             "The JTY file informs of 2 pictures.\n"
                             "Decoding images ..." + kTwoPictures + "\rImages decoded, 0 skipped, 0 errors.\nDone.\n"
                             "Processed 14 of 14 bytes of JTY file.\nBytes skipped: 0\n" + kExtracted,
         0, bmp_names({0, 1}), nullptr},
        {"TAB of 15 bytes: no pictures and the warning", {"s", "c"}, files(Bytes(15, 1), j.jty),
         kBanner + kLoaded + "The TAB file informs of 0 pictures.\n"
                             "Warning - the TAB file contains incomplete entry at end.\n The truncated entry will be skipped.\n"
                             "The JTY file informs of 2 pictures.\nDecoding images ..."
                             "\rImages decoded, 0 skipped, 0 errors.\nDone.\n"
                             "Processed 2 of 14 bytes of JTY file.\nBytes skipped: 12\n" + kExtracted,
         0, {}, nullptr},
        {"empty TAB: no warning, nothing written", {"s", "c"}, files({}, j.jty),
         kBanner + kLoaded + "The TAB file informs of 0 pictures.\nThe JTY file informs of 2 pictures.\n"
                             "Decoding images ...\rImages decoded, 0 skipped, 0 errors.\nDone.\n"
                             "Processed 2 of 14 bytes of JTY file.\nBytes skipped: 12\n" + kExtracted,
         0, {}, nullptr},
        {"an offset at the JTY length and zero sizes are skipped; numbers are kept", {"s", "c"},
         files(pixfmt::jty_tab_file({{14, 1, 1}, {j.a, 0, 2}, {j.a, 2, 0}, {j.b, 3, 1}}), jty_file(0).jty),
         kBanner + kLoaded + "The TAB file informs of 4 pictures.\n"
                             "The JTY file informs of 4bpp content.\nWarning - this is 8bpp extractor!\n"
                             "Decoding images ..."
                             "\rPreparing picture     0 from 00000e, 1x1... Skipped - Picture offset out of JTY filesize.\n"
                             "\rPreparing picture     1 from 000002, 0x2... Skipped - Picture dimensions are invalid.\n"
                             "\rPreparing picture     2 from 000002, 2x0... Skipped - Picture dimensions are invalid.\n"
                             "\rPreparing picture     3 from 000009, 3x1..."
                             "\rImages decoded, 3 skipped, 0 errors.\nDone.\n"
                             "Processed 7 of 14 bytes of JTY file.\nBytes skipped: 7\n" + kExtracted,
         0, bmp_names({3}), nullptr},
        {"first word 5 declares 4; a truncated picture names the DAT buffer; shared bytes overlap", {"s", "c"},
         files(pixfmt::jty_tab_file({{j.a, 2, 2}, {j.a, 2, 2}, {j.b, 3, 2}}), jty_file(5).jty),
         kBanner + kLoaded + "The TAB file informs of 3 pictures.\nThe JTY file informs of 4 pictures.\n"
                             "Decoding images ...\rPreparing picture     0 from 000002, 2x2..."
                             "\rPreparing picture     1 from 000002, 2x2..."
                             "\rPreparing picture     2 from 000009, 3x2... Error - end of DAT buffer, picture truncated.\n"
                             "\rImages decoded, 0 skipped, 1 errors.\nDone.\n"
                             "Processed 22 of 14 bytes of JTY file.\nBytes overlapping: 8\n" + kExtracted,
         0, bmp_names({0, 1, 2}), nullptr},
    };
    for (const ToolCase& c : cases)
        expect_tool_case(kExe, c);
}

// Bytes 6 to 15 of an entry change nothing: the same output and the same files.
TEST(Pixdumpj, UnusedEntryBytesAndWrittenPictures)
{
    const Jty j = jty_file();
    std::vector<Bytes> outputs;
    // Both runs get the same offsets and sizes and differ only in the filler. The directory is new
    // each time, so a bitmap left by the first run can't satisfy the second.
    for (unsigned char filler : {0x00, 0x77}) {
        TempDir dir;
        dir.write(files(pixfmt::jty_tab_file({{j.a, 2, 2}, {j.b, 3, 1}}, filler), j.jty));
        const testing_support::ToolRun run = testing_support::run_tool(kExe, {"s", "c"}, dir.path());
        // A fatal check: after a failed run there is no point in reading the bitmaps, and the
        // comparison below would index an output that was never stored.
        ASSERT_EQ(run.exit_code, 0);
        // The dot in the picture's first row comes out as pixel value 0.
        EXPECT_EQ(dir.read("pic0000.bmp"), testing_support::expected_bmp(2, 2, {1, 0, 2, 3}));
        EXPECT_EQ(dir.read("pic0001.bmp"), testing_support::expected_bmp(3, 1, {4, 5, 6}));
        outputs.push_back(Bytes(run.out.begin(), run.out.end()));
    }
    // Compared after the loop, since it needs the standard output of both runs.
    EXPECT_EQ(outputs[0], outputs[1]);
}
