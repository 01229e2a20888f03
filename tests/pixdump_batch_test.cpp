// pixdump over a whole game folder, run as a user runs it: which files are
// pairs and which only look like one, the palette each pair gets and why,
// each pair's folder against the single-pair extraction of the same pair,
// one pair failing among others, and a run stopped half-way then run again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rnc/codec.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/pixdump_cases.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"
#include "tools/pixdump/batch/job_progress.h"
#include "tools/pixdump/batch/palette_choice.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using namespace testing_support::pairs;
using testing_support::contains;
using testing_support::TempDir;
using testing_support::ToolRun;

namespace {

const std::string kExe = PIXDUMP_EXE;

Bytes packed(const Bytes& data)
{
    Bytes out;
    rnc_pack(data.data(), data.size(), 1, &out);
    return out;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string file_text(const TempDir& dir, const std::string& name)
{
    const Bytes b = dir.read(name);
    return std::string(b.begin(), b.end());
}

std::vector<Picture> sprites(uint32_t count, uint32_t seed)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < count; ++i)
        pictures.push_back(pixfmt::make_sprite(6 + (i + seed) % 9, 4 + i % 5, i + seed));
    return pictures;
}

// A pair as games hold it, in capitals: <base>.TAB and <base>.DAT, with
// <base>.PAL (the sample palette) where `palette`.
void write_pair(const TempDir& dir, const std::string& base, const PairBytes& pair, bool palette = false)
{
    dir.write(base + ".TAB", pair.tab);
    dir.write(base + ".DAT", pair.dat);
    if (palette)
        dir.write(base + ".PAL", kPalette);
}

// A game folder of every case the finder tells apart:
//   DATA/SPR8     8bpp, capitals, the PAL of its name beside it
//   DATA/Font     JTY (Font.tab, FONT.JTY), two PALs in its folder, none of its name
//   DATA/Icons    8bpp, TAB and DAT RNC-packed, in mixed case
//   GFX/TILES     4bpp (TILES.TAB, tiles.DAT), the one PAL of its folder
//   MENU          8bpp, no PAL in its folder
//   EMPTY         a TAB of only its leading entry
//   GFX/NOTES     text: a TAB that is no whole number of entries, none inside NOTES.DAT
//   GFX/README    text of a whole number of entries, none inside README.DAT
//   DATA/.TAB     a pair of no base name, whose folder would be DATA's own
//   LONE          a TAB with no DAT beside it
//   SND/a, SND/A  one name in two letter cases
//   SND/PIPE      a FIFO named PIPE.TAB, which must never be opened
//   SND/ZERO      a TAB whose DAT is a link to a device, never opened
void write_game(const TempDir& dir)
{
    const PairBytes spr8 = pair8({kSprite, kDrawsZero, kSolid, all_indices()});
    dir.write("GAME/DATA/SPR8.TAB", spr8.tab);
    dir.write("GAME/DATA/SPR8.DAT", spr8.dat);
    dir.write("GAME/DATA/SPR8.PAL", kPalette);
    dir.write("GAME/DATA/.TAB", spr8.tab);
    dir.write("GAME/DATA/.DAT", spr8.dat);
    Bytes other_palette = kPalette;
    std::reverse(other_palette.begin(), other_palette.end());
    dir.write("GAME/DATA/GAME.PAL", other_palette);
    const PairBytes font = jty_pair(sprites(3, 1));
    dir.write("GAME/DATA/Font.tab", font.tab);
    dir.write("GAME/DATA/FONT.JTY", font.dat);
    const PairBytes icons = pair8(sprites(3, 7));
    dir.write("GAME/DATA/Icons.TAB", packed(icons.tab));
    dir.write("GAME/DATA/icons.dat", packed(icons.dat));
    const PairBytes tiles = pair4();
    dir.write("GAME/GFX/TILES.TAB", tiles.tab);
    dir.write("GAME/GFX/tiles.DAT", tiles.dat);
    dir.write("GAME/GFX/Colors.pal", kPalette);
    dir.write("GAME/GFX/NOTES.TAB", text("hello world, game"));
    dir.write("GAME/GFX/NOTES.DAT", text("some notes\n"));
    dir.write("GAME/GFX/README.TAB", text("hello notes\n"));
    dir.write("GAME/GFX/README.DAT", text("read me\n"));
    const PairBytes menu = pair8({kSolid, kSprite});
    dir.write("GAME/MENU.TAB", menu.tab);
    dir.write("GAME/MENU.DAT", menu.dat);
    dir.write("GAME/EMPTY.TAB", Bytes(6, 0));
    dir.write("GAME/EMPTY.DAT", menu.dat);
    dir.write("GAME/LONE.TAB", menu.tab);
    dir.write("GAME/SND/a.tab", menu.tab);
    dir.write("GAME/SND/A.TAB", menu.tab);
    dir.write("GAME/SND/a.dat", menu.dat);
    dir.write("GAME/SND/PIPE.DAT", menu.dat);
    ASSERT_EQ(mkfifo(dir.file("GAME/SND/PIPE.TAB").c_str(), 0600), 0);
    dir.write("GAME/SND/ZERO.TAB", menu.tab);
    ASSERT_EQ(symlink("/dev/zero", dir.file("GAME/SND/ZERO.DAT").c_str()), 0);
    // A key without a glob is taken before the globs; keys and paths ignore case.
    dir.write("map.json", text("{\"DATA/F*\": \"DATA/GAME\", \"DATA/*CONS\": \"GFX/Colors.pal\", "
                               "\"data/icons\": \"data/spr8\"}"));
}

const std::string kListed =
    "GAME: 5 pairs, 9 other TAB files\n"
    "pair        kind      entries  palette         why\n"
    "DATA/       no pair         -  -               a TAB of no base name, whose folder would be its folder's own\n"
    "DATA/Font   jty             3  DATA/GAME.PAL   map DATA/F*\n"
    "DATA/Icons  8bpp rnc        3  DATA/SPR8.PAL   map data/icons\n"
    "DATA/SPR8   8bpp            4  DATA/SPR8.PAL   same base name\n"
    "EMPTY       no pair         -  -               its TAB holds no whole entry\n"
    "GFX/NOTES   no pair         -  -               its TAB is not a whole number of entries and none lies inside "
    "NOTES.DAT\n"
    "GFX/README  no pair         -  -               none of its TAB's entries lies inside README.DAT\n"
    "GFX/TILES   4bpp            5  GFX/Colors.pal  the one PAL of its folder\n"
    "LONE        no pair         -  -               no DAT or JTY file beside it\n"
    "MENU        8bpp            2  none            no PAL file in its folder (DATA/GAME.PAL, DATA/SPR8.PAL, "
    "GFX/Colors.pal)\n"
    "SND/A       no pair         -  -               two or more files have its name in other letter cases\n"
    "SND/PIPE    no pair         -  -               not a regular file\n"
    "SND/ZERO    no pair         -  -               ZERO.DAT beside it is not a regular file\n"
    "SND/a       no pair         -  -               two or more files have its name in other letter cases\n";

// The seconds of a closing table, which differ from run to run: each
// " <digits>.<2 digits>  " becomes " S.SS  ".
std::string without_seconds(const std::string& table)
{
    const auto digit = [&table](size_t at) { return at < table.size() && table[at] >= '0' && table[at] <= '9'; };
    std::string out;
    for (size_t at = 0; at < table.size();) {
        size_t end = at + 1;
        while (table[at] == ' ' && digit(end))
            ++end;
        if (end > at + 1 && end < table.size() && table[end] == '.' && digit(end + 1) && digit(end + 2) &&
            table.compare(end + 3, 2, "  ") == 0) {
            out += " S.SS";
            at = end + 3;
        } else {
            out += table[at++];
        }
    }
    return out;
}

// Every file under `dir`/`top` with its bytes.
std::map<std::string, Bytes> tree(const TempDir& dir, const std::string& top)
{
    std::map<std::string, Bytes> files;
    const std::string prefix = top + "/";
    for (const std::string& name : dir.files())
        if (name.rfind(prefix, 0) == 0)
            files[name.substr(prefix.size())] = dir.read(name);
    return files;
}

}  // namespace

TEST(PixdumpGame, GlobsStayInTheirFolderUnlessDoubled)
{
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"DATA/*", "DATA/SPR8", true},     {"DATA/*", "DATA/SUB/SPR8", false}, {"**/SPR8", "DATA/SUB/SPR8", true},
        {"data/spr?", "DATA/SPR8", true},  {"DATA/SPR?", "DATA/SPR", false},   {"*", "DATA/SPR8", false},
        {"**", "DATA/SPR8", true},         {"D*A/S*8", "DATA/SPR8", true},     {"DATA/SPR8", "DATA/SPR8X", false},
        {"*.TAB", "DATA/SPR8", false},     {"", "", true},                     {"?", "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch::glob_match(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

TEST(PixdumpGame, TheProgressLineSaysDoneRateAndTimeLeft)
{
    EXPECT_EQ(batch::job_progress_text(0, 80000, 0), "0 of 80,000 pictures");
    EXPECT_EQ(batch::job_progress_text(1234, 80000, 0.5), "1,234 of 80,000 pictures, 2,468 a second, 0:32 left");
    EXPECT_EQ(batch::job_progress_text(20000, 2000000, 10), "20,000 of 2,000,000 pictures, 2,000 a second, 16:30 left");
    EXPECT_EQ(batch::job_progress_text(80000, 80000, 4), "80,000 of 80,000 pictures, 20,000 a second");
}

TEST(PixdumpGame, ListsEveryPairItsKindAndPalette)
{
    TempDir dir;
    write_game(dir);
    const std::set<std::string> before = dir.files();
    const ToolRun run = testing_support::run_tool(kExe, {"list", "--palettes", "map.json", "GAME"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, kListed);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.files(), before);

    // --palette is the last rule; a trailing slash names the same folder.
    const ToolRun with_option = testing_support::run_tool(
        kExe, {"list", "--json", "--palettes", "map.json", "-p", "GAME/GFX/Colors", "GAME/"}, dir.path());
    EXPECT_EQ(with_option.exit_code, 0) << with_option.err;
    const nlohmann::json listed = nlohmann::json::parse(with_option.out);
    std::map<std::string, std::string> choices;
    for (const auto& pair : listed.at("pairs"))
        if (pair.at("state") == "pair")
            choices[pair.at("pair")] = pair.at("palette_choice").get<std::string>() + " " +
                                       pair.at("palette").get<std::string>();
    const std::map<std::string, std::string> expected = {
        {"DATA/Font", "map DATA/F* GAME/DATA/GAME.PAL"},
        {"DATA/Icons", "map data/icons GAME/DATA/SPR8.PAL"},
        {"DATA/SPR8", "same base name GAME/DATA/SPR8.PAL"},
        {"GFX/TILES", "the one PAL of its folder GAME/GFX/Colors.pal"},
        {"MENU", "--palette GAME/GFX/Colors.pal"},
    };
    EXPECT_EQ(choices, expected);

    // A map that names a palette that is not there, or is no file (a FIFO
    // that extract would wait on for ever), leaves its pairs out, named.
    // A key that names no pair is said.
    ASSERT_EQ(mkfifo(dir.file("GAME/DATA/PIPE.PAL").c_str(), 0600), 0);
    dir.write("bad.json", text("{\"DATA/SPR8\": \"DATA/MISSING.PAL\", \"DATA/SPRX\": \"DATA/GAME\", "
                               "\"DATA/Font\": \"DATA/PIPE\"}"));
    const ToolRun bad = testing_support::run_tool(kExe, {"list", "--palettes", "bad.json", "GAME"}, dir.path());
    EXPECT_EQ(bad.err, "pixdump: bad.json: \"DATA/SPRX\" names no pair of GAME\n");
    EXPECT_TRUE(contains(bad.out,
                         "DATA/SPR8   8bpp            4  none            the palette map names DATA/MISSING.PAL for "
                         "it, which is not there\n"));
    EXPECT_TRUE(contains(bad.out,
                         "DATA/Font   jty             3  none            the palette map names DATA/PIPE for it, "
                         "which is not a regular file\n"));
    const testing_support::ToolCase refusals[] = {
        testing_support::failing("a map that is no JSON", {"list", "--palettes", "x.json", "G"},
                                 {{"x.json", text("{")}, {"G/a.txt", text("")}},
                                 "pixdump: x.json: not a palette map: not JSON\n"),
        testing_support::failing("a map of numbers", {"list", "--palettes", "x.json", "G"},
                                 {{"x.json", text("{\"A\": 3}")}, {"G/a.txt", text("")}},
                                 "pixdump: x.json: not a palette map: \"A\": not the path of a palette\n"),
        testing_support::usage("-j for one pair", {"extract", "-j", "2", "a"}, files8(pair8({kSprite})),
                               "-j applies to a game folder; a is not a folder"),
        testing_support::failing("a page of the user's where the top page goes",
                                 {"extract", "--gallery", "-o", "out", "G"},
                                 {{"G/a.tab", pair8({kSprite}).tab}, {"G/a.dat", pair8({kSprite}).dat},
                                  {"G/a.pal", kPalette}, {"out/index.html", text("mine")}},
                                 "pixdump: out/index.html: already exists: use --force to replace it\n"),
        testing_support::usage("OUT inside the game folder", {"extract", "-o", "G/out", "G/"}, {{"G/a.txt", text("")}},
                               "-o G/out lies inside the game folder G/: give a folder outside it, so that "
                               "the pictures are not written among the game's files"),
        testing_support::usage("--pictures over a folder", {"extract", "--pictures", "1", "G"}, {{"G/a.txt", text("")}},
                               "--pictures applies to one pair; G is a folder: extract the pair alone to use it"),
    };
    for (const auto& c : refusals)
        testing_support::expect_tool_case(kExe, c);
}

// Each pair's folder holds exactly what `pixdump extract PAIR` writes for
// the same pair and palette: PNG and BMP files, pixdump.json and the
// gallery page, byte for byte; the manifest differs only in the reason of
// its palette where the single run was given it with -p.
TEST(PixdumpGame, EachPairsFolderIsItsSinglePairExtraction)
{
    TempDir dir;
    write_game(dir);
    const struct {
        const char* key;
        const char* tab;
        const char* palette;  // empty: the single run finds it by the pair's base name
        const char* reason;
    } pairs[] = {
        {"DATA/Font", "GAME/DATA/Font.tab", "GAME/DATA/GAME.PAL", "map DATA/F*"},
        {"DATA/Icons", "GAME/DATA/Icons.TAB", "GAME/DATA/SPR8.PAL", "map data/icons"},
        {"DATA/SPR8", "GAME/DATA/SPR8.TAB", "", "same base name"},
        {"GFX/TILES", "GAME/GFX/TILES.TAB", "GAME/GFX/Colors.pal", "the one PAL of its folder"},
        {"MENU", "GAME/MENU.TAB", "GAME/GFX/Colors.pal", "--palette"},
    };
    for (const char* format : {"png", "bmp"}) {
        const std::string out = std::string("out-") + format;
        const ToolRun run = testing_support::run_tool(
            kExe, {"extract", "-q", "--gallery", "--format", format, "--palettes", "map.json", "-p", "GAME/GFX/Colors",
                   "-j", "3", "-o", out, "GAME"},
            dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "pixdump: GAME/DATA/Icons.TAB: RNC-compressed, unpacked in memory\n"
                           "pixdump: GAME/DATA/icons.dat: RNC-compressed, unpacked in memory\n");
        std::map<std::string, Bytes> whole = tree(dir, out);
        EXPECT_EQ(whole.count("index.html"), 1u);
        whole.erase("index.html");
        std::map<std::string, Bytes> singles;
        for (const auto& pair : pairs) {
            const std::string single = std::string("single-") + format + "/" + pair.key;
            std::vector<std::string> args = {"extract", "-q", "--gallery", "--format", format, "-o", single};
            if (*pair.palette != '\0')
                args.insert(args.end(), {"-p", pair.palette});
            args.push_back(pair.tab);
            const ToolRun alone = testing_support::run_tool(kExe, args, dir.path());
            ASSERT_EQ(alone.exit_code, 0) << pair.key << alone.err;
            for (auto& [name, bytes] : tree(dir, single))
                singles[std::string(pair.key) + "/" + name] = bytes;
            // The reason is what the single run cannot know.
            const std::string manifest = std::string(pair.key) + "/pixdump.json";
            std::string json(whole[manifest].begin(), whole[manifest].end());
            const std::string line = std::string("  \"palette_choice\": \"") + pair.reason + "\",\n";
            ASSERT_NE(json.find(line), std::string::npos) << json;
            if (*pair.palette != '\0') {
                json.replace(json.find(line), line.size(), "  \"palette_choice\": \"--palette\",\n");
                whole[manifest] = text(json);
            }
        }
        EXPECT_EQ(whole.size(), singles.size()) << format;
        for (const auto& [name, bytes] : singles)
            EXPECT_TRUE(whole.count(name) != 0 && whole[name] == bytes) << format << " " << name;
    }
}

TEST(PixdumpGame, OnePairFailingLeavesTheOthersWhole)
{
    TempDir dir;
    const PairBytes good = pair8(sprites(5, 3));
    dir.write("G/GOOD.TAB", good.tab);
    dir.write("G/GOOD.DAT", good.dat);
    // A colour leak and a picture cut short: written as decoded.
    const PairBytes hurt = mixed_pair8();
    dir.write("G/HURT.TAB", hurt.tab);
    dir.write("G/HURT.DAT", hurt.dat);
    Bytes damaged = packed(good.dat);
    damaged[15] ^= 1;
    dir.write("G/BROKEN.TAB", good.tab);
    dir.write("G/BROKEN.DAT", damaged);
    dir.write("G/SUB/DARK.TAB", good.tab);
    dir.write("G/SUB/DARK.DAT", good.dat);
    dir.write("G/SUB/A.PAL", kPalette);
    dir.write("G/SUB/B.PAL", kPalette);
    dir.write("G/G.PAL", kPalette);
    dir.write("G/BLOCKED.TAB", good.tab);
    dir.write("G/BLOCKED.DAT", good.dat);
    // Something of the user's where a pair's folder goes.
    dir.write("out/BLOCKED/notes.txt", text("mine"));
    // A picture of noise, whose PNG file outgrows what the disk takes.
    Picture noise(255, 255);
    for (uint32_t i = 0; i < 255 * 255; ++i)
        noise.set(i % 255, i / 255, static_cast<unsigned char>((i * 2654435761u) >> 24));
    const PairBytes big = pair8({kSprite, noise});
    dir.write("G/BIG.TAB", big.tab);
    dir.write("G/BIG.DAT", big.dat);
    testing_support::RunOptions full_disk;
    full_disk.file_size_limit = 40000;
    const ToolRun run =
        testing_support::run_tool(kExe, {"extract", "-j", "2", "-o", "out", "G"}, dir.path(), full_disk);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(without_seconds(run.out),
              "pair      kind  pictures  skipped  damaged  seconds  result\n"
              "BIG       8bpp         -        -        -        -  failed: see the messages above\n"
              "BLOCKED   8bpp         -        -        -        -  failed: its folder out/BLOCKED holds something "
              "else; use --force to replace it\n"
              "BROKEN    -            -        -        -        -  failed: BROKEN.DAT: RNC-compressed, cannot unpack: "
              "the packed data's CRC does not match\n"
              "GOOD      8bpp         5        0        0     S.SS  written\n"
              "HURT      8bpp         5        1        2     S.SS  written\n"
              "SUB/DARK  8bpp         -        -        -        -  no palette: several PAL files in its folder, none "
              "of its name (SUB/A.PAL, SUB/B.PAL)\n"
              "10 pictures written, 4 pairs failed or without a palette\n");
    EXPECT_TRUE(contains(run.err, "pixdump: out/.pixdump-work/0/pic0001.png: cannot write: File too large\n"));
    EXPECT_TRUE(contains(run.err,
                         "pixdump: G/SUB/DARK.TAB: no palette: several PAL files in its folder, none of its name "
                         "(SUB/A.PAL, SUB/B.PAL); name one in --palettes MAP.json or with --palette\n"));
    EXPECT_TRUE(contains(run.err,
                         "pixdump: out/BLOCKED: already exists and is not this extraction: use --force to replace "
                         "it\n"));
    // Nothing of the pair that failed: no folder, no partial one.
    std::set<std::string> names;
    for (const auto& [name, bytes] : tree(dir, "out"))
        names.insert(name);
    std::set<std::string> expected = {"BLOCKED/notes.txt", "GOOD/palette.gpl", "GOOD/pixdump.json",
                                      "HURT/palette.gpl", "HURT/pixdump.json"};
    for (int i = 0; i < 5; ++i)
        expected.insert("GOOD/pic000" + std::to_string(i) + ".png");
    for (int i : {0, 1, 3, 4, 5})
        expected.insert("HURT/pic000" + std::to_string(i) + ".png");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(file_text(dir, "out/BLOCKED/notes.txt"), "mine");
}

// Ctrl-C at any moment leaves every pair's folder either whole or absent
// and no partial file; the run again completes it, skipping what is done,
// into exactly what an uninterrupted run writes. A changed input is a
// conflict, --force redoes everything.
TEST(PixdumpGame, AStoppedRunIsCompletedByTheNext)
{
    TempDir dir;
    for (int k = 0; k < 6; ++k) {
        const PairBytes p = pair8(sprites(1500, uint32_t(k)));
        const std::string base = "G/P" + std::to_string(k);
        write_pair(dir, base, p);
    }
    dir.write("G/G.PAL", kPalette);
    const ToolRun clean = testing_support::run_tool(kExe, {"extract", "-q", "-o", "clean", "G"}, dir.path());
    ASSERT_EQ(clean.exit_code, 0) << clean.err;
    const std::map<std::string, Bytes> expected = tree(dir, "clean");

    for (const int delay : {40, 150, 400}) {
        std::filesystem::remove_all(dir.file("out"));
        const std::string said =
            testing_support::run_and_interrupt(kExe, {"extract", "-q", "-j", "2", "-o", "out", "G"}, dir.path(), delay);
        // Said once, and no file's "cannot create" for the stop (nothing at all if it ended first).
        EXPECT_TRUE(said.empty() || said == testing_support::kStopped) << delay << ": " << said;
        std::map<std::string, Bytes> left = tree(dir, "out");
        std::set<std::string> whole;
        for (const auto& [name, bytes] : left) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            if (name.rfind(".pixdump-work/", 0) == 0)
                continue;
            EXPECT_TRUE(expected.count(name) != 0 && expected.at(name) == bytes) << name;
            whole.insert(name.substr(0, name.find('/')));
        }
        for (const std::string& pair : whole)
            EXPECT_EQ(left.count(pair + "/pixdump.json"), 1u) << delay << " " << pair;

        const ToolRun again = testing_support::run_tool(kExe, {"extract", "-o", "out", "G"}, dir.path());
        EXPECT_EQ(again.exit_code, 0) << again.err;
        for (const std::string& pair : whole)
            EXPECT_TRUE(
                contains(again.out, pair + "    8bpp         -        -        -        -  already extracted\n"));
        EXPECT_TRUE(tree(dir, "out") == expected) << delay;
    }

    // The same bytes written again: a new time, another input for all it knows.
    dir.write("G/P3.DAT", dir.read("G/P3.DAT"));
    std::filesystem::last_write_time(dir.file("G/P3.DAT"),
                                     std::filesystem::last_write_time(dir.file("G/P3.DAT")) - std::chrono::hours(1));
    const std::string recorded = file_text(dir, "out/P3/pixdump.json");
    const auto field = [&recorded](const std::string& name) {
        const size_t at = recorded.find("\"" + name + "\": ") + name.size() + 4;
        return recorded.substr(at, recorded.find_first_of(",\n", at) - at);
    };
    const auto second = [](std::string time) { return time.substr(1, time.find('.') - 1) + "Z"; };
    const std::string bytes = field("pixels_bytes");
    const std::string was = second(field("pixels_modified"));
    struct stat st;
    ASSERT_EQ(stat(dir.file("G/P3.DAT").c_str(), &st), 0);
    const std::time_t hour_ago = st.st_mtim.tv_sec;
    char now[32];
    std::strftime(now, sizeof now, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&hour_ago));
    const ToolRun changed = testing_support::run_tool(kExe, {"extract", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(changed.exit_code, 1);
    EXPECT_EQ(changed.err, "pixdump: out/P3: holds the extraction of G/P3.TAB from before G/P3.DAT changed (" +
                               bytes + " bytes, modified " + was + " then; " + bytes + " bytes, modified " + now +
                               " now): redo this pair alone with pixdump extract --force --pairs P3 -o out G\n");
    EXPECT_TRUE(contains(changed.out, "P3    8bpp         -        -        -        -  failed: G/P3.DAT changed since "
                                      "out/P3 was written; see the message above\n"));
    // The command it names redoes that pair and no other.
    const ToolRun redone =
        testing_support::run_tool(kExe, {"extract", "--force", "--pairs", "P3", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(redone.exit_code, 0) << redone.err;
    EXPECT_EQ(without_seconds(redone.out), "pair  kind  pictures  skipped  damaged  seconds  result\n"
                                           "P3    8bpp      1500        0        0     S.SS  written\n"
                                           "1500 pictures written, 0 pairs failed or without a palette\n");
    const ToolRun after = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(after.exit_code, 0) << after.err;
    EXPECT_EQ(after.err, "");
    dir.write("G/P3.DAT", dir.read("G/P3.DAT"));
    const ToolRun forced = testing_support::run_tool(kExe, {"extract", "--force", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(std::count(forced.out.begin(), forced.out.end(), '\n'), 8) << forced.out;
    EXPECT_EQ(forced.out.find("already"), std::string::npos) << forced.out;
}

// A pair may be named as the hidden folder an earlier version wrote a pair
// into before renaming it (".s.pixdump-partial" beside "s"): both folders
// are written whole, stay so when run again, and only a real leftover of
// that kind (no pair's folder) is taken away. The one name a run keeps for
// itself, OUT/.pixdump-work, is refused for a pair, named.
TEST(PixdumpGame, APairNamedAsAWorkFolderKeepsItsFolder)
{
    TempDir dir;
    const std::vector<std::pair<std::string, PairBytes>> pairs = {
        {"s", pair8(sprites(3, 1))}, {".s.pixdump-partial", pair8(sprites(40, 7))}, {"t", pair8(sprites(2, 9))}};
    for (const auto& [base, pair] : pairs)
        write_pair(dir, "G/" + base, pair);
    dir.write("G/G.PAL", kPalette);
    std::map<std::string, Bytes> expected;
    for (const auto& [base, pair] : pairs) {
        const ToolRun alone =
            testing_support::run_tool(kExe, {"extract", "-q", "-p", "G/G.PAL", "-o", "single/" + base, "G/" + base + ".TAB"}, dir.path());
        ASSERT_EQ(alone.exit_code, 0) << alone.err;
        for (const auto& [name, bytes] : tree(dir, "single/" + base))
            if (name != "pixdump.json")
                expected[base + "/" + name] = bytes;
    }
    // What an earlier version left of t when stopped.
    dir.write("out/.t.pixdump-partial/pic0000.png", text("partial"));
    const auto pictures = [&dir]() {
        std::map<std::string, Bytes> files = tree(dir, "out");
        for (auto it = files.begin(); it != files.end();)
            it = it->first.size() > 13 && it->first.compare(it->first.size() - 13, 13, "/pixdump.json") == 0
                     ? files.erase(it)
                     : std::next(it);
        return files;
    };
    const ToolRun first = testing_support::run_tool(kExe, {"extract", "-j", "1", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_TRUE(pictures() == expected);
    EXPECT_EQ(tree(dir, "out").size(), expected.size() + 3);
    const ToolRun again = testing_support::run_tool(kExe, {"extract", "-j", "1", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(without_seconds(again.out),
              "pair                kind  pictures  skipped  damaged  seconds  result\n"
              ".s.pixdump-partial  8bpp         -        -        -        -  already extracted\n"
              "s                   8bpp         -        -        -        -  already extracted\n"
              "t                   8bpp         -        -        -        -  already extracted\n"
              "0 pictures written, 0 pairs failed or without a palette\n");
    EXPECT_TRUE(pictures() == expected);

    dir.write("G/.pixdump-work.TAB", pairs[2].second.tab);
    dir.write("G/.pixdump-work.DAT", pairs[2].second.dat);
    const ToolRun refused = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "pixdump: G/.pixdump-work.TAB: cannot extract: its folder out/.pixdump-work is where a run "
                           "keeps its unfinished pairs; extract it alone into a folder of its own (pixdump extract -o "
                           "DIR G/.pixdump-work.TAB)\n");
    EXPECT_TRUE(pictures() == expected);
}

// Links to folders are not followed: one to the game folder's parent (which
// holds the game itself, a loop) and one to a folder of pairs outside it
// add nothing to what is listed or extracted.
TEST(PixdumpGame, LinksToFoldersAreNotFollowed)
{
    TempDir dir;
    const PairBytes pair = pair8(sprites(2, 5));
    for (const std::string base : {"G/DATA/P", "elsewhere/Q"})
        write_pair(dir, base, pair, true);
    std::filesystem::create_directory_symlink("..", dir.file("G/DATA/up"));
    std::filesystem::create_directory_symlink("../elsewhere", dir.file("G/outside"));
    const ToolRun listed = testing_support::run_tool(kExe, {"list", "G"}, dir.path());
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, "G: 1 pair, 0 other TAB files\n"
                          "pair    kind  entries  palette     why\n"
                          "DATA/P  8bpp        2  DATA/P.PAL  same base name\n");
    const ToolRun extracted = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(extracted.exit_code, 0) << extracted.err;
    std::set<std::string> folders;
    for (const auto& entry : tree(dir, "out"))
        folders.insert(entry.first.substr(0, entry.first.rfind('/')));
    EXPECT_EQ(folders, (std::set<std::string>{"DATA/P"}));
    EXPECT_EQ(tree(dir, "out").count("DATA/P/pixdump.json"), 1u);
}

// A link inside OUT, where a pair's folder or a folder above it goes, is
// never written through, even with --force: the pair fails, named, and
// nothing lands where the link points.
TEST(PixdumpGame, ALinkUnderOutIsNotWrittenThrough)
{
    TempDir dir;
    const PairBytes pair = pair8(sprites(2, 5));
    for (const std::string base : {"G/DATA/SPR8", "G/MENU"})
        write_pair(dir, base, pair);
    dir.write("G/G.PAL", kPalette);
    dir.write("G/DATA/G.PAL", kPalette);
    std::filesystem::create_directories(dir.file("out"));
    std::filesystem::create_directories(dir.file("elsewhere"));
    std::filesystem::create_directory_symlink("../elsewhere", dir.file("out/DATA"));
    std::filesystem::create_directory_symlink("../elsewhere", dir.file("out/MENU"));
    for (const bool force : {false, true}) {
        std::vector<std::string> args = {"extract", "-q", "-j", "1", "-o", "out", "G"};
        if (force)
            args.insert(args.begin() + 1, "--force");
        const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
        EXPECT_EQ(run.exit_code, 1) << force;
        EXPECT_EQ(run.err,
                  "pixdump: out/DATA: is a link: a pair's folder is written only into folders of out, not through "
                  "links; take the link away, or give another -o\n"
                  "pixdump: out/MENU: is a link: a pair's folder is written only into folders of out, not through "
                  "links; take the link away, or give another -o\n")
            << force;
        EXPECT_TRUE(tree(dir, "elsewhere").empty()) << force;
    }
}

// A second run into the OUT of one still running is refused before it
// writes anything, instead of both taking away each other's work.
TEST(PixdumpGame, ASecondRunIntoTheSameOutIsRefused)
{
    TempDir dir;
    const PairBytes pair = pair8(sprites(2, 5));
    write_pair(dir, "G/P", pair);
    dir.write("G/G.PAL", kPalette);
    std::filesystem::create_directories(dir.file("out"));
    const int held = open(dir.file("out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const ToolRun refused = testing_support::run_tool(kExe, {"extract", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "pixdump: out: another pixdump extract is writing into it, or into a folder inside it: let "
                           "it end, or give another -o\n");
    EXPECT_TRUE(tree(dir, "out").empty());
    close(held);
    const ToolRun after = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(after.exit_code, 0) << after.err;
    EXPECT_EQ(tree(dir, "out").size(), 4u);
}

// A folder of the game that cannot be read hides its pairs: the others are
// extracted, and the run says so and ends with 1, as for a pair that failed.
TEST(PixdumpGame, AFolderThatCannotBeReadFailsTheRun)
{
    TempDir dir;
    const PairBytes pair = pair8(sprites(2, 5));
    for (const std::string base : {"G/P", "G/LOCKED/Q"})
        write_pair(dir, base, pair, true);
    // Run as a user (nobody under root), who makes out/ here.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.file("G").c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.file("G/LOCKED").c_str(), 0), 0);
    const ToolRun run = testing_support::run_tool(kExe, {"extract", "-o", "out", "G"}, dir.path(), true);
    ASSERT_EQ(chmod(dir.file("G/LOCKED").c_str(), 0755), 0);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "pixdump: G/LOCKED: cannot read the folder: its pairs are left out\n");
    EXPECT_EQ(without_seconds(run.out),
              "pair  kind  pictures  skipped  damaged  seconds  result\n"
              "P     8bpp         2        0        0     S.SS  written\n"
              "2 pictures written, 0 pairs failed or without a palette\n"
              "1 folder could not be read, its pairs left out: G/LOCKED\n");
}

// G/X.TAB beside a folder G/X of pairs: its folder out/X would be theirs
// too, so it fails, named with what to do, whichever pair a worker takes
// first; the pairs of the folder are written.
TEST(PixdumpGame, APairNamedAsAFolderOfPairsFails)
{
    TempDir dir;
    const PairBytes pair = pair8(sprites(2, 5));
    for (const std::string base : {"G/X", "G/X/Y"})
        write_pair(dir, base, pair, true);
    const ToolRun run = testing_support::run_tool(kExe, {"extract", "-j", "2", "-o", "out", "G"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "pixdump: G/X.TAB: cannot extract: its folder out/X would hold the pairs of G/X too; "
                       "extract it alone into a folder of its own (pixdump extract -o DIR G/X.TAB)\n");
    EXPECT_EQ(without_seconds(run.out),
              "pair  kind  pictures  skipped  damaged  seconds  result\n"
              "X     8bpp         -        -        -        -  failed: its folder out/X would hold the pairs of G/X "
              "too\n"
              "X/Y   8bpp         2        0        0     S.SS  written\n"
              "2 pictures written, 1 pair failed or without a palette\n");
    EXPECT_EQ(tree(dir, "out").size(), 4u);
}

// The top page shows every pair whose folder holds a complete extraction
// after the run, whether written now, skipped as done, or left by an earlier
// run where this one finds no palette; a folder no longer whole drops off.
TEST(PixdumpGame, TheTopPageShowsEveryCompleteFolder)
{
    TempDir dir;
    for (const char* base : {"A", "B", "C"}) {
        const PairBytes p = pair8(sprites(3, uint32_t(base[0])));
        write_pair(dir, std::string("G/") + base, p, true);
    }
    const std::vector<std::string> args = {"extract", "-q", "--gallery", "-o", "out", "G"};
    const ToolRun first = testing_support::run_tool(kExe, args, dir.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::string page = file_text(dir, "out/index.html");
    ASSERT_NE(page.find("href=\"B/index.html\""), std::string::npos) << page;

    // B and C lose their palettes: neither is extracted again, both folders stay.
    std::filesystem::remove(dir.file("G/B.PAL"));
    std::filesystem::remove(dir.file("G/C.PAL"));
    const ToolRun again = testing_support::run_tool(kExe, args, dir.path());
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(file_text(dir, "out/index.html"), page);

    // C's folder without its manifest is no complete extraction any more.
    std::filesystem::remove(dir.file("out/C/pixdump.json"));
    const ToolRun third = testing_support::run_tool(kExe, args, dir.path());
    EXPECT_EQ(third.exit_code, 1);
    const std::string shown = file_text(dir, "out/index.html");
    EXPECT_TRUE(contains(shown, "href=\"A/index.html\""));
    EXPECT_TRUE(contains(shown, "href=\"B/index.html\""));
    EXPECT_EQ(shown.find("C/"), std::string::npos) << shown;
}

// No run over a game folder writes inside it: neither an OUT that lies in
// it however it is written (relative, through a part not made yet, through
// a link) nor a pair's folder that OUT/<its path> puts there. A game folder
// inside OUT is taken: the pairs' folders lie beside it, where a run over
// the game folder never looks, unless one of them is the game folder.
TEST(PixdumpGame, NothingIsWrittenInsideTheGameFolder)
{
    const PairBytes pair = pair8(sprites(2, 5));
    const auto refusal = [](const std::string& what) {
        return "pixdump: " + what + ": give a folder outside it, so that the pictures are not written among the "
                                    "game's files; see 'pixdump --help'\n";
    };
    const struct {
        const char* what;
        std::vector<std::string> game;  // base names of its pairs, under G/ (or Q/ where it starts so)
        const char* link;               // a link "lnk" made to this, or nothing
        const char* cwd;
        std::vector<std::string> args;
        std::string err;  // empty: the run writes where it should
    } cases[] = {
        {"a relative OUT whose first part is not made yet", {"G/A"}, nullptr, "G", {"-o", "out", "."},
         refusal("-o out lies inside the game folder .")},
        {"several parts not made yet", {"G/A"}, nullptr, "G", {"-o", "new/deep/out", "."},
         refusal("-o new/deep/out lies inside the game folder .")},
        {"a way out and back in", {"G/A"}, nullptr, "", {"-o", "x/../G/out", "G"},
         refusal("-o x/../G/out lies inside the game folder G")},
        {"a link into the game folder", {"G/A"}, "G/sub", "", {"-o", "lnk", "G"},
         refusal("-o lnk lies inside the game folder G")},
        {"a link into the game folder, to a folder not made yet", {"G/A"}, "G/new", "", {"-o", "lnk/out", "G"},
         refusal("-o lnk/out lies inside the game folder G")},
        {"a pair's folder inside the game folder", {"Q/Q/S"}, nullptr, "", {"-o", ".", "Q"},
         refusal("-o . puts the folder of Q/Q/S.TAB at Q/S, inside the game folder Q")},
        {"a pair's folder that is the game folder", {"G/G"}, nullptr, "", {"-o", ".", "G"},
         refusal("-o . puts the folder of G/G.TAB at G, inside the game folder G")},
        {"a pair's folder around the game folder", {"X/G/A", "X/G/X"}, nullptr, "", {"-o", ".", "X/G"},
         refusal("-o . puts the folder of X/G/X.TAB at X, around the game folder X/G")},
        {"the game folder inside OUT", {"G/A"}, nullptr, "", {"-o", ".", "G"}, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const std::string& base : c.game)
            write_pair(dir, base, pair);
        dir.write(c.game[0].substr(0, c.game[0].rfind('/')) + "/G.PAL", kPalette);
        std::filesystem::create_directories(dir.file("G/sub"));
        if (c.link != nullptr)
            std::filesystem::create_directory_symlink(c.link, dir.file("lnk"));
        const std::set<std::string> before = dir.files();
        std::vector<std::string> args = {"extract", "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string cwd = *c.cwd == '\0' ? dir.path() : dir.file(c.cwd);
        const ToolRun run = testing_support::run_tool(kExe, args, cwd);
        if (c.err.empty()) {
            EXPECT_EQ(run.exit_code, 0) << c.what << run.err;
            std::set<std::string> made = dir.files();
            for (const std::string& name : before)
                made.erase(name);
            EXPECT_EQ(made, (std::set<std::string>{"A/palette.gpl", "A/pic0000.png", "A/pic0001.png",
                                                   "A/pixdump.json"}))
                << c.what;
        } else {
            EXPECT_EQ(run.exit_code, 2) << c.what;
            EXPECT_EQ(run.err, c.err) << c.what;
            EXPECT_EQ(dir.files(), before) << c.what;
        }
    }
}

// --pairs picks pairs by their path under the game folder, as list shows
// it: globs, letters ignoring case, repeated or separated by commas, in list
// and extract alike. A glob that picks nothing is refused, as is --pairs
// for one pair.
TEST(PixdumpGame, PairsPicksPairsByTheirPath)
{
    TempDir dir;
    write_game(dir);
    const ToolRun listed = testing_support::run_tool(
        kExe, {"list", "--palettes", "map.json", "--pairs", "data/s*,GFX/*", "--pairs", "menu", "GAME"}, dir.path());
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, "GAME: 3 pairs, 2 other TAB files\n"
                          "pair        kind     entries  palette         why\n"
                          "DATA/SPR8   8bpp           4  DATA/SPR8.PAL   same base name\n"
                          "GFX/NOTES   no pair        -  -               its TAB is not a whole number of entries and "
                          "none lies inside NOTES.DAT\n"
                          "GFX/README  no pair        -  -               none of its TAB's entries lies inside "
                          "README.DAT\n"
                          "GFX/TILES   4bpp           5  GFX/Colors.pal  the one PAL of its folder\n"
                          "MENU        8bpp           2  none            no PAL file in its folder (DATA/GAME.PAL, "
                          "DATA/SPR8.PAL, GFX/Colors.pal)\n");
    const ToolRun run = testing_support::run_tool(
        kExe, {"extract", "-q", "--pairs", "DATA/SPR8", "--pairs", "gfx/t*", "-o", "out", "GAME"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::set<std::string> folders;
    for (const auto& [name, bytes] : tree(dir, "out"))
        folders.insert(name.substr(0, name.rfind('/')));
    EXPECT_EQ(folders, (std::set<std::string>{"DATA/SPR8", "GFX/TILES"}));

    const testing_support::ToolCase refusals[] = {
        testing_support::usage("a glob that picks nothing", {"list", "--pairs", "A,B*", "G"},
                               {{"G/A.TAB", pair8({kSprite}).tab}, {"G/A.DAT", pair8({kSprite}).dat}},
                               "--pairs B* names no pair of G: give a pair's path under the folder as list shows it "
                               "(DATA/SPR8)"),
        testing_support::usage("--pairs for one pair", {"extract", "--pairs", "a", "a"}, files8(pair8({kSprite})),
                               "--pairs applies to a game folder; a is not a folder"),
    };
    for (const auto& c : refusals)
        testing_support::expect_tool_case(kExe, c);
}

// The workers share one budget of the pair files they hold: pairs whose DAT
// is a small RNC stream of 48 MiB, each over a budget of 16 MiB, are read
// one at a time however many workers there are, each whole, so that three
// workers hold no more than one does.
TEST(PixdumpGame, TheWorkersShareOneBudgetOfUnpackedFiles)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "the budget is set through env, the peak measured by POSIX means";
    const PairBytes pair = pair8({kSprite, kSolid, kDrawsZero});
    Bytes dat = pair.dat;
    dat.resize(48u << 20, 0);
    Bytes packed;
    ASSERT_EQ(rnc_pack(dat.data(), dat.size(), 2, &packed), RNC_OK);
    TempDir dir;
    for (const char* name : {"A", "B", "C"}) {
        dir.write(std::string("G/") + name + ".tab", pair.tab);
        dir.write(std::string("G/") + name + ".dat", packed);
        dir.write(std::string("G/") + name + ".pal", kPalette);
    }
    const auto run_with = [&dir](const std::string& jobs, const std::string& out) {
        return testing_support::run_tool(
            "/usr/bin/env", {"PIXDUMP_MEMORY=16777216", kExe, "extract", "-q", "-j", jobs, "-o", out, "G"},
            dir.path());
    };
    const ToolRun one = run_with("1", "one");
    const ToolRun three = run_with("3", "three");
    ASSERT_EQ(one.exit_code, 0) << one.err;
    ASSERT_EQ(three.exit_code, 0) << three.err;
    // The same notes, in the order the workers came to them.
    const auto lines = [](const std::string& text) {
        std::multiset<std::string> set;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            set.insert(text.substr(at, end - at));
        return set;
    };
    EXPECT_EQ(lines(three.err), lines(one.err));
    for (const char* name : {"A", "B", "C"})
        for (const char* file : {"/pixdump.json", "/pic0000.png", "/pic0001.png", "/pic0002.png"})
            EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("three/") + name + file))) << name << file;
    // One pair's files alone are about twice the budget (48 MiB unpacked);
    // three at once would be three times one's.
    EXPECT_LT(three.peak_memory_kib, one.peak_memory_kib * 3 / 2) << one.peak_memory_kib;
}
