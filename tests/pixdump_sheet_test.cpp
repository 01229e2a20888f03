// pixdump sheet and extract --gallery run as a user runs them: the sheet's
// every pixel for a small pair with an asymmetric picture, damaged ones and
// a skipped entry, with and without --alpha and --scale; the split of a
// tall pair into several sheets; the command line's errors, conflicts and
// failed writes; the gallery page beside an extraction.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/pixdump_cases.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/sheet_drawing.h"
#include "tests/support/tool_case.h"

using namespace testing_support::pairs;
using testing_support::failing;
using testing_support::TempDir;
using testing_support::usage;
using testing_support::ToolCase;
using testing_support::ToolRun;

namespace {

// Path of the program under test, taken from a macro that must be defined when this file is
// compiled. Every case here starts this executable as a separate process, so the tests see its
// output, exit code and files, not its functions.
const std::string kExe = PIXDUMP_EXE;

// Reads a sheet back from the case's folder and turns it into text, one string a pixel row and one
// character a pixel. The colours are matched through the scaled palette, so a sheet written with
// other palette scaling would not compare equal. The number of strings is the sheet's height,
// which the tests on tall and interrupted sheets rely on.
std::vector<std::string> drawing(const TempDir& dir, const std::string& name)
{
    return testing_support::sheet_drawing(dir.read(name), scaled_palette());
}

// mixed_pair8 three a row: pictures 0 (kSprite) and 1 (kDrawsZero, 5 wide,
// drawing index 0), entry 2 skipped; 3 (kSprite again), 4 a leak ("78"), 5
// cut short (its last pixel lost). Areas of 8 x 8 (the smallest), pictures
// centred across and standing on the area's bottom, the checkerboard's
// squares counted from each picture's corner, the damaged ones in a red
// ring, the skipped one in a grey ring.
const std::vector<std::string> kMixedSheet = {
    "..........................................",
    "..........................................",
    "..........................................",
    ".............................FFFFFFFFFF...",
    ".............................F........F...",
    ".............................F........F...",
    ".............................F........F...",
    ".............................F........F...",
    ".............................F........F...",
    "......W12.........01WW2......F........F...",
    "......3W4.........W3z4g......F........F...",
    "......56W.........WWWW5......F........F...",
    ".............................FFFFFFFFFF...",
    "..........................................",
    "......WWW...........W...........WWW.......",
    "......W.W..........WW.............W.......",
    "......W.W...........W...........WWW.......",
    "......W.W...........W...........W.........",
    "......WWW..........WWW..........WWW.......",
    "..........................................",
    "..........................................",
    "..........................................",
    "................RRRRRRRRRR...RRRRRRRRRR...",
    "................R........R...R........R...",
    "................R........R...R........R...",
    "................R........R...R........R...",
    "................R........R...R........R...",
    "................R........R...R........R...",
    "......W12.......R........R...R........R...",
    "......3W4.......R........R...R...ab...R...",
    "......56W.......R...78...R...R...cW...R...",
    "................RRRRRRRRRR...RRRRRRRRRR...",
    "..........................................",
    "......WWW..........W.W..........WWW.......",
    "........W..........W.W..........W.........",
    "......WWW..........WWW..........WWW.......",
    "........W............W............W.......",
    "......WWW............W..........WWW.......",
    "..........................................",
    "..........................................",
    "..........................................",
};

// The warnings a sheet of the mixed pair gives on standard error, in picture order. They stand
// apart from the summary because -q drops the summary and keeps these, so quiet cases expect this
// text alone. The extract command ends the same lines with "written as decoded" instead.
const std::string kMixedDamage =
    "pixdump: a.dat: picture 4 is damaged: a run passes the right edge; drawn as decoded, framed in red\n"
    "pixdump: a.dat: picture 5 is damaged: its data run past the end of the file; drawn as decoded, framed in red\n";

// Runs the mixed pair through one sheet and compares the picture pixel by pixel, so a shift of one
// pixel in a label, ring or picture fails the test.
TEST(PixdumpSheet, AMixedPairPixelForPixel)
{
    // The fields are given in order: a name for the case, the arguments, the input files, the
    // expected standard output, the exit code and the files expected beside the inputs. Damaged
    // pictures leave the exit code at 0.
    ToolCase c{"three a row", {"sheet", "--columns", "3", "-o", "s.png", "a"}, files8(mixed_pair8()), "", 0,
               {"s.png"}};
    // The damage lines come first and the summary last. Of 6 entries, 5 are drawn and 1 is
    // skipped; the 2 damaged ones are among the 5.
    c.err = kMixedDamage + "pixdump: 5 pictures on 1 sheet, s.png; 1 skipped, 2 damaged\n";
    testing_support::expect_tool_case(kExe, c, [](const TempDir& dir) {
        // The expected width is 42: three areas of 8 with a ring pixel on each side make 30, and
        // four gaps of 3 make 12. Each row of areas takes 19 lines: 10 for area and ring, 1 blank,
        // 5 for the number and 3 below it. With the 3 lines at the top, two rows give 3 + 2 × 19 =
        // 41 lines.
        EXPECT_EQ(drawing(dir, "s.png"), kMixedSheet);
    });
}

// pair4: a 16 x 2 picture, one 20 wide drawn 24 wide (its last four
// columns transparent), an entry of height 0 and the entry the walk ended
// on, both framed in grey.
const std::vector<std::string> k4bppSheet = {
    ".......................................................................................................................",
    ".......................................................................................................................",
    ".......................................................................................................................",
    ".............................................................FFFFFFFFFFFFFFFFFFFFFFFFFF...FFFFFFFFFFFFFFFFFFFFFFFFFF...",
    ".............................................................F........................F...F........................F...",
    ".............................................................F........................F...F........................F...",
    ".............................................................F........................F...F........................F...",
    ".............................................................F........................F...F........................F...",
    ".............................................................F........................F...F........................F...",
    ".................................0123456789abcdef0123gggg....F........................F...F........................F...",
    "........WW444444444444gg.........1W3W5g7g9WbWdgfg1W3Wgggg....F........................F...F........................F...",
    "........WW444444444444gg.........2WW5gg8gWbWWegg1WW4Wgggg....F........................F...F........................F...",
    ".............................................................FFFFFFFFFFFFFFFFFFFFFFFFFF...FFFFFFFFFFFFFFFFFFFFFFFFFF...",
    ".......................................................................................................................",
    "..............WWW...........................W...........................WWW..........................WWW...............",
    "..............W.W..........................WW.............................W............................W...............",
    "..............W.W...........................W...........................WWW..........................WWW...............",
    "..............W.W...........................W...........................W..............................W...............",
    "..............WWW..........................WWW..........................WWW..........................WWW...............",
    ".......................................................................................................................",
    ".......................................................................................................................",
    ".......................................................................................................................",
};

// No --columns here, and the four entries stand in one row. The areas take the widest drawn
// picture, 24, so the width is 4 × 26 + 5 × 3 = 119, and the 16-wide picture is centred with (24 -
// 16) / 2 = 4 pixels on each side.
TEST(PixdumpSheet, A4bppPairItsRaisedWidthAndTheEntryItsWalkEndedOn)
{
    ToolCase c{"4bpp", {"sheet", "-o", "s.png", "f"}, files8(pair4(), "f"), "", 0, {"s.png"}};
    // The entry of height 0 and the one that ended the walk both count as skipped, not as damaged,
    // and both still get a numbered frame on the sheet.
    c.err = "pixdump: 2 pictures on 1 sheet, s.png; 2 skipped, 0 damaged\n";
    testing_support::expect_tool_case(kExe, c, [](const TempDir& dir) {
        EXPECT_EQ(drawing(dir, "s.png"), k4bppSheet);
    });
}

// Builds the expected drawing from kMixedSheet instead of writing out a second one: the pixels
// marked x, where the checkerboard shows through, become transparent, and the result is then
// doubled. A change to kMixedSheet's layout therefore needs the same change in the marks, which
// are tied to it by row and column.
TEST(PixdumpSheet, KeptTransparencyScaledUp)
{
    // The checkerboard's pixels of kMixedSheet.
    const std::vector<std::string> transparent = {
        "", "", "", "", "", "", "", "", "",
        "......x.............xx",
        ".......x..........x...x",
        "........x.........xxxx",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
        "......x",
        ".......x",
        "........x.........................x",
    };
    // The marks are applied at scale 1 and the scaling comes after, so each mark covers a 2 x 2
    // block. The third-last area's marks at columns 6, 7 and 8 of three lines, for example, are
    // the diagonal holes of the repeated sprite.
    const std::vector<std::string> wanted =
        testing_support::scaled_drawing(testing_support::with_transparency(kMixedSheet, transparent), 2);
    // Three columns again, because the marks above fit only that layout.
    ToolCase c{"--alpha --scale 2", {"sheet", "-q", "--alpha", "--scale", "2", "--columns", "3", "-o", "s.png", "a"},
               files8(mixed_pair8()), "", 0, {"s.png"}};
    // With -q the summary is gone but the damage is still reported, so a quiet run cannot hide
    // that a picture is not whole.
    c.err = kMixedDamage;
    testing_support::expect_tool_case(kExe, c, [&](const TempDir& dir) {
        EXPECT_EQ(drawing(dir, "s.png"), wanted);
    });
}

// 70 pictures 8 x 255, one a row, in two sheets of 35 rows: picture k all
// of index k % 9 + 1.
TEST(PixdumpSheet, ATallPairSplitsIntoSheetsOfAboutOneHeight)
{
    // The name has two dots on purpose: the sheet number goes in front of the last extension,
    // giving tall.sheet-1.png and not tall-1.sheet.png. The folder out is not among the inputs, so
    // the run has to make it.
    ToolCase c{"columns 1",
               {"sheet", "--columns", "1", "-o", "out/tall.sheet.png", "a"},
               files8(pair8(tall_pictures())),
               "",
               0,
               {"out/tall.sheet-1.png", "out/tall.sheet-2.png"}};
    // One row takes 255 + 11 = 266 lines, so 70 rows need 3 + 70 × 266 = 18623, more than the
    // 16384 pixels a side that the --scale error below names. Two sheets are enough, and the rows
    // are shared evenly, 35 and 35, not 61 on the first and 9 on the second.
    c.err = "pixdump: 70 pictures on 2 sheets, out/tall.sheet-1.png to out/tall.sheet-2.png; 0 skipped, 0 damaged\n";
    testing_support::expect_tool_case(kExe, c, [](const TempDir& dir) {
        for (int s = 0; s < 2; ++s) {
            const std::vector<std::string> rows = drawing(dir, "out/tall.sheet-" + std::to_string(s + 1) + ".png");
            // Has to stop the check on failure, because the loop below indexes the rows without
            // looking at the size again.
            ASSERT_EQ(rows.size(), 3u + 35 * 266);
            for (uint32_t r = 0; r < 35; ++r) {
                // The picture's number in the whole pair: the second sheet goes on from 35 where
                // the first ended at 34.
                const uint32_t k = 35 * uint32_t(s) + r;
                // Three pixels of gap and one of the unpainted ring stand on each side of the 8
                // pixels. Picture 35 has index 35 % 9 + 1 = 9, so the first row of the second
                // sheet reads "....99999999....".
                const std::string picture_row = "...." + std::string(8, char('0' + k % 9 + 1)) + "....";
                EXPECT_EQ(rows[3 + 266 * r + 1], picture_row) << k;
                EXPECT_EQ(rows[3 + 266 * r + 255], picture_row) << k;
            }
        }
    });
}

// Ten sheets or more are numbered with zeros in front, so that a listing
// sorts them in order: 600 pictures 8 x 255, 60 a sheet.
TEST(PixdumpSheet, TenSheetsOrMoreAreNumberedSoTheySort)
{
    // One solid picture is enough here: only the names and the counts are checked, not the pixels.
    Picture tall(8, 255);
    for (uint32_t y = 0; y < 255; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            tall.set(x, y, 1);
    const std::vector<Picture> pictures(600, tall);
    // At 266 lines a row, 61 rows fit in 16384 lines, so 600 rows need 10 sheets. The list of
    // written files is left out here and filled by the loop below. The extension in capitals must
    // be accepted and kept as typed.
    ToolCase c{"ten sheets", {"sheet", "--columns", "1", "-o", "out/Tall.PNG", "a"}, files8(pair8(pictures)), "", 0};
    // Two digits for all ten names, 01 to 10. With fewer than ten sheets the number has no zero in
    // front, as in the two-sheet case above.
    for (int s = 1; s <= 10; ++s)
        c.written.insert("out/Tall-" + std::string(s < 10 ? "0" : "") + std::to_string(s) + ".PNG");
    c.err = "pixdump: 600 pictures on 10 sheets, out/Tall-01.PNG to out/Tall-10.PNG; 0 skipped, 0 damaged\n";
    testing_support::expect_tool_case(kExe, c);
    // A single sheet keeps the name given to -o, with no number added, and the summary says
    // "picture" and "sheet" in the singular.
    ToolCase one{"one picture", {"sheet", "--pictures", "0", "-o", "s.png", "a"}, files8(pair8({kSprite})), "", 0,
                 {"s.png"}};
    one.err = "pixdump: 1 picture on 1 sheet, s.png; 0 skipped, 0 damaged\n";
    testing_support::expect_tool_case(kExe, one);
}

// Covers command lines that are refused before a sheet is written. The usage cases give the
// message alone, while the failing cases give the whole line with the program's name and the line
// end. Some inputs have two things wrong, and these fix which one is reported first.
TEST(PixdumpSheet, CommandLineErrors)
{
    const std::map<std::string, Bytes> files = files8(mixed_pair8());
    // At --scale 64 the picture alone would fit, 255 × 64 = 16320. With its ring and the gaps on
    // both sides it is 255 + 2 + 6 = 263 wide, and 263 × 64 = 16832 passes the limit of 16384.
    std::map<std::string, Bytes> wide = files8(pair8({Picture(255, 1)}));
    std::map<std::string, Bytes> no_palette = files;
    no_palette.erase("a.pal");
    // The order of checks shows in three cases: an atlas sheet with a bad name and a --scale
    // complains of the name, --atlas with --alpha is refused although the pair b does not exist,
    // and out/.png is refused because nothing stands before the extension.
    for (const ToolCase& c : {
             usage("no -o", {"sheet", "a"}, files, "--output is required"),
             usage("no pair", {"sheet", "-o", "s.png"}, files, "PAIR is required"),
             usage("--columns 0", {"sheet", "--columns", "0", "-o", "s.png", "a"}, files,
                   "--columns: Value 0 not in range 1 to 100000"),
             usage("--scale 65", {"sheet", "--scale", "65", "-o", "s.png", "a"}, files,
                   "--scale: Value 65 not in range 1 to 64"),
             usage("a picture too wide for the scale", {"sheet", "--scale", "64", "-o", "s.png", "a"}, wide,
                   "--scale 64: picture 0 does not fit in a sheet of 16384 pixels a side"),
             usage("a bad selection", {"sheet", "--pictures", "3-1", "-o", "s.png", "a"}, files,
                   "--pictures: the range '3-1' ends before it starts"),
             failing("nothing selected", {"sheet", "--pictures", "6-", "-o", "s.png", "a"}, files,
                     "pixdump: a.tab: --pictures 6- selects no entry: the pair has 6 entries, 0 to 5\n"),
             usage("a sheet that is no PNG file", {"sheet", "-o", "s.jpg", "a"}, files,
                   "-o s.jpg: a sheet is a PNG file; give a name that ends in .png, such as sheet.png"),
             usage("a name that is only the extension", {"sheet", "-o", "out/.png", "a"}, files,
                   "-o out/.png: a sheet is a PNG file; give a name that ends in .png, such as sheet.png"),
             usage("an atlas sheet that is no PNG file, said before --scale",
                   {"sheet", "--atlas", "--scale", "2", "-o", "s.jpg", "a"}, files,
                   "-o s.jpg: a sheet is a PNG file; give a name that ends in .png, such as sheet.png"),
             usage("--alpha with --atlas, said before the pair is looked for",
                   {"sheet", "--atlas", "--alpha", "-o", "s.png", "b"}, files,
                   "--alpha: an atlas sheet is drawn at scale 1 with its transparent pixels transparent; leave it "
                   "out with --atlas"),
             usage("no palette", {"sheet", "-o", "s.png", "a"}, no_palette,
                   "no palette a.pal beside the pair; name one with -p"),
             failing("no pair", {"sheet", "-o", "s.png", "b"}, files, "pixdump: b.tab: cannot read: No such file or directory\n"),
         }) {
        testing_support::expect_tool_case(kExe, c);
    }
}

// Goes through what can stand in the way of the output: a file already there, with and without
// --force, a folder that refuses new files, and a write that fails part of the way.
TEST(PixdumpSheet, NeverReplacesAFileWithoutForceAndLeavesNothingPartial)
{
    const std::map<std::string, Bytes> files = files8(mixed_pair8());
    const Bytes old = {'o', 'l', 'd'};
    // The s.png listed here is the old file put there by the prepare step, not a new one, so the
    // list covers what is in the folder afterwards, whoever made it.
    ToolCase taken{"s.png there", {"sheet", "-q", "-o", "s.png", "a"}, files, "", 1, {"s.png"},
                   [&](const TempDir& dir) { dir.write("s.png", old); }};
    // No damage lines are expected although the pair has two damaged pictures, so the conflict
    // must be found before any damage is reported.
    taken.err = "pixdump: s.png: already exists: use --force to replace it\n";
    // The list of files cannot tell an old s.png from a new one; only its bytes show that it was
    // left alone.
    testing_support::expect_tool_case(kExe, taken, [&](const TempDir& dir) { EXPECT_EQ(dir.read("s.png"), old); });

    // Comparing with the full drawing shows that the old bytes are entirely replaced.
    ToolCase forced{"--force", {"sheet", "-q", "--force", "--columns", "3", "-o", "s.png", "a"}, files, "", 0,
                    {"s.png"}, [&](const TempDir& dir) { dir.write("s.png", old); }};
    forced.err = kMixedDamage;
    testing_support::expect_tool_case(kExe, forced, [](const TempDir& dir) {
        EXPECT_EQ(drawing(dir, "s.png"), kMixedSheet);
    });
    // An atlas sheet's JSON is one of its files as much as its picture.
    const std::map<std::string, Bytes> sprite = files8(pair8({kSprite}));
    // Only s.json exists beforehand and s.png must not appear: the conflict check has to look at
    // both names before either file is written. The undamaged one-sprite pair keeps warnings out
    // of the expected text.
    ToolCase atlas_taken{"s.json there", {"sheet", "--atlas", "-q", "-o", "s.png", "a"}, sprite, "", 1, {"s.json"},
                         [&](const TempDir& dir) { dir.write("s.json", old); }};
    atlas_taken.err = "pixdump: s.json: already exists: use --force to replace it\n";
    testing_support::expect_tool_case(kExe, atlas_taken,
                                      [&](const TempDir& dir) { EXPECT_EQ(dir.read("s.json"), old); });
    // No error text is set for this case: quiet, undamaged and with --force, the run has nothing
    // to say.
    ToolCase atlas_forced{"--atlas --force", {"sheet", "--atlas", "-q", "--force", "-o", "s.png", "a"}, sprite, "", 0,
                          {"s.png", "s.json"}, [&](const TempDir& dir) { dir.write("s.json", old); }};
    testing_support::expect_tool_case(kExe, atlas_forced,
                                      [&](const TempDir& dir) { EXPECT_NE(dir.read("s.json"), old); });

    // A folder the user may not write in, and a disk that fills half-way.
    ToolCase locked{"a folder not writable", {"sheet", "-q", "-o", "ro/s.png", "a"}, files, "", 1, {},
                    [](const TempDir& dir) {
                        // The run happens without privileges, perhaps as another user, so the
                        // case's folder has to be opened for reading and entering first. Otherwise
                        // the run would fail on its inputs and not on the folder ro.
                        chmod(dir.path().c_str(), 0755);
                        // Mode 0555 lets the run enter and list the folder but create nothing in
                        // it.
                        mkdir(dir.file("ro").c_str(), 0555);
                    }};
    // Needed because root passes over permission bits: run as root, the sheet would be written and
    // the case would fail.
    locked.unprivileged = true;
    // Here the damage lines do come first: the pictures are decoded and reported before the
    // program tries to create the sheet.
    locked.err = kMixedDamage + "pixdump: ro/s.png: cannot create: Permission denied\n";
    testing_support::expect_tool_case(kExe, locked);

    // The rest is done by hand and not through a ToolCase, since the run needs a limit on the size
    // of the files it writes.
    TempDir dir;
    dir.write(files);
    testing_support::RunOptions options;
    // Bytes a file may grow to, standing in for a full disk. The sheet does not fit in 200, so a
    // write fails after the file has been started, with the system's "File too large".
    options.file_size_limit = 200;
    const ToolRun full = testing_support::run_tool(kExe, {"sheet", "-q", "-o", "s.png", "a"}, dir.path(), options);
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, kMixedDamage + "pixdump: s.png: cannot write: File too large\n");
    // Only the inputs may be left: neither a short s.png nor a file under some temporary name.
    EXPECT_EQ(dir.files(), (std::set<std::string>{"a.dat", "a.pal", "a.tab"}));
}

// Stopped at any moment, a run leaves no partial file: a sheet is there
// whole or not at all.
TEST(PixdumpSheet, AnInterruptedRunLeavesNothingPartial)
{
    // Many pictures make the run long enough for an interruption to have a chance of landing
    // inside it.
    const PairBytes p = long_pair8();
    // The delays are spread so that the signal comes at different stages. Where it lands depends
    // on the machine, so the checks accept both a finished and an unfinished run and do not depend
    // on timing.
    for (const int delay_ms : {5, 30, 80, 150, 400}) {
        TempDir dir;
        dir.write(files8(p));
        testing_support::run_and_interrupt(kExe, {"sheet", "-q", "-o", "s.png", "a"}, dir.path(), delay_ms);
        // With the inputs taken out, the rest must be empty or exactly s.png, so a leftover under
        // any other name fails too.
        std::set<std::string> files = dir.files();
        files.erase("a.tab");
        files.erase("a.dat");
        files.erase("a.pal");
        EXPECT_TRUE(files.empty() || files == std::set<std::string>{"s.png"}) << files.size() << " files";
        if (files.count("s.png") != 0) {
            // A sheet that is there must have its full height. Rows of 51 lines are 40 for the
            // tallest picture and the 11 of ring, number and gaps; 188 rows and the top gap give
            // 9591 lines.
            EXPECT_EQ(drawing(dir, "s.png").size(), 3u + 188 * 51) << "after " << delay_ms << " ms";
        }
    }
}

// The page must agree with the extraction beside it, so the cards' states are compared with the
// same pair's known damage. Two more cases check a selection and a page that already exists.
TEST(PixdumpGallery, ThePageBesideTheExtractedPictures)
{
    // There is no pic0002.png, since entry 2 is skipped, yet the page has a card for it.
    ToolCase c{"--gallery", {"extract", "--gallery", "-o", "out", "a"}, files8(mixed_pair8()), "", 0,
               {"out/pic0000.png", "out/pic0001.png", "out/pic0003.png", "out/pic0004.png", "out/pic0005.png",
                "out/palette.gpl", "out/pixdump.json", "out/index.html"}};
    c.err = "pixdump: a.dat: picture 4 is damaged: a run passes the right edge; written as decoded\n"
            "pixdump: a.dat: picture 5 is damaged: its data run past the end of the file; written as decoded\n"
            "pixdump: 5 pictures written into out, 1 skipped, 2 damaged\n";
    testing_support::expect_tool_case(kExe, c, [](const TempDir& dir) {
        const Bytes bytes = dir.read("out/index.html");
        const std::string page(bytes.begin(), bytes.end());
        std::string cards;
        // Collects the opening tag of each card, one a line, up to and including its '>'. Going on
        // from at + 1 steps past the tag just found, and the order of the cards in the page is
        // kept, so a card missing, doubled or out of order changes the text.
        for (size_t at = page.find("<figure "); at != std::string::npos; at = page.find("<figure ", at + 1))
            cards += page.substr(at, page.find('>', at) - at + 1) + "\n";
        EXPECT_EQ(cards,
                  "<figure data-n=\"0\" data-s=\"ok\">\n<figure data-n=\"1\" data-s=\"ok\">\n"
                  "<figure data-n=\"2\" data-s=\"skipped\">\n<figure data-n=\"3\" data-s=\"ok\">\n"
                  "<figure data-n=\"4\" data-s=\"leak\">\n<figure data-n=\"5\" data-s=\"truncated\">\n");
        // Picture 1 is 5 x 3 and shown at 10 x 6, twice its size.
        EXPECT_NE(page.find("<img data-src=\"pic0001.png\" width=\"10\" height=\"6\""), std::string::npos);
        EXPECT_NE(page.find("<title>a</title>"), std::string::npos);
    });
    // Only the selected pictures, and never over an earlier page without --force.
    ToolCase some{"--gallery --pictures", {"extract", "-q", "--gallery", "--pictures", "1", "a"},
                  files8(mixed_pair8()), "", 0, {"pic0001.png", "palette.gpl", "pixdump.json", "index.html"}};
    testing_support::expect_tool_case(kExe, some, [](const TempDir& dir) {
        const Bytes bytes = dir.read("index.html");
        const std::string page(bytes.begin(), bytes.end());
        // An unselected picture gets no card at all, unlike a skipped entry of a full extraction.
        EXPECT_EQ(page.find("data-n=\"0\""), std::string::npos);
        EXPECT_NE(page.find("<figure data-n=\"1\" data-s=\"ok\">"), std::string::npos);
    });
    // The page alone is enough of a conflict to stop the whole extraction: no picture, palette or
    // manifest appears beside it, and no damage line comes before the message.
    ToolCase taken{"index.html there", {"extract", "--gallery", "a"}, files8(mixed_pair8()), "", 1, {"index.html"},
                   [](const TempDir& dir) { dir.write("index.html", {'o', 'l', 'd'}); }};
    taken.err = "pixdump: index.html: already exists: use --force to replace it\n";
    testing_support::expect_tool_case(kExe, taken);
}

}  // namespace
