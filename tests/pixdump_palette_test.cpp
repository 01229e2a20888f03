// pixdump palette as a user runs it: the format each name and --format
// choose, the refusals, the output writer's rules. What the files hold is
// read by independent readers in palette_readers.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/pixdump_cases.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using testing_support::failing;
using testing_support::ToolCase;
using testing_support::usage;
using testing_support::pairs::kPalette;

namespace {

// Runs the pixdump executable's palette command on small sets of files and compares what comes
// back: output text, exit code, messages and files. The expected GIMP text is built here from
// kPalette rather than taken from the tool, so both tests hold the tool to a separate calculation.
// The first test walks a table of cases through the shared expect_tool_case; the second runs a
// refusal and then a forced overwrite, and reads the written file back.
const std::string kExe = PIXDUMP_EXE;

// The GIMP palette of kPalette scaled x 4, named "a", `transparent` named so.
std::string gimp_text(int transparent)
{
    // The name line is fixed, so this text fits only a palette called a, whether the command line
    // says a or a.pal.
    std::string text = "GIMP Palette\nName: a\nColumns: 16\n#\n";
    for (int e = 0; e < 256; ++e) {
        char line[64];
        // Three components per entry: entry 2 is read from offsets 6, 7 and 8. A component of 63
        // becomes 252; the mask keeps the result within a byte and makes it unsigned, as %u needs.
        // The longest line, with three-digit numbers and the suffix, is 28 characters, well inside
        // the buffer. Passing -1 matches no entry, so nothing is marked transparent.
        snprintf(line, sizeof line, "%3u %3u %3u\t%d%s\n", (kPalette[size_t(e) * 3] * 4) & 255u,
                 (kPalette[size_t(e) * 3 + 1] * 4) & 255u, (kPalette[size_t(e) * 3 + 2] * 4) & 255u, e,
                 e == transparent ? " transparent" : "");
        text += line;
    }
    return text;
}

}  // namespace

TEST(PixdumpPalette, WritesTheFormatTheNameOrFormatSays)
{
    const std::map<std::string, Bytes> pal = {{"a.pal", kPalette}};
    // A case gives its title, arguments, input files, expected output and exit code, then the
    // files expected afterwards and a hook that prepares the folder. The hook writes sub/keep so
    // that sub exists before the run, since a missing folder is refused, and that file is
    // therefore listed too. The ./a.pal case spells the path differently from the argument a, so
    // comparing the two names as text would not catch it. The short file has 700 bytes where 256 x
    // 3 = 768 are needed.
    const ToolCase cases[] = {
        {"the GIMP palette on standard output", {"palette", "a.pal"}, pal, gimp_text(-1), 0},
        {".pal may be left out; --kind names the transparent entry", {"palette", "--kind", "4bpp", "a"}, pal,
         gimp_text(255), 0},
        {"8bpp pairs draw 0 transparent", {"palette", "--kind", "8bpp", "a"}, pal, gimp_text(0), 0},
        {".gpl", {"palette", "-o", "x.gpl", "a"}, pal, "", 0, {"x.gpl"}},
        {".act, in capitals", {"palette", "-o", "X.ACT", "a"}, pal, "", 0, {"X.ACT"}},
        {".png", {"palette", "-o", "sub/x.png", "a"}, pal, "", 0, {"sub/keep", "sub/x.png"},
         [](const testing_support::TempDir& dir) { dir.write("sub/keep", Bytes()); }},
        {"a .pal name with --format jasc", {"palette", "-o", "x.pal", "--format", "jasc", "a"}, pal, "", 0, {"x.pal"}},
        {"a name of no format with --format", {"palette", "-o", "x.txt", "--format", "act", "a"}, pal, "", 0,
         {"x.txt"}},
        usage("a .pal name alone: the game's format or JASC-PAL", {"palette", "-o", "x.pal", "a"}, pal,
              "-o x.pal: .pal is the game's palette format and JASC-PAL's; for JASC-PAL text add --format jasc, for "
              "GIMP name it .gpl"),
        usage("a name of no format", {"palette", "-o", "x.txt", "a"}, pal,
              "-o x.txt: the name does not say the format; end it in .gpl, .act or .png, or give --format (gpl, "
              "jasc, act, png)"),
        usage("a name and --format at odds", {"palette", "-o", "x.gpl", "--format", "act", "a"}, pal,
              "-o x.gpl is no name for --format act: give the name .act"),
        usage("a .pal name for GIMP", {"palette", "-o", "x.pal", "--format", "gpl", "a"}, pal,
              "-o x.pal is no name for --format gpl: a .pal name takes --format jasc"),
        usage("JASC-PAL under a GIMP name", {"palette", "-o", "x.gpl", "--format", "jasc", "a"}, pal,
              "-o x.gpl is no name for --format jasc: give the name .pal"),
        usage("the palette read, even with --force", {"palette", "-o", "./a.pal", "--format", "jasc", "--force", "a"},
              pal, "-o ./a.pal is the palette read (a.pal): name another file"),
        usage("an unknown format", {"palette", "--format", "bmp", "a"}, pal, "--format: bmp not in {gpl,jasc,act,png}"),
        usage("an unknown kind", {"palette", "--kind", "16bpp", "a"}, pal, "--kind: 16bpp not in {8bpp,jty,4bpp}"),
        usage("no palette named", {"palette"}, pal, "PAL is required"),
        failing("no such palette", {"palette", "b"}, pal, "pixdump: b: cannot read: No such file or directory\n"),
        failing("a file too short for a palette", {"palette", "s.pal"}, {{"s.pal", Bytes(700, 1)}},
                "pixdump: s.pal: not a palette: 700 bytes, 768 needed for 256 colours\n"),
        failing("into a missing folder", {"palette", "-o", "no/x.gpl", "a"}, pal,
                "pixdump: no/x.gpl: cannot create: No such file or directory\n"),
    };
    for (const ToolCase& c : cases)
        testing_support::expect_tool_case(kExe, c);
}

TEST(PixdumpPalette, ReplacesAFileOnlyWithForce)
{
    const Bytes old = {'o', 'l', 'd'};
    std::map<std::string, Bytes> files = {{"a.pal", kPalette}, {"x.gpl", old}};
    // Without --force the exit code is 1, the code for a failed run.
    ToolCase refused{"an earlier file", {"palette", "-o", "x.gpl", "a"}, files, "", 1};
    refused.err = "pixdump: x.gpl: already exists: use --force to replace it\n";
    testing_support::expect_tool_case(kExe, refused);
    // The old file leaves the input map because the forced case lists x.gpl as an expected result;
    // the hook puts it in place before the run instead.
    files.erase("x.gpl");
    ToolCase forced{"--force", {"palette", "--force", "-o", "x.gpl", "a"}, files, "", 0, {"x.gpl"},
                    [&](const testing_support::TempDir& dir) { dir.write("x.gpl", old); }};
    testing_support::expect_tool_case(kExe, forced, [](const testing_support::TempDir& dir) {
        const Bytes gpl = dir.read("x.gpl");
        // Comparing the whole text shows that the old bytes were replaced, which the file's name
        // alone could not.
        EXPECT_EQ(std::string(gpl.begin(), gpl.end()), gimp_text(-1));
    });
}
