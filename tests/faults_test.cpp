// Faults of the user's machine, for every tool: inputs that cannot be read or
// are too long for the formats, an output folder that cannot be written, a
// disk that fills. Each gives its message and exit code and leaves no
// incomplete BMP file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testdata/builders.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using testing_support::bmp_names;
using testing_support::expect_tool_case;
using testing_support::posix_only;
using testing_support::TempDir;
using testing_support::ToolCase;

namespace {

// The whole output of a tool is compared, so the banners hold each line break, including the one
// before the title.
const std::string kBanner8 =
    "\nZephrin Engine DAT/TAB Pair Extractor for 8bpp graphic\n-------------------------------\n";
const std::string kBannerJ = "\nZephrin Engine JTY/TAB Pair Extractor\n-------------------------------\n";
const std::string kBanner4 =
    "\nZephrin Engine DAT/TAB Pair Extractor for 4bpp graphic\n-------------------------------\n";
const std::string kBannerA = "\nZephrin Vantorix Level Sprites extractor\n-------------------------------\n";

// One 1 x 1 picture of colour 5 at offset 2, as 8bpp and as 4bpp.
const Bytes kDat8 = {2, 0, 0x01, 0x05, 0x00};
// The entry's numbers are offset, width and height; the output below shows them again as "from
// 000002, 1x1".
const Bytes kTab8 = pixfmt::tab_file({{2, 1, 1}});
const Bytes kDat4 = {0, 0, 0x00, 0xFF, 0, 0xFF, 0};
// The same offset 2, but 8 pixels wide and 1 high, which the 4bpp tool prints as "8 x  1".
const Bytes kTab4 = pixfmt::tab_file({{2, 8, 1}});

// What a good pair prints between the palette or INF lines and the extraction. The progress texts
// start with a carriage return: they overwrite each other on a terminal, but all of them stay in
// the captured output.
const std::string kPair8Out =
    "Reading TAB file ...Done.\nReading DAT file ...Done.\n\nThe TAB file informs of 1 pictures.\n"
    "The DAT file informs of 1 pictures with 8bpp.\nDecoding images ...\rPreparing picture     0 from 000002, 1x1..."
    "\rImages decoded, 0 skipped, 0 errors.\nDone.\nProcessed 5 of 5 bytes of DAT file.\nBytes skipped: 0\n";
const std::string kPairJOut =
    "Reading TAB file ...Done.\nReading JTY file ...Done.\n\nThe TAB file informs of 1 pictures.\n"
    "The JTY file informs of 1 pictures.\nDecoding images ...\rPreparing picture     0 from 000002, 1x1..."
    "\rImages decoded, 0 skipped, 0 errors.\nDone.\nProcessed 5 of 5 bytes of JTY file.\nBytes skipped: 0\n";
// Two lines, each ending in a line break. The test of a DAT file that cannot be opened cuts the
// text after the first, as the second is printed once that file has been read.
const std::string kHead4 = "The TAB file informs of 1 pictures.\nThe DAT file informs of 4bpp content.\n";

// Modulo 2^32 these lengths are a valid empty TAB and a valid DAT of one word.
constexpr off_t kBigTab = (off_t(1) << 32) + 6;
// The shift needs an off_t of 64 bits. The length is 4294967298, of which 32 bits would keep just
// 2.
constexpr off_t kBigData = (off_t(1) << 32) + 2;

// One run with one input made too long. The other inputs stay small and valid, so the tool gets as
// far as the long file.
struct LargeCase {
    std::string exe;
    std::vector<std::string> args;
    std::string big;  // the file made 4 GiB long
    off_t size;
    std::string out;
    int exit_code;
};

const std::string kPaletteDone = "Loading palette ...Done.\n";

// A full set of good inputs for the 8bpp tools. The INF file is empty on purpose: Actordump finds
// one group in it, numbered 0.
std::map<std::string, Bytes> inputs8()
{
    return {{"a.tab", kTab8}, {"a.dat", kDat8}, {"a.inf", {}}, {"c.pal", pixfmt::sample_palette()}};
}

// Returns a step that puts a folder where the tool looks for a file: the name exists, yet it
// cannot be read as a file. The name is captured by value because the step runs after this call
// has returned.
auto folder(const std::string& name)
{
    return [name](const TempDir& d) { ASSERT_EQ(mkdir(d.file(name).c_str(), 0755), 0); };
}
// Opening /dev/full works but each write to it fails for lack of room, so the tool gets past
// opening the BMP file and must report "Can't write" rather than "Can't open".
auto full_disk(const std::string& name)
{
    return [name](const TempDir& d) { ASSERT_EQ(symlink("/dev/full", d.file(name).c_str()), 0); };
}
// The folder is read-only for the tool, which runs without root's rights.
void read_only(const TempDir& d)
{
    // Mode 0555 still lets the tool enter the folder and read its inputs; just the creation of a
    // BMP file fails.
    ASSERT_EQ(chmod(d.path().c_str(), 0555), 0);
}
// The folder is opened to all users first, so that a tool running as another user is stopped by
// the file's own mode of 0 and not by the folder.
auto unreadable(const std::string& name)
{
    return [name](const TempDir& d) {
        ASSERT_EQ(chmod(d.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(d.file(name).c_str(), 0), 0);
    };
}

// Root is not held back by permission bits: with its rights the tool would read the file or write
// the picture, and the case would fail. The case is taken by value, so it can be built in place
// and handed back changed.
ToolCase unprivileged(ToolCase c)
{
    c.unprivileged = true;
    return c;
}

}  // namespace

// The tool loads palette, TAB and DAT in this order, so each case expects the "Done" lines of the
// earlier steps and needs no files for the later ones. The exit code is 11 for the palette or the
// TAB file, 21 for the DAT file and 1 once the extraction has begun.
TEST(Faults, Pixdump8)
{
    const std::string exe = PIXDUMP8_EXE;
    const std::string palette_done = kBanner8 + "Loading palette ...Done.\n";
    const std::vector<ToolCase> cases = {
        {"a folder where the TAB file should be", {"x", "c"}, {{"c.pal", pixfmt::sample_palette()}},
         palette_done + "Reading TAB file ...\nError - Cannot open TAB file: x.tab\n", 11, {}, folder("x.tab")},
        {"a folder where the DAT file should be", {"x", "c"}, {{"x.tab", kTab8}, {"c.pal", pixfmt::sample_palette()}},
         palette_done + "Reading TAB file ...Done.\nReading DAT file ...\nError - Cannot open DAT file: x.dat\n", 21,
         {}, folder("x.dat")},
        {"a folder where the palette should be", {"a", "x"}, inputs8(),
         kBanner8 + "Loading palette ...\nError - Cannot open PAL file: x.pal\n", 11, {}, folder("x.pal")},
        unprivileged({"an unreadable DAT file", {"a", "c"}, inputs8(),
                      palette_done + "Reading TAB file ...Done.\nReading DAT file ...\n"
                                     "Error - Cannot open DAT file: a.dat\n",
                      21, {}, unreadable("a.dat")}),
        unprivileged({"a read-only output folder", {"a", "c"}, inputs8(),
                      palette_done + kPair8Out + "Extracting images into bitmaps...\nCan't open file pic0000.bmp. Aborting.\n",
                      1, {}, read_only}),
    };
    for (const ToolCase& c : cases)
        expect_tool_case(exe, c);
}

TEST(Faults, Pixdumpj)
{
    const std::string exe = PIXDUMPJ_EXE;
    // The pixel data is that of the 8bpp pair, but the index comes from a builder of its own for
    // JTY pairs.
    const std::map<std::string, Bytes> inputs = {
        {"a.tab", pixfmt::jty_tab_file({{2, 1, 1}})}, {"a.jty", kDat8}, {"c.pal", pixfmt::sample_palette()}};
    const std::string palette_done = kBannerJ + "Loading palette ...Done.\n";
    // The empty x.tab in the first case is enough, since the TAB step reports "Done" for it and
    // the tool goes on to the JTY file.
    const std::vector<ToolCase> cases = {
        {"a folder where the JTY file should be", {"x", "c"}, {{"x.tab", {}}, {"c.pal", pixfmt::sample_palette()}},
         palette_done + "Reading TAB file ...Done.\nReading JTY file ...\nError - Cannot open JTY file: x.jty\n", 21,
         {}, folder("x.jty")},
        posix_only({"a full disk", {"a", "c"}, inputs,
         palette_done + kPairJOut + "Extracting images into bitmaps...\nCan't write file pic0000.bmp. Aborting.\n", 1,
         {"pic0000.bmp"}, full_disk("pic0000.bmp")}),
        unprivileged({"an unreadable TAB file", {"a", "c"}, inputs,
                      palette_done + "Reading TAB file ...\nError - Cannot open TAB file: a.tab\n", 11, {},
                      unreadable("a.tab")}),
        unprivileged({"a read-only output folder", {"a", "c"}, inputs,
                      palette_done + kPairJOut + "Extracting images into bitmaps...\nCan't open file pic0000.bmp. Aborting.\n",
                      1, {}, read_only}),
    };
    for (const ToolCase& c : cases)
        expect_tool_case(exe, c);
}

TEST(Faults, Actordump)
{
    const std::string exe = ACTORDUMP_EXE;
    // The INF file is read between the palette and the TAB file, so these lines stand before the
    // pair's output in each case that gets beyond it.
    const std::string inf_done = kBannerA + "Loading palette ...Done.\nLoading INF ...Done.\nFound 1 groups.\n";
    // Group 0 holds just picture 0, hence the range 0...0. The text has no line break at its end,
    // which is why the messages that follow it start with one.
    const std::string extracting = "Extracting images from group 0 into bitmaps (0...0)...";
    const std::vector<ToolCase> cases = {
        {"a folder where the INF file should be", {"x", "c", "0"}, {{"c.pal", pixfmt::sample_palette()}},
         kBannerA + "Loading palette ...Done.\nLoading INF ...\nError - Cannot open INF file: x.inf\n", 31, {},
         folder("x.inf")},
        posix_only({"a full disk", {"a", "c", "0"}, inputs8(),
         inf_done + kPair8Out + extracting + "\nCan't write file pic0000.bmp. Aborting.\n", 1, {"pic0000.bmp"},
         full_disk("pic0000.bmp")}),
        unprivileged({"an unreadable INF file", {"a", "c", "0"}, inputs8(),
                      kBannerA + "Loading palette ...Done.\nLoading INF ...\nError - Cannot open INF file: a.inf\n", 31,
                      {}, unreadable("a.inf")}),
        unprivileged({"a read-only output folder", {"a", "c", "0"}, inputs8(),
                      inf_done + kPair8Out + extracting + "\nCan't open file pic0000.bmp. Aborting.\n", 1, {},
                      read_only}),
    };
    for (const ToolCase& c : cases)
        expect_tool_case(exe, c);
}

// This tool differs from the others: it opens the palette last, after TAB and DAT, and its exit
// code is 1 for each of these faults. The first two cases therefore need no palette file.
TEST(Faults, Pixdump4)
{
    const std::string exe = PIXDUMP4_EXE;
    const std::map<std::string, Bytes> inputs = {{"a.tab", kTab4}, {"a.dat", kDat4}, {"c.pal", pixfmt::sample_palette()}};
    const std::vector<ToolCase> cases = {
        {"a folder where the TAB file should be", {"x", "c"}, {}, kBanner4 + "Can't open TAB file x.tab.\n", 1, {},
         folder("x.tab")},
        {"a folder where the DAT file should be", {"a", "c"}, {{"a.tab", kTab4}},
         kBanner4 + kHead4.substr(0, kHead4.find('\n') + 1) + "Can't open DAT file a.dat.\n", 1, {}, folder("a.dat")},
        {"a folder where the palette should be", {"a", "x"}, inputs, kBanner4 + kHead4 + "Can't open palette file x.pal.\n",
         1, {}, folder("x.pal")},
        unprivileged({"an unreadable palette", {"a", "c"}, inputs, kBanner4 + kHead4 + "Can't open palette file c.pal.\n",
                      1, {}, unreadable("c.pal")}),
        unprivileged({"a read-only output folder", {"a", "c"}, inputs,
                      kBanner4 + kHead4 + "\rExtracting: picture number    0 (  8 x  1, 4bpp)"
                                          "\nCan't open file pic0000.bmp. Aborting.\n",
                      1, {}, read_only}),
    };
    for (const ToolCase& c : cases)
        expect_tool_case(exe, c);
}

// Inputs of 4 GiB or more: the formats hold 32-bit offsets and lengths, so
// such an index, pixel or INF file fails to load (code 2) instead of being
// read as its length modulo 2^32. The files are sparse: made by extending a
// small file, they take no room on disk.
TEST(Faults, InputsOf4GiBFailToLoad)
{
    // Code 2 in the text is the loader's own; the exit code depends on the file: 19 for TAB, 29
    // for DAT or JTY and 39 for INF, against 11, 21 and 31 where the file cannot be opened.
    const std::string tab_fails = "Reading TAB file ...\nError - Loading TAB file a.tab returned fail code 2\n";
    const std::string tab_done = "Reading TAB file ...Done.\n";
    const std::string inf_done = "Loading INF ...Done.\nFound 1 groups.\n";
    // Each tool is tried with each of its index, pixel and INF files in turn, and the expected
    // output stops at the long one.
    const std::vector<LargeCase> cases = {
        {PIXDUMP8_EXE, {"a", "p"}, "a.tab", kBigTab, kBanner8 + kPaletteDone + tab_fails, 19},
        {PIXDUMP8_EXE, {"a", "p"}, "a.dat", kBigData,
         kBanner8 + kPaletteDone + tab_done + "Reading DAT file ...\nError - Loading DAT file a.dat returned fail code 2\n",
         29},
        {PIXDUMPJ_EXE, {"a", "p"}, "a.tab", kBigTab, kBannerJ + kPaletteDone + tab_fails, 19},
        {PIXDUMPJ_EXE, {"a", "p"}, "a.jty", kBigData,
         kBannerJ + kPaletteDone + tab_done + "Reading JTY file ...\nError - Loading JTY file a.jty returned fail code 2\n",
         29},
        {ACTORDUMP_EXE, {"a", "p", "0"}, "a.inf", kBigTab,
         kBannerA + kPaletteDone + "Loading INF ...\nError - Loading INF file a.inf returned fail code 2\n", 39},
        {ACTORDUMP_EXE, {"a", "p", "0"}, "a.tab", kBigTab, kBannerA + kPaletteDone + inf_done + tab_fails, 19},
        {ACTORDUMP_EXE, {"a", "p", "0"}, "a.dat", kBigData,
         kBannerA + kPaletteDone + inf_done + tab_done +
             "Reading DAT file ...\nError - Loading DAT file a.dat returned fail code 2\n",
         29},
    };
    for (const LargeCase& c : cases) {
        // A new folder for each case, so that a file made long in one case is small again in the
        // next.
        TempDir dir;
        dir.write("p.pal", pixfmt::sample_palette());
        dir.write("a.tab", pixfmt::tab_file({{2, 1, 1}}));
        dir.write("a.jty", Bytes{2, 0, 0x01, 0x05, 0x00});
        dir.write("a.dat", Bytes{2, 0, 0x01, 0x05, 0x00});
        dir.write("a.inf", Bytes{});
        // Extending fills the file with zeros up to the new length. The skip ends the whole test
        // and not just this case, because a file system that refuses one such file would refuse
        // the others.
        if (truncate(dir.file(c.big).c_str(), c.size) != 0)
            GTEST_SKIP() << "the file system makes no file of 4 GiB here";
        const testing_support::ToolRun run = testing_support::run_tool(c.exe, c.args, dir.path());
        EXPECT_EQ(run.out, c.out) << c.exe << " with " << c.big;
        EXPECT_EQ(run.exit_code, c.exit_code) << c.exe << " with " << c.big;
        // The folder must hold the five inputs and nothing else: a load that fails may not leave a
        // BMP file behind.
        EXPECT_EQ(dir.files(), (std::set<std::string>{"p.pal", "a.tab", "a.jty", "a.dat", "a.inf"}));
        // Takes the length away again as soon as the run is checked, so the room is also given
        // back where the file system did not keep the file sparse.
        EXPECT_EQ(truncate(dir.file(c.big).c_str(), 0), 0);
    }
}
