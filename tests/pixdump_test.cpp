// pixdump run as a user runs it: whole standard output and standard error,
// exit codes, the exact files written and their bytes; its BMP files beside
// the classic tools' own, its PNG files read back, the names' padding, the
// conflict check, and runs that fail or are stopped half-way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rnc/codec.h"
#include "formats/png_read.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/pixdump_cases.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using pixfmt::Rle8;
using namespace testing_support::pairs;
using testing_support::contains;
using testing_support::failing;
using testing_support::kHasAnimate;
using testing_support::TempDir;
using testing_support::ToolCase;
using testing_support::ToolRun;
using testing_support::usage;

namespace {

// Path of the program under test, from a macro that must be defined at compile time. The
// comparison tests below take the classic tools' paths from macros of the same kind.
const std::string kExe = PIXDUMP_EXE;

// Builds the last line of an extraction as the program should print it. It says "pictures"
// whatever the number, so a run that writes exactly one needs its own text, as the one-picture
// case further down has. The default "." is what the program names when no -o is given.
std::string summary(int written, int skipped, int damaged, const std::string& where = ".")
{
    return "pixdump: " + std::to_string(written) + " pictures written into " + where + ", " +
           std::to_string(skipped) + " skipped, " + std::to_string(damaged) + " damaged\n";
}

// Gives a written file's bytes as a string, so that manifests and palettes can be searched and
// compared as text. Nothing is converted, so line ends count too.
std::string file_text(const TempDir& dir, const std::string& name)
{
    const Bytes b = dir.read(name);
    return std::string(b.begin(), b.end());
}

}  // namespace

// A table of command lines that must be refused, and --version as the one that succeeds. It fixes
// the messages' wording, including the suggestions for mistyped names, and which of several
// problems is reported.
TEST(Pixdump, OptionsAndUsageErrors)
{
    // One undamaged sprite is enough: what is tested is the arguments and the files around the
    // pair, not the pictures.
    const PairBytes p = pair8({kSprite});
    std::map<std::string, Bytes> both = files8(p);
    // Gives the pair a second pixel file, so that the TAB could belong to either and the program
    // has to ask for --kind. The content does not matter, since the choice is refused on the names
    // alone.
    both["a.jty"] = p.dat;
    std::map<std::string, Bytes> no_palette = files8(p);
    // Used by the cases where the palette has to be searched for. The message then depends on
    // which other .pal files lie beside the pair.
    no_palette.erase("a.pal");
    // Cases that need a prepare step or a special flag are written out field by field; the others
    // go through usage and failing. In the long form the first flag after the prepare step asks
    // for a run without privileges, and the second is set in the cases with a pipe as input.
    const ToolCase cases[] = {
        {"--version", {"--version"}, {}, std::string("pixdump ") + PIXDUMP_VERSION + "\n", 0},
        usage("no subcommand", {}, {}, "A subcommand is required"),
        usage("a subcommand that does not exist", {"show", "a"}, {},
              std::string("unknown subcommand 'show' (the subcommands: list, extract, sheet, pack") +
                  (kHasAnimate ? ", animate" : "") + ", palette, completion)"),
        usage("a subcommand mistyped", {"extrct", "a"}, {}, "unknown subcommand 'extrct' (did you mean 'extract'?)"),
        usage("a subcommand in capitals", {"LIST", "a"}, {}, "unknown subcommand 'LIST' (did you mean 'list'?)"),
        usage("an option with two letters swapped, before the pair", {"extract", "--pictrues", "1", "a"}, files8(p),
              "extract: unknown option '--pictrues' (did you mean '--pictures'?)"),
        usage("the start of an option's name, after a value", {"extract", "-o", "out", "--pic=1", "a"}, files8(p),
              "extract: unknown option '--pic' (did you mean '--pictures'?)"),
        usage("a mistyped option beside a required one missing", {"sheet", "--otput", "s.png", "a"}, files8(p),
              "sheet: unknown option '--otput' (did you mean '--output'?)"),
        usage("the start of several options' names", {"extract", "--f", "a"}, files8(p),
              "extract: unknown option '--f'"),
        usage("an option of no subcommand", {"list", "--zzz", "a"}, files8(p), "list: unknown option '--zzz'"),
        usage("an unknown letter", {"extract", "-x", "a"}, files8(p), "extract: unknown option '-x'"),
        usage("a program option mistyped", {"--hlep"}, {}, "unknown option '--hlep' (did you mean '--help'?)"),
        usage("a long name after one dash, the letter an option", {"extract", "-pictures", "0-5", "a"}, files8(p),
              "extract: '-pictures' is -p with the value 'ictures' (did you mean '--pictures'?)"),
        usage("a long name after one dash", {"list", "-json", "a"}, files8(p),
              "list: unknown option '-json' (did you mean '--json'?)"),
        usage("another subcommand's option", {"list", "--force", "a"}, files8(p),
              kHasAnimate ? "list: unknown option '--force' (an option of extract, sheet, pack, animate and palette)"
                          : "list: unknown option '--force' (an option of extract, sheet, pack and palette)"),
        usage("a subcommand's option before it", {"--json", "list", "a"}, files8(p),
              "unknown option '--json' (an option of list: put it after the subcommand)"),
        usage("an option's value is no name", {"extract", "-p", "--zzz"}, files8(p),
              "PAIR is required"),
        usage("list without a pair", {"list"}, {}, "PAIR is required"),
        usage("an unknown kind", {"list", "--kind", "16bpp", "a"}, files8(p),
              "--kind: 16bpp not in {8bpp,jty,4bpp}"),
        usage("a DAT and a JTY file, no --kind", {"list", "a"}, both,
              "both a.dat and a.jty exist; choose the pair with --kind"),
        usage("extract without -p, the pair has no palette", {"extract", "a"}, no_palette,
              "no palette a.pal beside the pair; name one with -p"),
        usage("no palette of the pair's name, another beside it", {"extract", "data/a"},
              {{"data/a.tab", p.tab}, {"data/a.dat", p.dat}, {"data/GAME.PAL", kPalette}, {"b.pal", kPalette}},
              "no palette data/a.pal beside the pair; name one with -p: data/GAME.PAL is beside it"),
        [&] {
            // Built in a lambda because a folder cannot be given among the input files and needs a
            // prepare step. Both b.pal and the folder x.pal end in .pal, but only the file may be
            // offered as a palette.
            ToolCase c = usage("a folder named .pal is no palette", {"extract", "-o", "out", "a"},
                               [&] {
                                   auto f = no_palette;
                                   f["b.pal"] = kPalette;
                                   return f;
                               }(),
                               "no palette a.pal beside the pair; name one with -p: b.pal is beside it");
            // The folder is made after the inputs are listed in the case and before the program
            // runs, so it is there when the program looks for palettes.
            c.prepare = [](const TempDir& dir) { mkdir(dir.file("x.pal").c_str(), 0755); };
            return c;
        }(),
        usage("many palettes beside the pair", {"sheet", "-o", "s.png", "a"},
              [&] {
                  auto f = no_palette;
                  // Seven names in no order, one with its extension in capitals. The message must
                  // sort them and stop after five: a0, b, c, d and e are named, and f and g become
                  // "2 more".
                  for (const char* name : {"g.pal", "b.pal", "f.pal", "c.pal", "e.PAL", "d.pal", "a0.pal"})
                      f[name] = kPalette;
                  return f;
              }(),
              "no palette a.pal beside the pair; name one with -p: a0.pal, b.pal, c.pal, d.pal, e.PAL and 2 more "
              "are beside it"),
        usage("a picture list that is no list", {"extract", "--pictures", "1,x", "a"}, files8(p),
              "--pictures: 'x' is not a picture number or range (such as 0-9,12,40-)"),
        usage("a range backwards", {"extract", "--pictures", "5-2", "a"}, files8(p),
              "--pictures: the range '5-2' ends before it starts"),
        usage("a dash alone", {"extract", "--pictures", "1, -", "a"}, files8(p),
              "--pictures: '-' is not a picture number or range (such as 0-9,12,40-)"),
        usage("no number at all", {"extract", "--pictures", " , ", "a"}, files8(p),
              "--pictures: ' , ' names no picture (give numbers and ranges, such as 0-9,12,40-)"),
        usage("--pictures with --group", {"extract", "--pictures", "1", "--group", "2", "a"}, files8(p),
              "--pictures excludes --group"),
        usage("--inf without --group", {"extract", "--inf", "a.inf", "a"}, files8(p), "--inf requires --group"),
        usage("--full-range with BMP files", {"extract", "--format", "bmp", "--full-range", "a"}, files8(p),
              "--full-range applies to PNG files; BMP files are written as the classic tools write them"),
        usage("an unknown format", {"extract", "--format", "gif", "a"}, files8(p), "--format: gif not in {png,bmp}"),
        usage("--group without an INF file", {"extract", "--group", "1", "a"}, files8(p),
              "no INF file a.inf beside the pair; name one with --inf"),
        usage("a group the INF file does not have", {"extract", "--group", "3", "--inf", "g.inf", "a"},
              [&] {
                  auto f = files8(p);
                  // Two starting numbers make three groups: group 0 before picture 1, group 1 from
                  // there, and group 2 from picture 2 to the end. Group 3 is thus the first that
                  // does not exist.
                  f["g.inf"] = pixfmt::inf_file({1, 2});
                  return f;
              }(),
              "--group 3: g.inf has 3 groups, 0 to 2"),
        usage("a group past an INF file of one", {"extract", "--group", "1", "--inf", "g.inf", "a"},
              [&] {
                  auto f = files8(p);
                  // An INF file with nothing in it is accepted and still has one group, number 0,
                  // which is why the message gives "1 group, 0" and not a range.
                  f["g.inf"] = Bytes{};
                  return f;
              }(),
              "--group 1: g.inf has 1 group, 0"),
        failing("a missing pair is exit 1, even without -p", {"extract", "none"}, {},
                "pixdump: none.tab: cannot read: No such file or directory\n"),
        failing("a TAB without its DAT file", {"list", "a"}, {{"a.tab", p.tab}},
                "pixdump: a.dat: cannot read: No such file or directory\n"),
        failing("--kind jty and no JTY file", {"list", "--kind", "jty", "a"}, files8(p),
                "pixdump: a.jty: cannot read: No such file or directory\n"),
        failing("a TAB shorter than its leading entry", {"list", "a"}, {{"a.tab", Bytes(5, 0)}, {"a.dat", p.dat}},
                "pixdump: a.tab: not a TAB file: shorter than its leading entry\n"),
        failing("a palette that -p names and is not there", {"extract", "-p", "nopal", "a"}, files8(p),
                "pixdump: nopal: cannot read: No such file or directory\n"),
        failing("a palette too short", {"extract", "-p", "short", "a"},
                [&] {
                    auto f = files8(p);
                    // A palette needs three bytes for each of 256 colours, 768 in all. The name on
                    // the command line is short, without the extension, and the message names the
                    // file that was found for it.
                    f["short.pal"] = Bytes(10, 1);
                    return f;
                }(),
                "pixdump: short.pal: not a palette: 10 bytes, 768 needed for 256 colours\n"),
        failing("a palette of one byte", {"extract", "-p", "one", "a"},
                [&] {
                    auto f = files8(p);
                    // The same failure with one byte, to check the singular "1 byte".
                    f["one.pal"] = Bytes(1, 1);
                    return f;
                }(),
                "pixdump: one.pal: not a palette: 1 byte, 768 needed for 256 colours\n"),
        {"a TAB that is a folder", {"list", "a"}, {{"a.dat", p.dat}}, "", 1, {},
         [](const TempDir& dir) { mkdir(dir.file("a.tab").c_str(), 0755); }, false, false, std::nullopt,
         "pixdump: a.tab: cannot read: Is a directory\n"},
        // Pipes with no writer: not waited for, not read.
        {"a TAB that is a pipe", {"list", "a"}, {{"a.dat", p.dat}}, "", 1, {"a.tab"},
         [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("a.tab").c_str(), 0600), 0); }, false, true,
         std::nullopt, "pixdump: a.tab: cannot read: not a regular file\n"},
        {"a DAT file that is a pipe", {"list", "a"}, {{"a.tab", p.tab}}, "", 1, {"a.dat"},
         [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("a.dat").c_str(), 0600), 0); }, false, true,
         std::nullopt, "pixdump: a.dat: cannot read: not a regular file\n"},
        {"a palette that is a pipe", {"extract", "-p", "fifo.pal", "a"}, files8(p), "", 1, {"fifo.pal"},
         [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("fifo.pal").c_str(), 0600), 0); }, false, true,
         std::nullopt, "pixdump: fifo.pal: cannot read: not a regular file\n"},
        {"a DAT file that may not be read", {"list", "a"}, files8(p), "", 1, {},
         [](const TempDir& dir) {
             // The folder must stay open to the unprivileged run, or the failure would be about
             // reaching the files and not about a.dat itself.
             chmod(dir.path().c_str(), 0755);
             // Mode 0 takes away reading from everyone but root, hence the flag for an
             // unprivileged run in this case.
             chmod(dir.file("a.dat").c_str(), 0);
         },
         true, false, std::nullopt, "pixdump: a.dat: cannot read: Permission denied\n"},
        {"an output folder that cannot be made", {"extract", "-o", "a.pal/x", "a"}, files8(p), "", 1, {}, nullptr,
         false, false, std::nullopt, "pixdump: a.pal/x: cannot make the folder: Not a directory\n"},
    };
    // Each case gets compared on its own, so one wrong message does not hide the others.
    for (const ToolCase& c : cases)
        testing_support::expect_tool_case(kExe, c);
}

// Asked for help, the program succeeds and keeps standard error empty, so the text can be piped
// into a pager.
TEST(Pixdump, HelpGoesToStandardOutput)
{
    // The first list has to name its type so that the braces become a list of argument vectors;
    // the other three follow from it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"list", "--help"}, {"extract", "--help"}}) {
        TempDir dir;
        const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(contains(run.out, "Usage: pixdump"));
        // Two arguments mean help for a subcommand: args[0] is then its name, and its text must
        // name both the subcommand and the PAIR it takes.
        if (args.size() == 2) {
            EXPECT_TRUE(contains(run.out, args[0]));
            EXPECT_TRUE(contains(run.out, "PAIR"));
        }
    }
}

// Checks the listing as a table and as JSON, for an 8bpp pair, a 4bpp pair and an empty JTY pair.
// The whole output is compared, so a changed column width fails here.
TEST(Pixdump, ListsAPair)
{
    const PairBytes p = mixed_pair8();
    // The files are in capitals and the arguments in small letters: the pair must be found all the
    // same, and shown under the names it has on disk.
    const std::map<std::string, Bytes> upper = {{"A.TAB", p.tab}, {"A.DAT", p.dat}};
    // Offsets are hexadecimal here and decimal in the JSON: 00000011 is 17, where the 15 bytes of
    // picture 0 end after starting at 2. The next one is 17 + 17 = 34, shown as 00000022. Entry 3
    // points back to offset 2, so it is listed as sharing with entry 0.
    ToolCase table{"the table", {"list", "a.tab"}, upper,
                   "8bpp pair A.TAB, A.DAT: 6 entries\n"
                   "number     offset       size    bytes  status\n"
                   "     0   00000002      3 x 3       15  ok\n"
                   "     1   00000011      5 x 3       17  ok\n"
                   "     2   00000036      2 x 2        0  skipped\n"
                   "     3   00000002      3 x 3       15  ok, same offset as 0\n"
                   "     4   00000022      2 x 1        4  leak\n"
                   "     5   00000026      2 x 2        8  truncated\n",
                   0};
    testing_support::expect_tool_case(kExe, table);
    // Checks the singular "1 entry".
    ToolCase one{"a pair of one entry", {"list", "a"}, files8(pair8({kSprite})),
                 "8bpp pair a.tab, a.dat: 1 entry\n"
                 "number     offset       size    bytes  status\n"
                 "     0   00000002      3 x 3       15  ok\n",
                 0};
    testing_support::expect_tool_case(kExe, one);
    // File names ignoring case, found from any of the pair's files.
    table.what = "named by its DAT file in other letters";
    // The same case run again with other arguments: naming the DAT file must give the same listing
    // as naming the TAB file, so the expected output stays as it is.
    table.args = {"list", "A.dat"};
    testing_support::expect_tool_case(kExe, table);

    // A listing writes no files, so file, mask, transparent, palette and pictures are null. The
    // numbers must be the table's own: entry 2 has offset 54, which the table shows as 00000036.
    ToolCase json{"as JSON", {"list", "--json", "a"}, upper,
                  "{\n"
                  "  \"format\": 1,\n"
                  "  \"kind\": \"8bpp\",\n"
                  "  \"tab\": \"A.TAB\",\n"
                  "  \"pixels\": \"A.DAT\",\n"
                  "  \"palette\": null,\n"
                  "  \"full_range\": false,\n"
                  "  \"pictures\": null,\n"
                  "  \"entries\": [\n"
                  "    {\"number\": 0, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 2, \"width\": 3, "
                  "\"height\": 3, \"bytes\": 15, \"status\": \"ok\", \"shares\": null},\n"
                  "    {\"number\": 1, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 17, \"width\": 5, "
                  "\"height\": 3, \"bytes\": 17, \"status\": \"ok\", \"shares\": null},\n"
                  "    {\"number\": 2, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 54, \"width\": 2, "
                  "\"height\": 2, \"bytes\": 0, \"status\": \"skipped\", \"shares\": null},\n"
                  "    {\"number\": 3, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 2, \"width\": 3, "
                  "\"height\": 3, \"bytes\": 15, \"status\": \"ok\", \"shares\": 0},\n"
                  "    {\"number\": 4, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 34, \"width\": 2, "
                  "\"height\": 1, \"bytes\": 4, \"status\": \"leak\", \"shares\": null},\n"
                  "    {\"number\": 5, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 38, \"width\": 2, "
                  "\"height\": 2, \"bytes\": 8, \"status\": \"truncated\", \"shares\": null}\n"
                  "  ]\n"
                  "}\n",
                  0};
    testing_support::expect_tool_case(kExe, json);

    const PairBytes four = pair4();
    // The heading counts 5 entries but only four lines follow: the walk ends on entry 3, which has
    // an offset and no size, and nothing after it is listed. Its offset 00000043 is 67, the end of
    // the 45 bytes of picture 1 at 22.
    ToolCase walk{"a 4bpp pair whose walk ends on an entry", {"list", "f"}, {{"f.tab", four.tab}, {"f.dat", four.dat}},
                  "4bpp pair f.tab, f.dat: 5 entries\n"
                  "number     offset       size    bytes  status\n"
                  "     0   00000002     16 x 2       20  ok\n"
                  "     1   00000016     20 x 3       45  ok\n"
                  "     2   00000002      8 x 0        0  empty, same offset as 0\n"
                  "     3   00000043      - x -        0  end\n",
                  0};
    testing_support::expect_tool_case(kExe, walk);
    // A TAB file of no bytes is a pair without entries, not an error, and the JSON must then hold
    // an empty list that is still valid.
    ToolCase empty{"an empty JTY pair", {"list", "--json", "e"}, {{"e.tab", {}}, {"e.jty", Bytes{1, 0}}},
                   "{\n  \"format\": 1,\n  \"kind\": \"jty\",\n  \"tab\": \"e.tab\",\n  \"pixels\": \"e.jty\",\n"
                   "  \"palette\": null,\n  \"full_range\": false,\n  \"pictures\": null,\n  \"entries\": []\n}\n",
                   0};
    testing_support::expect_tool_case(kExe, empty);
}

// --format bmp writes the classic tool's bytes, for every kind of pair
// (and beside them the masks of pictures that draw their background index).
TEST(Pixdump, BmpFilesAreTheClassicToolsOwn)
{
    // The 4bpp pair includes an entry of height 0 and one that ends the walk, so the comparison
    // also covers what the classic tool does with these.
    const PairBytes four = pair4();
    // The three pictures differ in what is free for the background: the last uses all 256 indices,
    // so it is one where pixdump adds a mask beside the BMP file.
    const PairBytes jty = jty_pair({kSprite, kDrawsZero, all_indices()});
    // One classic tool and the files it is run on. The file names are the same for all three
    // kinds, so the loop below can use one command line.
    struct Kind {
        std::string classic;
        std::map<std::string, Bytes> inputs;
    };
    const Kind kinds[] = {
        {PIXDUMP8_EXE, files8(mixed_pair8())},
        {PIXDUMPJ_EXE, {{"a.tab", jty.tab}, {"a.jty", jty.dat}, {"a.pal", kPalette}}},
        {PIXDUMP4_EXE, {{"a.tab", four.tab}, {"a.dat", four.dat}, {"a.pal", kPalette}}},
    };
    for (const Kind& kind : kinds) {
        TempDir dir;
        dir.write(kind.inputs);
        // Each tool gets a folder of its own, so that files of the same name do not replace each
        // other. The classic tool writes into the folder it runs in, which is why it is started
        // there and reaches the pair as ../a.
        mkdir(dir.file("classic").c_str(), 0755);
        const ToolRun classic = testing_support::run_tool(kind.classic, {"../a", "../a"}, dir.file("classic"));
        // Without a good run of the classic tool there is nothing to compare with, so the test
        // stops here.
        ASSERT_EQ(classic.exit_code, 0) << kind.classic;
        const ToolRun run = testing_support::run_tool(kExe, {"extract", "-q", "--format", "bmp", "-o", "ours", "a"},
                                                      dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::set<std::string> classic_files, our_files;
        // Sorts the folder's files by which tool made them and cuts off the folder's name, 8
        // characters for "classic/" and 5 for "ours/". The manifest, the editors' palette and the
        // masks are left out, as the classic tools have no counterpart to them. The inputs lie in
        // neither folder and drop out.
        for (const std::string& name : dir.files()) {
            if (name.rfind("classic/", 0) == 0)
                classic_files.insert(name.substr(8));
            else if (name.rfind("ours/", 0) == 0 && name != "ours/pixdump.json" && name != "ours/palette.gpl" &&
                     name.find(".mask.png") == std::string::npos)
                our_files.insert(name.substr(5));
        }
        // The names are compared first: the byte comparison goes through the classic names only
        // and would not notice an extra file of ours.
        EXPECT_EQ(our_files, classic_files) << kind.classic;
        for (const std::string& name : classic_files)
            EXPECT_TRUE(dir.read("ours/" + name) == dir.read("classic/" + name)) << kind.classic << " " << name;
    }
}

// The PNG files hold the decoded indices, the palette as scaled, and a
// transparent index that no drawn pixel uses.
TEST(Pixdump, PngFilesHoldWhatWasDecoded)
{
    const Picture all = all_indices();
    // Each picture is a different case of transparency: index 0 free, index 0 drawn, no
    // transparent pixel at all, and transparent pixels with no index free.
    const PairBytes p = pair8({kSprite, kDrawsZero, kSolid, all});
    TempDir dir;
    dir.write(files8(p));
    // Both rounds write into the same folder, so the second replaces the files of the first; this
    // is why --force is in the arguments.
    for (const bool full : {false, true}) {
        std::vector<std::string> args = {"extract", "--force", "-o", "out", "a"};
        if (full)
            args.insert(args.begin() + 1, "--full-range");
        const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, summary(4, 0, 0, "out"));
        // Only the last picture gets a mask: it needs one because its transparent pixels cannot be
        // given an index of their own.
        EXPECT_EQ(dir.files(), (std::set<std::string>{"a.tab", "a.dat", "a.pal", "out/pic0000.png", "out/pic0001.png",
                                                      "out/pic0002.png", "out/pic0003.png", "out/pic0003.mask.png",
                                                      "out/palette.gpl", "out/pixdump.json"}));
        const Picture pictures[] = {kSprite, kDrawsZero, kSolid, all};
        // The index each PNG file should mark as transparent, or -1 for none. The second picture
        // draws index 0, so 6 serves in its place; the third has nothing to hide, and the fourth
        // uses its mask.
        const int transparent[] = {0, 6, -1, -1};
        for (int k = 0; k < 4; ++k) {
            const Bytes png = dir.read("out/pic000" + std::to_string(k) + ".png");
            pixfmt::IndexedImage image;
            // The size and the pixels are read only after a successful decode, so a broken file
            // stops the test here.
            ASSERT_EQ(pixfmt::read_indexed_png(image, png.data(), png.size(), pixfmt::ReadLimits{}), pixfmt::PngReadResult::Ok);
            const Picture& want = pictures[k];
            ASSERT_EQ(image.width, want.width);
            ASSERT_EQ(image.height, want.height);
            EXPECT_EQ(image.colours, 256u);
            for (size_t i = 0; i < 768; ++i) {
                const unsigned c = kPalette[i];
                // The palette's components go up to 63. By default each is multiplied by 4, so 63
                // becomes 252; with --full-range it is stretched to 255 and rounded, so 63 becomes
                // 255. For 32 the two ways give 128 and (32 × 255 + 31) / 63 = 130.
                ASSERT_EQ(image.palette[i], full ? (c * 255 + 31) / 63 : (c * 4) & 255) << i;
            }
            // At most one entry may be transparent, and fully so. With -1 no entry matches and all
            // 256 have to be opaque.
            for (int e = 0; e < 256; ++e)
                EXPECT_EQ(image.alpha[size_t(e)], e == transparent[k] ? 0 : 255) << k << " entry " << e;
            // A drawn pixel must keep its index exactly. An undrawn one carries the transparent
            // index if the picture has one; otherwise it too must hold the decoded index, since
            // the mask and not the index says that it is not drawn.
            for (size_t i = 0; i < want.index.size(); ++i) {
                if (want.opaque[i] || transparent[k] < 0)
                    EXPECT_EQ(image.index[i], want.index[i]) << k << " pixel " << i;
                else
                    EXPECT_EQ(image.index[i], transparent[k]) << k << " pixel " << i;
            }
        }
        // The editors' palette holds the colours the pictures have, the
        // pair's transparent index named, as GIMP reads a palette: a header,
        // then "R G B<tab>name" an entry a line.
        std::istringstream gpl(file_text(dir, "out/palette.gpl"));
        std::string line;
        std::getline(gpl, line);
        EXPECT_EQ(line, "GIMP Palette");
        std::getline(gpl, line);
        EXPECT_EQ(line, "Name: a");
        std::getline(gpl, line);
        EXPECT_EQ(line, "Columns: 16");
        std::getline(gpl, line);
        EXPECT_EQ(line, "#");
        for (int e = 0; e < 256; ++e) {
            ASSERT_TRUE(std::getline(gpl, line)) << e;
            unsigned r = 0, g = 0, b = 0;
            // The scan reads up to 31 characters of the name, which leaves room for the closing
            // zero.
            char name[32] = {};
            // Four values must be read, three numbers and a name after a tab. Names can hold a
            // space, as "0 transparent" does, so the scan goes on to the end of the line.
            ASSERT_EQ(sscanf(line.c_str(), "%u %u %u\t%31[^\n]", &r, &g, &b, name), 4) << line;
            // The same two formulas as for the PNG palette: an editor using this file must offer
            // exactly the colours the pictures have.
            const auto scaled = [full](unsigned c) { return full ? (c * 255 + 31) / 63 : (c * 4) & 255; };
            EXPECT_EQ(r, scaled(kPalette[size_t(e) * 3])) << e;
            EXPECT_EQ(g, scaled(kPalette[size_t(e) * 3 + 1])) << e;
            EXPECT_EQ(b, scaled(kPalette[size_t(e) * 3 + 2])) << e;
            // Only index 0 has a word added to its number, as the pair's usual transparent index,
            // although picture 1 has to use 6.
            EXPECT_EQ(std::string(name), e == 0 ? "0 transparent" : std::to_string(e));
        }
        // Nothing may follow the last colour, not even an empty line.
        EXPECT_FALSE(std::getline(gpl, line)) << line;
        const Bytes mask_png = dir.read("out/pic0003.mask.png");
        pixfmt::MaskImage mask;
        ASSERT_EQ(pixfmt::read_mask_png(mask, mask_png.data(), mask_png.size(), pixfmt::ReadLimits{}), pixfmt::PngReadResult::Ok);
        // The mask is the opposite of the picture's own record: 1 where nothing was drawn, 0 where
        // something was.
        for (size_t i = 0; i < all.opaque.size(); ++i)
            EXPECT_EQ(mask.transparent[i], all.opaque[i] ? 0 : 1) << i;
        const std::string manifest = file_text(dir, "out/pixdump.json");
        // A picture with a mask has null as its transparent index, so a reader of the manifest can
        // tell which of the two ways applies.
        EXPECT_TRUE(contains(manifest, "{\"number\": 3, \"file\": \"pic0003.png\", \"mask\": \"pic0003.mask.png\", "
                                       "\"transparent\": null, "));
        EXPECT_NE(manifest.find(std::string("\"full_range\": ") + (full ? "true" : "false")), std::string::npos);
    }
}

// Extracts a pair that has a skipped, a shared and two damaged entries, and compares the whole
// manifest. A 4bpp pair then adds the two states the first cannot have, empty and end.
TEST(Pixdump, ExtractsAMixedPairWithItsManifest)
{
    // Entry 3 shares its data with entry 0 and still gets a file of its own, while the skipped
    // entry 2 gets none; the numbers in the names follow the entries and leave a gap.
    ToolCase c{"skipped, shared, damaged", {"extract", "-p", "a.pal", "-o", "out", "a.tab"}, files8(mixed_pair8()), "", 0,
               {"out/pic0000.png", "out/pic0001.png", "out/pic0003.png", "out/pic0004.png", "out/pic0005.png",
                "out/palette.gpl", "out/pixdump.json"}};
    c.err = "pixdump: a.dat: picture 4 is damaged: a run passes the right edge; written as decoded\n"
            "pixdump: a.dat: picture 5 is damaged: its data run past the end of the file; written as decoded\n" +
            summary(5, 1, 2, "out");
    testing_support::expect_tool_case(kExe, c, [](const TempDir& dir) {
        // The records of the input files are taken out of the manifest first, and the rest is
        // compared in full. Picture 4 has no transparent index because both its pixels are drawn,
        // while picture 5 lost one and marks it with 0. The working folder is "..", the way from
        // out back to where the command ran.
        EXPECT_EQ(testing_support::without_input_stamps(file_text(dir, "out/pixdump.json")),
                  "{\n"
                  "  \"format\": 1,\n"
                  "  \"kind\": \"8bpp\",\n"
                  "  \"tab\": \"a.tab\",\n"
                  "  \"pixels\": \"a.dat\",\n"
                  "  \"palette\": \"a.pal\",\n"
                  "  \"full_range\": false,\n"
                  "  \"pictures\": \"png\",\n"
                  "  \"editor_palette\": \"palette.gpl\",\n"
                  "  \"working_folder\": \"..\",\n"
                  "  \"palette_choice\": \"--palette\",\n"
                  "  \"entries\": [\n"
                  "    {\"number\": 0, \"file\": \"pic0000.png\", \"mask\": null, \"transparent\": 0, \"offset\": 2, "
                  "\"width\": 3, \"height\": 3, \"bytes\": 15, \"status\": \"ok\", \"shares\": null},\n"
                  "    {\"number\": 1, \"file\": \"pic0001.png\", \"mask\": null, \"transparent\": 6, \"offset\": 17, "
                  "\"width\": 5, \"height\": 3, \"bytes\": 17, \"status\": \"ok\", \"shares\": null},\n"
                  "    {\"number\": 2, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 54, "
                  "\"width\": 2, \"height\": 2, \"bytes\": 0, \"status\": \"skipped\", \"shares\": null},\n"
                  "    {\"number\": 3, \"file\": \"pic0003.png\", \"mask\": null, \"transparent\": 0, \"offset\": 2, "
                  "\"width\": 3, \"height\": 3, \"bytes\": 15, \"status\": \"ok\", \"shares\": 0},\n"
                  "    {\"number\": 4, \"file\": \"pic0004.png\", \"mask\": null, \"transparent\": null, \"offset\": 34, "
                  "\"width\": 2, \"height\": 1, \"bytes\": 4, \"status\": \"leak\", \"shares\": null},\n"
                  "    {\"number\": 5, \"file\": \"pic0005.png\", \"mask\": null, \"transparent\": 0, \"offset\": 38, "
                  "\"width\": 2, \"height\": 2, \"bytes\": 8, \"status\": \"truncated\", \"shares\": null}\n"
                  "  ]\n"
                  "}\n");
    });

    const PairBytes four = pair4();
    // The palette is named a, without its extension, and belongs to another name than the pair f,
    // so it is found through -p alone.
    ToolCase walk{"a 4bpp pair: the empty entry gets no PNG, the walk's last entry is `end`",
                  {"extract", "-p", "a", "f"}, {{"f.tab", four.tab}, {"f.dat", four.dat}, {"a.pal", kPalette}}, "", 0,
                  {"pic0000.png", "pic0001.png", "palette.gpl", "pixdump.json"}};
    // Entry 2 has height 0 and entry 3 is where the walk ended; both count as skipped, which gives
    // 2 written and 2 skipped.
    walk.err = summary(2, 2, 0);
    testing_support::expect_tool_case(kExe, walk, [](const TempDir& dir) {
        const std::string manifest = file_text(dir, "pixdump.json");
        // The search text ends with the closing brackets, so it also shows that entry 3 is the
        // last one in the manifest. An empty entry keeps its width of 8 and height of 0, while the
        // end entry has null for both.
        EXPECT_TRUE(contains(
            manifest, "{\"number\": 2, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 2, "
                      "\"width\": 8, \"height\": 0, \"bytes\": 0, \"status\": \"empty\", \"shares\": 0},\n"
                      "    {\"number\": 3, \"file\": null, \"mask\": null, \"transparent\": null, \"offset\": 67, "
                      "\"width\": null, \"height\": null, \"bytes\": 0, \"status\": \"end\", \"shares\": null}\n"
                      "  ]\n}\n"));
        const Bytes png = dir.read("pic0001.png");
        pixfmt::IndexedImage image;
        pixfmt::ReadLimits limits;
        ASSERT_EQ(pixfmt::read_indexed_png(image, png.data(), png.size(), limits), pixfmt::PngReadResult::Ok);
        EXPECT_EQ(image.width, 24u);  // 20 raised to a multiple of 8
        // In this pair 255 is the transparent index, since 0 is a colour the picture draws.
        EXPECT_EQ(image.alpha[255], 0);
        EXPECT_EQ(image.index[1], 1);  // row 0 draws every column from 0 to 19, row 1 every other
        // Pixels are stored row after row at the raised width of 24, so 24 + 1 is column 1 of row
        // 1, which is not drawn, and 24 + 2 is column 2, drawn with index 3.
        EXPECT_EQ(image.index[24 + 1], 255);
        EXPECT_EQ(image.index[24 + 2], 3);
    });
}

// Checks that a selection picks exactly the named entries, by number or by group, whatever order
// they are named in.
TEST(Pixdump, SelectsPicturesByNumberAndByGroup)
{
    std::vector<Picture> pictures;
    // Every picture has its own width, from 3 to 14, so no two of them are the same.
    for (uint32_t i = 0; i < 12; ++i)
        pictures.push_back(pixfmt::make_sprite(3 + i, 4, i));
    std::map<std::string, Bytes> files = files8(pair8(pictures));
    // The two starting numbers cut the 12 pictures into three groups: 0 to 3, 4 to 8, and 9 to the
    // end.
    files["a.inf"] = pixfmt::inf_file({4, 9});
    // The list is out of order and has an open range. 10- takes 10 and 11, and with 1, 3 and 4
    // that makes five files. The number 20 lies inside the open range, so no warning is expected.
    ToolCase numbers{"numbers and ranges", {"extract", "--pictures", "10-,1,3-4,20", "a"}, files, "", 0,
                     {"pic0001.png", "pic0003.png", "pic0004.png", "pic0010.png", "pic0011.png", "palette.gpl", "pixdump.json"}};
    numbers.err = summary(5, 0, 0);  // 20 is in 10-: nothing past the end
    testing_support::expect_tool_case(kExe, numbers);
    // Group 1 starts at 4 and stops before 9, so it has five pictures.
    ToolCase group{"a group, as actordump reports it", {"extract", "--format", "bmp", "--group", "1", "a"}, files, "", 0,
                   {"pic0004.bmp", "pic0005.bmp", "pic0006.bmp", "pic0007.bmp", "pic0008.bmp", "palette.gpl", "pixdump.json"}};
    group.err = summary(5, 0, 0);
    testing_support::expect_tool_case(kExe, group);
    const PairBytes four = pair4();
    // Leaves out entry 2, the one of height 0. The manifest and the palette are still written for
    // a partial extraction.
    ToolCase empty{"an empty 4bpp entry not selected gets no BMP file", {"extract", "-q", "--format", "bmp",
                   "--pictures", "0-1", "-p", "a.pal", "f"},
                   {{"f.tab", four.tab}, {"f.dat", four.dat}, {"a.pal", kPalette}}, "", 0,
                   {"pic0000.bmp", "pic0001.bmp", "palette.gpl", "pixdump.json"}};
    testing_support::expect_tool_case(kExe, empty);
    // The group's number may be hexadecimal, and A.INF is found although the file is called a.inf.
    // Group 2 starts at 9 and takes 9, 10 and 11.
    ToolCase last{"the last group ends with the pair", {"extract", "-q", "--group", "0x2", "--inf", "A.INF", "a"},
                  files, "", 0, {"pic0009.png", "pic0010.png", "pic0011.png", "palette.gpl", "pixdump.json"}};
    testing_support::expect_tool_case(kExe, last);
}

// A selection that holds no entry of the pair writes nothing, not even the
// folder, and says the pair's range; one that reaches past the end says so
// once and takes what there is. The last group of an INF file runs to the
// pair's end by definition: no warning.
TEST(Pixdump, SelectionsPastThePairsEnd)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 12; ++i)
        pictures.push_back(pixfmt::make_sprite(3, 4, i));
    std::map<std::string, Bytes> files = files8(pair8(pictures));
    // With 12 pictures, group 1 is 4 to 9, group 2 is 10 to 13 and so passes the end, and groups 3
    // and 4 start at 14 and 20, wholly beyond it.
    files["a.inf"] = pixfmt::inf_file({4, 10, 14, 20});
    std::map<std::string, Bytes> one = files8(pair8({kSprite}));
    // The part of the message common to these cases, with the pair's valid numbers, so that the
    // user can correct the selection from the message alone.
    const std::string range = "the pair has 12 entries, 0 to 11";
    // No written files are listed for any of these, so a folder out with something in it would
    // fail the case. Group messages also quote the pictures the INF file gives the group, which
    // explains why the selection is empty.
    for (const ToolCase& c : {
             failing("numbers past the end", {"extract", "-o", "out", "--pictures", "100-200", "a"}, files,
                     "pixdump: a.tab: --pictures 100-200 selects no entry: " + range + "\n"),
             failing("an open range past the end", {"extract", "-o", "out", "--pictures", "12-, 40", "a"}, files,
                     "pixdump: a.tab: --pictures 12-, 40 selects no entry: " + range + "\n"),
             failing("a pair of one entry", {"extract", "-o", "out", "--pictures", "1", "a"}, one,
                     "pixdump: a.tab: --pictures 1 selects no entry: the pair has 1 entry, 0\n"),
             failing("a group past the end", {"extract", "-o", "out", "--group", "3", "a"}, files,
                     "pixdump: a.tab: --group 3 (a.inf: pictures 14 to 19) selects no entry: " + range + "\n"),
             failing("the last group past the end", {"extract", "-o", "out", "--group", "4", "a"}, files,
                     "pixdump: a.tab: --group 4 (a.inf: pictures 20 to the end) selects no entry: " + range + "\n"),
             failing("an empty group", {"extract", "-o", "out", "--group", "1", "--inf", "b.inf", "a"},
                     [&] {
                         auto f = files;
                         // Two equal starting numbers leave group 1 with nothing between them. It
                         // is a group that exists, so the message differs from that of a group
                         // number the file does not have.
                         f["b.inf"] = pixfmt::inf_file({4, 4});
                         return f;
                     }(),
                     "pixdump: a.tab: --group 1 (b.inf: no pictures) selects no entry: " + range + "\n"),
             failing("a sheet of nothing", {"sheet", "-o", "s.png", "--pictures", "12-", "a"}, files,
                     "pixdump: a.tab: --pictures 12- selects no entry: " + range + "\n"),
         })
        testing_support::expect_tool_case(kExe, c);

    // Spaces part the items as commas do, and the last comma is ignored. -1 is a range with an
    // open start, 0 to 1, so the list means 10 to 13, 0 to 1, and 3. Of these 12 and 13 do not
    // exist, which leaves five pictures.
    ToolCase spaces{"spaces in the list, a range from 0, past the end", {"extract", "--pictures", " 10-13 ,-1  3,", "a"},
                    files, "", 0, {"pic0000.png", "pic0001.png", "pic0003.png", "pic0010.png", "pic0011.png", "palette.gpl", "pixdump.json"}};
    // The list is quoted as it was typed, so the two spaces after the colon, one from the message
    // and one from the argument, both belong there.
    spaces.err = "pixdump: a.tab: --pictures  10-13 ,-1  3,: " + range + "; the numbers past 11 are left out\n" +
                 summary(5, 0, 0);
    testing_support::expect_tool_case(kExe, spaces);
    ToolCase group{"a group that passes the end", {"extract", "-q", "--group", "2", "a"}, files, "", 0,
                   {"pic0010.png", "pic0011.png", "palette.gpl", "pixdump.json"}};
    // Group 2 is asked to reach 13 and the pair stops at 11, so the warning is given, and -q does
    // not silence it.
    group.err = "pixdump: a.tab: --group 2 (a.inf: pictures 10 to 13): " + range +
                "; the numbers past 11 are left out\n";
    testing_support::expect_tool_case(kExe, group);
    ToolCase last{"the last group, to the end", {"extract", "-q", "--group", "1", "--inf", "b.inf", "a"},
                  [&] {
                      auto f = files;
                      // One starting number makes two groups, and group 1 runs from 10 to wherever
                      // the pair ends. Nothing is cut off, so no warning is expected here.
                      f["b.inf"] = pixfmt::inf_file({10});
                      return f;
                  }(),
                  "", 0, {"pic0010.png", "pic0011.png", "palette.gpl", "pixdump.json"}};
    testing_support::expect_tool_case(kExe, last);
    ToolCase single{"one picture", {"extract", "--pictures", "0", "a"}, one, "", 0, {"pic0000.png", "palette.gpl", "pixdump.json"}};
    // Written out in full because the helper for this line only makes the plural.
    single.err = "pixdump: 1 picture written into ., 0 skipped, 0 damaged\n";
    testing_support::expect_tool_case(kExe, single);
}

// Names are padded to the digits of the largest entry number, so they sort.
TEST(Pixdump, NamesArePaddedToTheLargestNumber)
{
    pixfmt::PixelFile dat(2);
    // One encoded sprite serves all the entries that have a size, so a pair of over ten thousand
    // entries stays small.
    const uint32_t at = dat.append(pixfmt::encode_8bpp(kSprite));
    // The entries are 0 x 0 except the last two. The selection from 9990 takes in nine of these
    // and they get no files, so only the two real pictures are written.
    std::vector<pixfmt::IndexEntry> entries(10001, pixfmt::IndexEntry{at, 0, 0});
    entries[9999] = {at, 3, 3};
    entries[10000] = {at, 3, 3};
    // The largest number is 10000, with five digits, so 9999 becomes pic09999 and sorts before
    // pic10000.
    ToolCase c{"10,001 entries", {"extract", "-q", "--pictures", "9990-", "a"},
               files8({pixfmt::tab_file(entries), dat.bytes()}), "", 0,
               {"pic09999.png", "pic10000.png", "palette.gpl", "pixdump.json"}};
    testing_support::expect_tool_case(kExe, c);
    // Four digits are the least, even for a pair whose only number is 0.
    ToolCase few{"few entries: four digits", {"extract", "-q", "--format", "bmp", "a"}, files8(pair8({kSprite})), "", 0,
                 {"pic0000.bmp", "palette.gpl", "pixdump.json"}};
    testing_support::expect_tool_case(kExe, few);
}

// Tries each kind of file an extraction may leave, one at a time, and then the files that are no
// conflict and what --force does.
TEST(Pixdump, NeverReplacesAFileWithoutForce)
{
    const std::map<std::string, Bytes> files = files8(pair8({kSprite, kDrawsZero, kSolid}));
    const Bytes old = {'o', 'l', 'd'};
    // The mask is in the list although picture 1 gets none in this run, because index 6 is free
    // for it. An old mask beside a new picture would be wrong for it, so it counts as a conflict
    // as well.
    for (const char* existing : {"pic0002.png", "pic0001.mask.png", "palette.gpl", "pixdump.json"}) {
        // The file that was already there is the only one expected beside the inputs. The other
        // outputs must not appear, so the check for conflicts comes before the first write.
        ToolCase c{existing, {"extract", "-o", "out", "a"}, files, "", 1, {std::string("out/") + existing},
                   [&](const TempDir& dir) {
                       // Made by hand here because the old file must be in place before the
                       // program, which otherwise makes this folder, has run.
                       mkdir(dir.file("out").c_str(), 0755);
                       dir.write(std::string("out/") + existing, old);
                   }};
        c.err = std::string("pixdump: out/") + existing + ": already exists: use --force to replace it\n";
        testing_support::expect_tool_case(kExe, c, [&](const TempDir& dir) {
            EXPECT_TRUE(dir.read(std::string("out/") + existing) == old);
        });
    }
    // Another format's file or a picture not selected is no conflict.
    ToolCase other{"a BMP where PNG files are written", {"extract", "-q", "--pictures", "0", "a"}, files, "", 0,
                   {"pic0000.bmp", "pic0001.png", "pic0000.png", "palette.gpl", "pixdump.json"}, [&](const TempDir& dir) {
                       dir.write("pic0000.bmp", old);
                       dir.write("pic0001.png", old);
                   }};
    testing_support::expect_tool_case(kExe, other);
    // --force replaces them, and a mask left by an earlier run goes with its picture.
    ToolCase forced{"--force", {"extract", "--force", "a"}, files, "", 0,
                    {"pic0000.png", "pic0001.png", "pic0002.png", "palette.gpl", "pixdump.json"}, [&](const TempDir& dir) {
                        dir.write("pic0001.png", old);
                        dir.write("pic0001.mask.png", old);
                        dir.write("pixdump.json", old);
                    }};
    forced.err = summary(3, 0, 0);
    testing_support::expect_tool_case(kExe, forced, [&](const TempDir& dir) {
        // The name in the list is the same for an old and a new file, so the bytes have to show
        // that it was replaced.
        EXPECT_FALSE(dir.read("pic0001.png") == old);
        EXPECT_FALSE(dir.read("pixdump.json") == old);
    });
}

// Keeps a badly damaged pair from flooding the terminal: ten pictures are named and the others are
// only counted.
TEST(Pixdump, WarnsOfTenDamagedPicturesAndCountsTheRest)
{
    // 13 damaged pictures leave 3 to count, and 11 leave exactly 1, which needs the singular.
    for (const auto& [leaks, more] : {std::pair<int, const char*>{13, "3 more damaged pictures"},
                                      std::pair<int, const char*>{11, "1 more damaged picture"}}) {
        pixfmt::PixelFile dat(uint16_t(leaks + 1));
        // One row of data whose run goes past the width of 2. All the entries point to it, so
        // every picture in the pair is damaged in the same way.
        const uint32_t leak = dat.append(Rle8().raw({0x03, 7, 8}).end_row());
        std::vector<pixfmt::IndexEntry> entries(size_t(leaks), pixfmt::IndexEntry{leak, 2, 1});
        ToolCase c{more, {"extract", "--format", "bmp", "a"}, files8({pixfmt::tab_file(entries), dat.bytes()}), "", 0};
        for (int k = 0; k < leaks; ++k) {
            c.written.insert(*testing_support::bmp_names({k}).begin());
            // Only numbers 0 to 9 get a line of their own, though all the pictures are written.
            if (k < 10)
                c.err += "pixdump: a.dat: picture " + std::to_string(k) +
                         " is damaged: a run passes the right edge; written as decoded\n";
        }
        c.written.insert("pixdump.json");
        c.written.insert("palette.gpl");
        // The count of the rest comes after the ten lines, and the summary at the end still gives
        // all of them as damaged: 13 written, 13 damaged.
        c.err += "pixdump: a.dat: " + std::string(more) + ", written as decoded\n" + summary(leaks, 0, leaks);
        testing_support::expect_tool_case(kExe, c);
    }
}

// A disk that fills half-way: the file being written is not left behind, the
// manifest is not written, and the message names the file and the reason.
// The first pictures are small and their files made before the failure;
// they go too, with those of later pictures already created to be filled.
TEST(Pixdump, AFailedWriteLeavesNothingPartial)
{
    std::vector<Picture> pictures;
    // Two sizes, so that a limit between them lets the first 20 files through and stops at a later
    // one. As BMP, a 20 x 20 picture takes 1078 + 400 = 1478 bytes and a 60 x 60 one takes 1078 +
    // 3600 = 4678.
    for (uint32_t i = 0; i < 40; ++i)
        pictures.push_back(i < 20 ? pixfmt::make_sprite(20, 20, i) : pixfmt::make_sprite(60, 60, i));
    const PairBytes p = pair8(pictures);
    for (const char* format : {"png", "bmp"}) {
        TempDir dir;
        dir.write(files8(p));
        testing_support::RunOptions options;
        // Larger than every picture's file (a BMP file of 4,678 bytes), smaller than the manifest.
        options.file_size_limit = 5000;
        // First the late failure: all 40 pictures fit in 5000 bytes, and the manifest, with a line
        // for each entry, does not.
        const ToolRun fits = testing_support::run_tool(kExe, {"extract", "-q", "--format", format, "-o", "out", "a"},
                                                       dir.path(), options);
        EXPECT_EQ(fits.exit_code, 1) << fits.err;
        // Exactly one message is expected, and it must name the manifest, not one of the pictures.
        EXPECT_EQ(fits.err, "pixdump: out/pixdump.json: cannot write: File too large\n");
        // The pictures it made go with the manifest it could not write.
        EXPECT_EQ(dir.files(), (std::set<std::string>{"a.tab", "a.dat", "a.pal"}));
        // A limit a picture's file cannot keep to.
        options.file_size_limit = 1500;
        // Now the early failure: 1500 bytes hold the small BMP files but not the large ones. The
        // message is not compared in full, because which large picture fails first is left open.
        const ToolRun cut = testing_support::run_tool(kExe, {"extract", "-q", "--force", "--format", format, "-o",
                                                             "out", "a"},
                                                      dir.path(), options);
        EXPECT_EQ(cut.exit_code, 1);
        EXPECT_TRUE(contains(cut.err, ": cannot write: File too large\n"));
        // The first line end must be the last character: one failed write gives one message, even
        // when several files were under way.
        EXPECT_EQ(cut.err.find('\n'), cut.err.size() - 1) << cut.err;
        // Again only the inputs remain, so the small pictures that were already complete are
        // removed as well.
        EXPECT_EQ(dir.files(), (std::set<std::string>{"a.tab", "a.dat", "a.pal"}));
    }
}

// Stopped at any moment, a run leaves no partial file: every file there is
// whole, and pixdump.json is there only when the run finished.
TEST(Pixdump, AnInterruptedRunLeavesNothingPartial)
{
    const PairBytes p = long_pair8();
    // The delays aim at different stages of the run. The checks hold for a run that has not begun,
    // one half-way and one already finished, so a fast or slow machine does not upset them.
    for (const int delay_ms : {5, 30, 80, 150, 400}) {
        TempDir dir;
        dir.write(files8(p));
        const std::string said = testing_support::run_and_interrupt(kExe, {"extract", "-q", "a"}, dir.path(), delay_ms);
        // The run may have ended before the signal, with nothing to say under -q, or it reports
        // that it was stopped. Any other text is a failure.
        EXPECT_TRUE(said.empty() || said == testing_support::kStopped) << delay_ms << ": " << said;
        const std::set<std::string> files = dir.files();
        for (const std::string& name : files) {
            // No file under a temporary name may be left over.
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " after " << delay_ms << " ms";
            // Each picture is decoded in full, since a cut file could still have the right name
            // and a valid beginning.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
                const Bytes png = dir.read(name);
                pixfmt::IndexedImage image;
                EXPECT_EQ(pixfmt::read_indexed_png(image, png.data(), png.size(), pixfmt::ReadLimits{}),
                          pixfmt::PngReadResult::Ok)
                    << name;
            }
        }
        if (files.count("pixdump.json") != 0) {
            // A manifest promises a complete extraction: the 3 inputs, 3000 pictures, and the
            // palette and the manifest itself.
            EXPECT_EQ(files.size(), 3u + 3000u + 2u);
        }
    }
}

// The progress bar appears on a terminal and never in a pipe or with -q.
TEST(Pixdump, ProgressBarOnlyOnATerminal)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 50; ++i)
        pictures.push_back(pixfmt::make_sprite(20, 20, i));
    const PairBytes p = pair8(pictures);
    for (const bool quiet : {false, true}) {
        TempDir dir;
        dir.write(files8(p));
        // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal, through
        // which its signals would come.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // The other side cannot be opened until access has been granted and the lock removed, in
        // this order.
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        // Copied at once, because the system returns the name in a buffer of its own that a later
        // call may overwrite.
        const std::string slave_name = ptsname(master);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int slave = open(slave_name.c_str(), O_RDWR);
            // The child leaves with _exit on any failure, so it does not go on with the tests or
            // run destructors that would delete the parent's folder. 127 then shows as a wrong
            // exit code below.
            if (slave < 0 || chdir(dir.path().c_str()) != 0)
                _exit(127);
            // Only standard error goes to the terminal; standard output stays what it was for the
            // test.
            dup2(slave, 2);
            // Where -q is not wanted, --force takes its place in the argument list; nothing is
            // there to be replaced, so it changes nothing. The closing null has to be a typed
            // pointer because execl takes a variable number of arguments.
            execl(kExe.c_str(), kExe.c_str(), "extract", quiet ? "-q" : "--force", "a", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        char buffer[4096];
        // Reads until the child has closed its side, which on Linux shows as an error from read
        // and not as an end of file; both end the loop. The parent has not opened the other side
        // itself, or the loop would not end.
        for (;;) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, size_t(n));
        }
        int status = 0;
        // Waits only after everything has been read: a child whose output fills the terminal's
        // buffer would block, and the two would wait for each other.
        waitpid(pid, &status, 0);
        close(master);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (quiet) {
            EXPECT_EQ(seen, "");
        } else {
            // The last state of the bar must be the full count, drawn from the start of the line
            // by the carriage return.
            EXPECT_TRUE(contains(seen, "\r50/50 pictures, "));
            EXPECT_TRUE(contains(seen, " per second"));
            // Erased before the summary, which stands alone on its line.
            // (The terminal ends lines with "\r\n".)
            const std::string line = summary(50, 0, 0);
            // The bar is wiped with spaces, the cursor goes back, and the summary follows. Its own
            // "\n" is cut off here and "\r\n" put in its place.
            const std::string tail = "     \r" + line.substr(0, line.size() - 1) + "\r\n";
            // Must hold before the next line, where the difference of the two sizes would wrap
            // round if the output were shorter.
            ASSERT_GT(seen.size(), tail.size());
            EXPECT_EQ(seen.substr(seen.size() - tail.size()), tail) << seen;
        }
    }
}

namespace {

// Packs a file's bytes in memory with the RNC method given, 1 or 2, so the tests need no packed
// files on disk. Packing a result again gives the twice-packed input used further down.
Bytes rnc_packed(const Bytes& data, int method)
{
    Bytes out;
    rnc_pack(data.data(), data.size(), method, &out);
    return out;
}

// The manifest of a pair whose TAB and pixel file were both packed with
// `method`, from that of the same pair unpacked: the two fields after "pixels".
std::string with_rnc_fields(const std::string& manifest, int method)
{
    // The line end and the two spaces in front tie the search to the top-level field of that name.
    // A listing or manifest without it is returned unchanged.
    const size_t pixels = manifest.find("\n  \"pixels\": ");
    if (pixels == std::string::npos)
        return manifest;
    const std::string m = std::to_string(method);
    std::string text = manifest;
    // The field's line is found by the line end before it, so the search for its own end starts
    // one character later. The two new fields go right after it. Both get the same number, since
    // the test packs all the files of a pair with one method.
    text.insert(text.find('\n', pixels + 1) + 1, "  \"tab_rnc\": " + m + ",\n  \"pixels_rnc\": " + m + ",\n");
    return text;
}

}  // namespace

// RNC-compressed TAB, DAT, JTY, PAL and INF files, packed by our own packer
// with either method, are unpacked in memory, said once each, and give what
// the unpacked files give; the manifest records the methods of the TAB and
// the pixel file.
TEST(Pixdump, ReadsRncCompressedFiles)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 12; ++i)
        pictures.push_back(pixfmt::make_sprite(9 + i, 7, i));
    const PairBytes eight = pair8(pictures);
    const PairBytes jty = jty_pair(pictures);
    const PairBytes four = pair4();
    // Gives the groups 0 to 2, 3 to 7 and 8 to the end, so the extraction of group 1 depends on
    // the INF file having been unpacked correctly.
    const Bytes inf = pixfmt::inf_file({3, 8});
    // One kind of pair, its files under the names used on disk, and the command that extracts it.
    // The name of each file is also needed to build the expected notes.
    struct Pair {
        const char* what;
        std::map<std::string, Bytes> files;
        std::vector<std::string> extract;
    };
    const Pair pairs[] = {
        {"8bpp, by group", {{"a.tab", eight.tab}, {"a.dat", eight.dat}, {"a.pal", kPalette}, {"a.inf", inf}},
         {"extract", "--group", "1", "a"}},
        {"JTY", {{"a.tab", jty.tab}, {"a.jty", jty.dat}, {"a.pal", kPalette}}, {"extract", "a"}},
        {"4bpp", {{"a.tab", four.tab}, {"a.dat", four.dat}, {"a.pal", kPalette}}, {"extract", "a"}},
    };
    for (const Pair& pair : pairs) {
        // Both commands are tried, since listing and extracting do not read the same files.
        for (const bool list : {false, true}) {
            std::vector<std::string> args = list ? std::vector<std::string>{"list", "--json", "a"} : pair.extract;
            if (!list) {
                // Both go in at position 1, after the subcommand. With -q the summary is left out,
                // and what remains on standard error is the notes on unpacking.
                args.insert(args.begin() + 1, "-q");
                args.insert(args.begin() + 1, "--force");
            }
            TempDir plain_dir;
            plain_dir.write(pair.files);
            const ToolRun plain = testing_support::run_tool(kExe, args, plain_dir.path());
            // The unpacked run is the measure for the packed ones, so it must succeed and be
            // silent before anything is compared with it.
            ASSERT_EQ(plain.exit_code, 0) << pair.what << plain.err;
            EXPECT_EQ(plain.err, "");
            for (const int method : {1, 2}) {
                TempDir dir;
                std::string notes;
                for (const auto& [name, bytes] : pair.files) {
                    dir.write(name, rnc_packed(bytes, method));
                    // The palette is read by extract alone; the INF file by both, for its groups.
                    const bool read = !list || name.find(".pal") == std::string::npos;
                    if (read)
                        notes += "pixdump: " + name + ": RNC-compressed, unpacked in memory\n";
                }
                const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
                EXPECT_EQ(run.exit_code, 0) << pair.what << " method " << method << run.err;
                // Only the JSON listing shows the methods on standard output; a quiet extraction
                // must print the same as before.
                EXPECT_EQ(run.out, list ? with_rnc_fields(plain.out, method) : plain.out)
                    << pair.what << " method " << method;
                // Said once per file.
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                          std::count(notes.begin(), notes.end(), '\n'))
                    << run.err;
                // Cuts the expected text into lines, each with its line end, and looks for them
                // one by one.
                for (size_t at = 0; at < notes.size();) {
                    const size_t end = notes.find('\n', at);
                    EXPECT_TRUE(contains(run.err, notes.substr(at, end + 1 - at)));
                    at = end + 1;
                }
                // Goes through what the unpacked run left behind. The inputs are passed over,
                // since they are packed in one folder and not in the other; the outputs must have
                // the same bytes, except the manifest.
                for (const std::string& name : plain_dir.files()) {
                    if (pair.files.count(name) != 0)
                        continue;
                    // The manifest records the sizes of the files read, packed here.
                    if (name == "pixdump.json")
                        EXPECT_EQ(testing_support::without_input_stamps(file_text(dir, name)),
                                  with_rnc_fields(testing_support::without_input_stamps(file_text(plain_dir, name)),
                                                  method))
                            << pair.what;
                    else
                        EXPECT_TRUE(dir.read(name) == plain_dir.read(name)) << pair.what << " " << name;
                }
                // The loop above starts from the unpacked run's files, so only this comparison
                // notices an extra file, such as an unpacked copy left on disk.
                EXPECT_EQ(dir.files(), plain_dir.files()) << pair.what;
            }
        }
    }
    // A file packed twice is unpacked once, and said to hold what still
    // starts as an RNC file, in list and extract alike.
    const std::string twice = "what it unpacks to starts with an RNC header too: packed twice? it is read as "
                              "unpacked once; desquish unpacks it again into a file to read instead\n";
    for (const char* file : {"a.tab", "a.dat"}) {
        TempDir dir;
        dir.write("a.tab", eight.tab);
        dir.write("a.dat", eight.dat);
        // Replaces one of the two files by itself packed with method 1 and then with method 2.
        // After one unpacking it still begins with an RNC header, which is what the second note is
        // about.
        dir.write(file, rnc_packed(rnc_packed(dir.read(file), 1), 2));
        const std::string notes =
            "pixdump: " + std::string(file) + ": RNC-compressed, unpacked in memory\npixdump: " + file + ": " + twice;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list", "a"}, {"extract", "-q", "-o", "out", "a"}}) {
            const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
            const std::string what = std::string(file) + " " + args[0];
            // Only the beginning of the output is compared: the file is used as unpacked once, so
            // what is said after the two notes depends on how the still packed bytes are taken. No
            // palette lies beside this pair either, and the notes must come before any complaint
            // about that.
            EXPECT_EQ(run.err.substr(0, notes.size()), notes) << what << ": " << run.err;
        }
        // Listed in a game folder, where the finder reads no more than the file's first bytes.
        dir.write("G/a.tab", dir.read("a.tab"));
        dir.write("G/a.dat", dir.read("a.dat"));
        // The folder G is the argument this time, and the pair in it gets a palette as well.
        dir.write("G/a.pal", kPalette);
        const ToolRun game = testing_support::run_tool(kExe, {"list", "G"}, dir.path());
        EXPECT_EQ(game.exit_code, 0) << file;
        // The listing of a folder gives the note on double packing but not the one on unpacking in
        // memory, and still ends with exit code 0.
        EXPECT_EQ(game.err, "pixdump: G/" + std::string(file) + ": " + twice) << file;
    }
    // A packed file that does not unpack is an input that cannot be read.
    Bytes damaged = rnc_packed(eight.dat, 1);
    // Changes a single bit in the RNC header, after the file has been packed correctly. The TAB is
    // left whole, so the failure must be about a.dat, and the reason given is the packed data's
    // CRC.
    damaged[15] ^= 1;
    ToolCase c = failing("a damaged RNC file", {"list", "a"}, {{"a.tab", eight.tab}, {"a.dat", damaged}},
                         "pixdump: a.dat: RNC-compressed, cannot unpack: the packed data's CRC does not match\n");
    testing_support::expect_tool_case(kExe, c);
}
