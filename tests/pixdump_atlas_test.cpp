// pixdump sheet --atlas and pack from its sheets, run as a user runs them:
// a tall pair split into several sheets packed back from all of them (named
// or as their folder) to the pair's own bytes, and refused from some; a pair
// of every kind of entry packed from its sheet as from extract's pictures;
// a frame whose colour the palette lacks refused as a picture file is, and
// packed with --remap nearest; the refusals of mixed and foreign input,
// whole standard error, nothing written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/png_read.h"
#include "formats/png_write.h"
#include "testdata/builders.h"
#include "tests/support/pixdump_cases.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using namespace testing_support::pairs;
using testing_support::contains;
using testing_support::failing;
using testing_support::TempDir;
using testing_support::ToolCase;
using testing_support::ToolRun;
using testing_support::usage;

namespace {

// Runs pixdump on pairs built in memory, draws them on atlas sheets and packs those sheets back
// into a TAB and a DAT. The checks compare the packed bytes with the source pair or with a pair
// packed from extracted pictures, and the refusals are matched by their whole message and by the
// absence of new files. Each test works in one temporary directory, where later commands read what
// earlier ones wrote, so the order of the runs matters. Steps that merely prepare a test go
// through run_ok, and runs expected to fail call run_tool directly.
const std::string kExe = PIXDUMP_EXE;

// Reports a non-zero exit with the command, its last argument and the tool's message, then lets
// the test go on, because EXPECT does not stop it. args must not be empty, since both its ends are
// read. The run is returned for callers that also check what was said.
ToolRun run_ok(const std::vector<std::string>& args, const TempDir& dir)
{
    const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
    EXPECT_EQ(run.exit_code, 0) << args[0] << " " << args.back() << ": " << run.err;
    return run;
}

// 70 pictures 8 x 255, one a row: 63 rows (a pixel apart) to a sheet of
// 16,384 pixels.
std::map<std::string, Bytes> tall_pair()
{
    // With a pixel above, between and below the pictures, 64 rows would need 64 x 255 + 65 =
    // 16,385 pixels, one too many. The first sheet therefore holds pictures 0 to 62 and the second
    // the remaining seven, 63 to 69.
    return files8(pair8(tall_pictures()));
}

TEST(PixdumpAtlas, ATallPairOnSeveralSheetsPacksBackFromAllOfThem)
{
    const std::map<std::string, Bytes> files = tall_pair();
    // A single column is what makes the sheet too tall; the name given with -o then gets -1 and -2
    // before its extension.
    ToolCase c{"columns 1", {"sheet", "--atlas", "--columns", "1", "-o", "out/tall.png", "a"}, files, "", 0,
               {"out/tall-1.png", "out/tall-1.json", "out/tall-2.png", "out/tall-2.json"}};
    c.err = "pixdump: 70 pictures on 2 atlas sheets, out/tall-1.png to out/tall-2.png with their .json atlases; "
            "0 skipped, 0 damaged\n";
    testing_support::expect_tool_case(kExe, c, [&files](const TempDir& dir) {
        // Both ways of naming the set are tried, each into its own folder, so that neither result
        // can stand in for the other.
        run_ok({"pack", "-q", "-o", "named/a", "out/tall-1.json", "out/tall-2.json"}, dir);
        run_ok({"pack", "-q", "-o", "folder/a", "out"}, dir);
        for (const char* sub : {"named", "folder"}) {
            EXPECT_TRUE(dir.read(std::string(sub) + "/a.tab") == files.at("a.tab")) << sub;
            EXPECT_TRUE(dir.read(std::string(sub) + "/a.dat") == files.at("a.dat")) << sub;
        }
        // The first sheet carries the pair's manifest, so packing gets as far as matching entries
        // to frames and stops at 63, the first picture on the other sheet.
        const ToolRun some = testing_support::run_tool(kExe, {"pack", "-q", "-o", "some/a", "out/tall-1.json"},
                                                       dir.path());
        EXPECT_EQ(some.exit_code, 1);
        EXPECT_EQ(some.err, "pixdump: out/tall-1.json: entry 63 holds a picture: no sheet given has a frame for it; "
                            "pack every sheet of the set, or pack with --base PAIR to keep that pair's bytes for it\n");
        EXPECT_EQ(dir.files().count("some/a.tab"), 0u);
        // The second sheet has no manifest, so it is refused for that before any entry is looked
        // at for a frame. It has the same output name as the run above, which had to leave nothing
        // there.
        const ToolRun second = testing_support::run_tool(kExe, {"pack", "-q", "-o", "some/a", "out/tall-2.json"},
                                                         dir.path());
        EXPECT_EQ(second.exit_code, 1);
        EXPECT_EQ(second.err, "pixdump: out/tall-2.json: cannot be packed: the first sheet of its set, which holds "
                              "the pair's manifest, is not given; pack every sheet of the set\n");
        EXPECT_EQ(dir.files().count("some/a.tab"), 0u);
    });
}

// Skipped, shared, leaking and cut-short entries: the sheet packs as
// extract's pictures of the same pair do.
TEST(PixdumpAtlas, APairOfEveryKindOfEntryPacksAsItsPicturesDo)
{
    // The two packed pairs are compared with each other and not with the input: damaged entries
    // need not come back as their original bytes, but both routes have to treat them alike.
    TempDir dir;
    dir.write(files8(mixed_pair8()));
    run_ok({"sheet", "--atlas", "-q", "-o", "sheet/s.png", "a"}, dir);
    run_ok({"pack", "-q", "-o", "from_sheet/a", "sheet/s.json"}, dir);
    run_ok({"extract", "-q", "-o", "pictures", "a"}, dir);
    run_ok({"pack", "-q", "-o", "from_pictures/a", "pictures"}, dir);
    EXPECT_TRUE(dir.read("from_sheet/a.tab") == dir.read("from_pictures/a.tab"));
    EXPECT_TRUE(dir.read("from_sheet/a.dat") == dir.read("from_pictures/a.dat"));
}

// The sheet saved in true colour with one pixel of a colour the palette
// lacks, as a painter's brush leaves it.
Bytes sheet_with_foreign_pixel(const Bytes& png, uint32_t x, uint32_t y)
{
    // The sheet is decoded to four bytes a pixel, whatever its stored form, with 16,384 pixels
    // allowed each way, the largest side a sheet may have.
    pixfmt::RgbaImage image;
    EXPECT_EQ(pixfmt::read_rgba_png(image, png.data(), png.size(), {16384, 16384}), pixfmt::PngReadResult::Ok);
    unsigned char* pixel = image.rgba.data() + (size_t(y) * image.width + x) * 4;
    pixel[0] = 1;
    pixel[1] = 2;
    pixel[2] = 250;
    // Full opacity makes the pixel count as a colour to be matched with the palette, not as a
    // transparent one.
    pixel[3] = 255;
    pixfmt::PngRowHeader header;
    header.width = image.width;
    header.height = image.height;
    header.colour = pixfmt::PNG_COLOUR_RGBA;
    std::vector<unsigned char> out;
    pixfmt::PngRowWriter writer;
    EXPECT_EQ(pixfmt::png_rows_begin(&writer, header, pixfmt::append_png_bytes, &out), pixfmt::PngWriteResult::Ok);
    // Rows go in from top to bottom, as many as header.height announces. No closing call follows,
    // so the bytes in out are taken as the finished file right after the last row.
    for (uint32_t r = 0; r < image.height; ++r)
        pixfmt::png_rows_put(&writer, image.rgba.data() + size_t(r) * image.width * 4);
    return Bytes(out.begin(), out.end());
}

// Only the PNG is replaced; s.json keeps describing the frames, which still fit because the image
// size is unchanged. The pixel is painted at (6, 2) on the sheet and the frame starts at (5, 1),
// so the message places it at (1, 1) within the picture.
TEST(PixdumpAtlas, AFrameIsCheckedAsAPictureFileIs)
{
    TempDir dir;
    dir.write(files8(pair8({kSprite, kSolid})));
    run_ok({"sheet", "--atlas", "-q", "-o", "s.png", "a"}, dir);
    // Picture 1 (kSolid) stands at (5, 1), after kSprite's 3 pixels.
    dir.write("s.png", sheet_with_foreign_pixel(dir.read("s.png"), 6, 2));
    const ToolRun refused = testing_support::run_tool(kExe, {"pack", "-q", "-o", "new/a", "s.json"}, dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "pixdump: s.png (frame pic0001.png at 5, 1): cannot be packed: 1 pixel has a colour that a.pal "
              "lacks, the first at (1, 1): 1, 2, 250\n"
              "pixdump: 1 picture has colours outside a.pal: nothing written: pack with --remap nearest to take each "
              "such pixel to the nearest palette colour, or keep the editor on the game's palette\n");
    EXPECT_EQ(dir.files().count("new/a.tab"), 0u);
    // Runs without -q, unlike the refused run, because the count of moved pixels is read from its
    // messages.
    const ToolRun remapped = run_ok({"pack", "--remap", "nearest", "-o", "new/a", "s.json"}, dir);
    EXPECT_TRUE(contains(remapped.err, "--remap nearest: 1 pixel moved to the nearest palette colour, in 1 picture"));
}

// Prepares two folders that differ in one respect: "both" holds a sheet beside a full extraction
// with its pixdump.json, while "sheets" holds a sheet and one stray picture file without a
// manifest. Each has its own refusal.
TEST(PixdumpAtlas, MixedAndForeignInputIsRefused)
{
    TempDir dir;
    dir.write(files8(pair8({kSprite, kSolid})));
    run_ok({"sheet", "--atlas", "-q", "-o", "both/s.png", "a"}, dir);
    run_ok({"extract", "-q", "-o", "both", "a"}, dir);
    run_ok({"sheet", "--atlas", "-q", "-o", "sheets/s.png", "a"}, dir);
    dir.write("sheets/pic0001.png", dir.read("both/pic0001.png"));
    // Valid JSON without frames or meta, so it is not recognised as an atlas, whereas foreign.json
    // below has the shape of one and is turned down for the program named in its meta.
    dir.write("other.json", {'{', '}'});
    const std::string foreign = R"({"frames": {}, "meta": {"app": "another", "image": "x.png"}})";
    dir.write("foreign.json", Bytes(foreign.begin(), foreign.end()));
    // The cases bring no files of their own, as they all run in the directory prepared above. The
    // texts passed to failing include the "pixdump: " prefix and the newline; those passed to
    // usage do not.
    const std::map<std::string, Bytes> none;
    for (const ToolCase& c : {
             failing("a sheet beside an extraction", {"pack", "-o", "new/a", "both"}, none,
                     "pixdump: both: cannot be packed: it holds atlas sheets (s.json) and a pixdump.json of picture "
                     "files; pack either, from a folder of its own (or name the sheets' .json files)\n"),
             failing("a sheet beside a picture file", {"pack", "-o", "new/a", "sheets"}, none,
                     "pixdump: sheets: cannot be packed: it holds atlas sheets (s.json) and picture files "
                     "(pic0001.png); pack either, from a folder of its own (or name the sheets' .json files)\n"),
             usage("a sheet and something else", {"pack", "-o", "new/a", "sheets/s.json", "other.json"}, none,
                   "other.json: not an atlas sheet's JSON (pixdump sheet --atlas writes them); several inputs are "
                   "packed only as the sheets of one pair"),
             failing("another program's atlas", {"pack", "-o", "new/a", "foreign.json"}, none,
                     "pixdump: foreign.json: cannot be packed: an atlas another program wrote; pack reads the "
                     "atlases of pixdump sheet --atlas, whose meta holds the pair's manifest\n"),
             usage("--scale with --atlas", {"sheet", "--atlas", "--scale", "2", "-o", "t.png", "a"}, none,
                   "--scale: an atlas sheet is drawn at scale 1 with its transparent pixels transparent; leave it "
                   "out with --atlas"),
         }) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so a file left by one refusal is reported under that case and
        // not under those after it. The comparison covers names, not contents.
        const std::set<std::string> before = dir.files();
        const ToolRun run = testing_support::run_tool(kExe, c.args, dir.path());
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(dir.files(), before);
    }
}

}  // namespace
