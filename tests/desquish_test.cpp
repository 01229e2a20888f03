// desquish run as a user runs it: every byte of standard output and standard
// error, the exit code, the exact files afterwards and their bytes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "rnc/codec.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using testing_support::TempDir;
using testing_support::ToolCase;

namespace {

// The path is a macro, DESQUISH_EXE, that the build has to define. The tests start this program as
// a separate process, so they see what a shell would see: two streams, an exit code and files.
const std::string kExe = DESQUISH_EXE;
// usage() puts this after its problem text, so that text must carry neither the pointer to --help
// nor a line break of its own.
const std::string kSeeHelp = "; see 'desquish --help'\n";

// Compared as a whole for both --help and -h, so column padding, wrapped lines and the blank line
// at the end count too. A changed option or description has to be changed here as well.
const std::string kHelp =
    "Unpack RNC-compressed files, pack files with RNC method 1 or 2, or list RNC files.\n"
    "  desquish [--force] IN OUT                       unpack IN into OUT\n"
    "  desquish --pack [--method M] [--force] IN OUT   pack IN into OUT\n"
    "  desquish --list FILE...                         method, lengths and CRCs of each FILE\n"
    "OUT may be IN; it is replaced only by a complete, checked file.\n"
    "Another existing OUT is replaced only with --force.\n"
    "Usage: desquish [OPTIONS] [FILES...] [SUBCOMMAND]\n"
    "\n"
    "Positionals:\n"
    "  FILES TEXT ...              IN OUT, or the files to list\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help and exit\n"
    "  --version                   Print the version and exit\n"
    "  --pack Excludes: --list     Pack IN into OUT\n"
    "  --method INT:{1,2} Needs: --pack\n"
    "                              Packing method: 1 (smaller, the default) or 2 (quicker to unpack)\n"
    "  --list Excludes: --pack --force\n"
    "                              List each FILE's method, lengths and CRCs\n"
    "  --force Excludes: --list    Replace an existing OUT that is not IN\n"
    "\n"
    "Subcommands:\n"
    "  completion                  Print the completion script for bash, zsh or fish (their installed places: desquish(1))\n"
    "\n";

// An 8bpp sprite DAT file, the kind of file the games pack.
Bytes sprite_dat()
{
    pixfmt::PixelFile dat(41);
    // Widths run from 10 to 49. Heights fall from 30 to 11, because i / 2 is a whole-number
    // division and 39 / 2 is 19. The loop index is also the seed.
    for (uint32_t i = 0; i < 40; ++i)
        dat.append(pixfmt::encode_8bpp(pixfmt::make_sprite(10 + i, 30 - i / 2, i)));
    return dat.bytes();
}

// Packs in the test's own process by calling rnc_pack directly. The packing cases therefore
// compare the tool's output with the codec's result for the same data and method, not with a
// stored file.
Bytes packed(const Bytes& data, int method)
{
    Bytes out;
    rnc_pack(data.data(), data.size(), method, &out);
    return out;
}

// These constants are set up before any test runs, in the order written here. kData has to stay
// above the two packed forms, which read it while they are being built.
const Bytes kData = sprite_dat();
const Bytes kPacked1 = packed(kData, 1);
const Bytes kPacked2 = packed(kData, 2);
// Does not begin with the letters R, N, C, so it stands for a file of another kind. It is also the
// old content of files a run may or may not replace.
const Bytes kPlain = {'p', 'l', 'a', 'i', 'n', '\n'};

// The vector is taken by value, so the shared constants stay as they are. `at` must lie inside it,
// since the index is not checked, and the new value must differ from the byte already there, or
// the damaged file would equal the good one.
Bytes with_byte(Bytes b, size_t at, unsigned char value)
{
    b[at] = value;
    return b;
}

// The packed file with a damaged stream but CRCs that hold for it: the
// first table asks for more codes than there is room for.
Bytes damaged_stream()
{
    Bytes f = kPacked1;
    // Read from the low end, 0xFC gives two 0 bits for the flags and then five 1 bits, which make
    // 31.
    f[RNC_HEADER_SIZE] = 0xFC;  // flag bits 0, then 31 entries ...
    f[RNC_HEADER_SIZE + 1] = 0x11;  // ... of code length 1 and more
    // Taken after the two bytes are changed and over everything behind the header. With the old
    // CRC the run would stop at the CRC check and never reach the code table.
    const uint16_t crc = rnc_crc16(f.data() + RNC_HEADER_SIZE, f.size() - RNC_HEADER_SIZE);
    // The packed data's CRC is stored high byte first in bytes 14 and 15. The unpacked data's CRC
    // in bytes 12 and 13 can stay, because decoding fails before there is any result to compare
    // with it.
    f[14] = static_cast<unsigned char>(crc >> 8);
    f[15] = static_cast<unsigned char>(crc);
    return f;
}

// The packed length is the file size less the header, so the file must have no padding behind its
// data. The unpacked length is that of kData, so this fits files packed from kData alone. Damaged
// copies keep their size, so the undamaged file can be passed for them.
std::string list_line(const std::string& name, int method, const Bytes& file, const std::string& state)
{
    return name + ": method " + std::to_string(method) + ", " + std::to_string(file.size() - RNC_HEADER_SIZE) +
           " bytes packed, " + std::to_string(kData.size()) + " unpacked: " + state + "\n";
}

// One run of the tool together with the files it should leave. An empty `outputs` map means that
// no file's content is compared beyond what the run itself describes.
struct Case {
    ToolCase run;
    std::map<std::string, Bytes> outputs;  // files written and their bytes
};

// Runs one case and checks its result. The output names are added to a copy of the run's `written`
// set, so a table entry gives a file's name once, next to its bytes, and the two cannot drift
// apart.
void expect_case(const Case& c)
{
    ToolCase run = c.run;
    for (const auto& [name, bytes] : c.outputs)
        run.written.insert(name);
    testing_support::expect_tool_case(kExe, run, [&](const TempDir& dir) {
        // Comparing inside EXPECT_TRUE keeps a failure to one line with the case and file name,
        // where EXPECT_EQ would print the contents of both vectors.
        for (const auto& [name, bytes] : c.outputs)
            EXPECT_TRUE(dir.read(name) == bytes) << c.run.what << ": " << name;
    });
}

// A command line that is refused: exit code 2, no input files, and an error made of the program
// name, the problem and the pointer to --help.
ToolCase usage(const char* what, std::vector<std::string> args, const std::string& problem)
{
    return testing_support::failing_case(what, std::move(args), {}, 2, "desquish: " + problem + kSeeHelp);
}

// A run that starts on its work and fails: exit code 1. Unlike in usage(), `err` is the full text,
// with the "desquish: " prefix and the line break.
ToolCase failing(const char* what, std::vector<std::string> args, std::map<std::string, Bytes> inputs,
                 const std::string& err)
{
    return testing_support::failing_case(what, std::move(args), std::move(inputs), 1, err);
}

}  // namespace

TEST(Desquish, OptionsAndUsageErrors)
{
    // The usage cases name files such as "a" and "b" that are never created, yet they expect the
    // usage message and code 2. The command line must therefore be judged before any file is
    // opened. The near miss --pakc earns a suggestion and --bogus does not.
    const Case cases[] = {
        {{"--help", {"--help"}, {}, kHelp, 0}, {}},
        {{"-h", {"-h"}, {}, kHelp, 0}, {}},
        {{"--version", {"--version"}, {}, std::string("desquish ") + PIXDUMP_VERSION + "\n", 0}, {}},
        {usage("no arguments", {}, "expected IN and OUT"), {}},
        {usage("one file", {"a"}, "expected IN and OUT, got 1 file"), {}},
        {usage("three files", {"a", "b", "c"}, "expected IN and OUT, got 3 files"), {}},
        {usage("--list without files", {"--list"}, "no files to list"), {}},
        {usage("--method without --pack", {"--method", "2", "a", "b"}, "--method requires --pack"), {}},
        {usage("a method that does not exist", {"--pack", "--method", "3", "a", "b"}, "--method: 3 not in {1,2}"), {}},
        {usage("--pack with --list", {"--pack", "--list", "a"}, "--pack excludes --list"), {}},
        {usage("an option that does not exist", {"--bogus", "a", "b"},
               "unknown option '--bogus'"),
         {}},
        {usage("an option mistyped", {"--pakc", "a", "b"}, "unknown option '--pakc' (did you mean '--pack'?)"), {}},
    };
    for (const Case& c : cases)
        expect_case(c);
}

TEST(Desquish, UnpackAndPack)
{
    // Entries with an empty output map expect no OUT after the failure. The damaged headers change
    // one byte each: byte 3 is the method, byte 13 the low half of the unpacked CRC, byte 15 the
    // low half of the packed CRC. Each must give its own message, so a change in the order of the
    // tool's checks can show up here.
    const Case cases[] = {
        {{"unpack method 1", {"in.rnc", "out"}, {{"in.rnc", kPacked1}}, "", 0}, {{"out", kData}}},
        {{"unpack method 2 into a folder", {"in.rnc", "d/out"}, {{"in.rnc", kPacked2}}, "", 0,
          {}, [](const TempDir& dir) { mkdir(dir.file("d").c_str(), 0755); }},
         {{"d/out", kData}}},
        {{"pack, method 1 by default", {"--pack", "data", "out.rnc"}, {{"data", kData}}, "", 0},
         {{"out.rnc", kPacked1}}},
        {{"pack with method 2", {"--pack", "--method", "2", "data", "out.rnc"}, {{"data", kData}}, "", 0},
         {{"out.rnc", kPacked2}}},
        {{"padding after the packed data is ignored", {"in.rnc", "out"},
          {{"in.rnc", pixfmt::concat({kPacked1, Bytes(5, 0)})}}, "", 0},
         {{"out", kData}}},
        {failing("a file that is not RNC-compressed is left alone", {"plain", "out"}, {{"plain", kPlain}},
                 "desquish: plain: not RNC-compressed\n"),
         {}},
        {failing("RNC, but not method 1 or 2", {"in.rnc", "out"}, {{"in.rnc", with_byte(kPacked1, 3, 3)}},
                 "desquish: in.rnc: not RNC method 1 or 2\n"),
         {}},
        {failing("a packed CRC that does not hold", {"in.rnc", "out"}, {{"in.rnc", with_byte(kPacked1, 15, 0)}},
                 "desquish: in.rnc: cannot unpack: the packed data's CRC does not match\n"),
         {}},
        {failing("an unpacked CRC that does not hold", {"in.rnc", "out"}, {{"in.rnc", with_byte(kPacked2, 13, 0)}},
                 "desquish: in.rnc: cannot unpack: the unpacked data's CRC does not match\n"),
         {}},
        {failing("a damaged stream", {"in.rnc", "out"}, {{"in.rnc", damaged_stream()}},
                 "desquish: in.rnc: cannot unpack: a code table is not a prefix code\n"),
         {}},
        {failing("a missing input", {"none", "out"}, {}, "desquish: none: cannot read: No such file or directory\n"),
         {}},
        {failing("a name with a line break and a tab is said on one line", {"no\nne\t\x01", "out"}, {},
                 "desquish: no\\nne\\t\\x01: cannot read: No such file or directory\n"),
         {}},
        {{"an input that is a folder", {"d", "out"}, {}, "", 1, {},
          [](const TempDir& dir) { mkdir(dir.file("d").c_str(), 0755); }, false, false, std::nullopt,
          "desquish: d: cannot read: Is a directory\n"},
         {}},
        {{"an input that is a pipe with no writer is not waited for", {"p", "out"}, {}, "", 1, {"p"},
          [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("p").c_str(), 0600), 0); }, false, true, std::nullopt,
          "desquish: p: cannot read: not a regular file\n"},
         {}},
        {{"an input that may not be read", {"in.rnc", "out"}, {{"in.rnc", kPacked1}}, "", 1, {},
          [](const TempDir& dir) {
              // Opens the folder for searching by any user, so that the refusal comes from the
              // file's own mode of 0 and not from the way to it.
              chmod(dir.path().c_str(), 0755);
              chmod(dir.file("in.rnc").c_str(), 0);
          },
          true, false, std::nullopt, "desquish: in.rnc: cannot read: Permission denied\n"},
         {}},
        {{"an output folder that may not be written", {"in.rnc", "out"}, {{"in.rnc", kPacked1}}, "", 1, {},
          [](const TempDir& dir) { chmod(dir.path().c_str(), 0555); }, true, false, std::nullopt,
          "desquish: out: cannot create: Permission denied\n"},
         {}},
        {failing("an output in a folder that does not exist", {"in.rnc", "no/out"}, {{"in.rnc", kPacked1}},
                 "desquish: no/out: cannot create: No such file or directory\n"),
         {}},
        {failing("packing an empty file is refused", {"--pack", "empty", "out.rnc"}, {{"empty", {}}},
                 "desquish: empty: empty file, nothing to pack\n"),
         {}},
    };
    for (const Case& c : cases)
        expect_case(c);
}

TEST(Desquish, OutputMayBeTheInput)
{
    // None of these command lines has --force: an existing OUT is accepted because it is IN. The
    // last one spells the same file as "f" and "./f", so comparing the two names as text would not
    // be enough.
    for (const auto& [args, before, after] : {
             // The first element spells out its type so that the list's element type can be
             // deduced; the braces after it then follow that type.
             std::tuple<std::vector<std::string>, Bytes, Bytes>{{"f", "f"}, kPacked2, kData},
             {{"--pack", "f", "f"}, kData, kPacked1},
             {{"f", "./f"}, kPacked2, kData},
         }) {
        TempDir dir;
        dir.write("f", before);
        const testing_support::ToolRun run = testing_support::run_tool(kExe, args, dir.path());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // Joining the two streams checks with one comparison that a successful run prints nothing
        // on either.
        EXPECT_EQ(run.out + run.err, "");
        // The exact set also catches a temporary file left beside the replaced one.
        EXPECT_EQ(dir.files(), std::set<std::string>{"f"});
        EXPECT_TRUE(dir.read("f") == after);
    }
}

// OUT is found as IN is, letter case ignored: the file of that name in
// another case is written under its own name (replaced where it is IN, or
// with --force), never joined by a second one. On Windows the file system
// does it, and two such names cannot be made.
TEST(Desquish, OutIsTheFileOfItsNameInAnyLetterCase)
{
    // These two setups make the files that a run is expected to replace, so those files are not
    // listed as inputs of their cases.
    const auto data = [](const TempDir& dir) { dir.write("g/x.dat", kData); };
    const auto notes = [](const TempDir& dir) { dir.write("G/notes.txt", kPlain); };
    // Where one file matches, the message gives the name on disk, G/notes.txt, although
    // G/NOTES.TXT was typed. Where two match and neither has exactly the typed case, there is no
    // single file to choose, so the run is refused and the message repeats the name as typed.
    const Case cases[] = {
        {testing_support::posix_only(
             {"OUT is IN in another case", {"--pack", "g/X.DAT", "g/X.DAT"}, {}, "", 0, {}, data}),
         {{"g/x.dat", kPacked1}}},
        {testing_support::posix_only({"OUT in another case than an unrelated file", {"in.rnc", "G/NOTES.TXT"},
                                      {{"in.rnc", kPacked1}, {"G/notes.txt", kPlain}}, "", 1, {}, nullptr, false,
                                      false, std::nullopt,
                                      "desquish: G/notes.txt: already exists: use --force to replace it\n"}),
         {{"G/notes.txt", kPlain}}},
        {testing_support::posix_only(
             {"and with --force", {"--force", "in.rnc", "G/NOTES.TXT"}, {{"in.rnc", kPacked1}}, "", 0, {}, notes}),
         {{"G/notes.txt", kData}}},
        {testing_support::posix_only({"two files of the name in other cases", {"in.rnc", "G/Notes.txt"},
                                      {{"in.rnc", kPacked1}, {"G/notes.txt", kPlain}, {"G/NOTES.TXT", kPlain}}, "",
                                      1, {}, nullptr, false, false, std::nullopt,
                                      "desquish: G/Notes.txt: two or more files have this name in other letter "
                                      "cases: keep one of them, or give another name\n"}),
         {}},
    };
    for (const Case& c : cases)
        expect_case(c);
}

TEST(Desquish, ListGoesOnPastFilesItCannotList)
{
    // Files that cannot be listed are reported on standard error, while those with a bad CRC or
    // stream still get their line on standard output. Any of them makes the exit code 1, and the
    // good files between them must still appear. The altered bytes 14 and 12 are the high halves
    // of the packed and the unpacked CRC.
    ToolCase c{"every kind of file",
               {"--list", "m1", "plain", "m2", "none", "packed-crc", "unpacked-crc", "damaged"},
               {{"m1", kPacked1},
                {"plain", kPlain},
                {"m2", kPacked2},
                {"packed-crc", with_byte(kPacked1, 14, 0)},
                {"unpacked-crc", with_byte(kPacked2, 12, 0)},
                {"damaged", damaged_stream()}},
               list_line("m1", 1, kPacked1, "CRCs hold") + list_line("m2", 2, kPacked2, "CRCs hold") +
                   list_line("packed-crc", 1, kPacked1, "packed CRC does not hold") +
                   list_line("unpacked-crc", 2, kPacked2, "packed CRC holds, unpacked CRC does not") +
                   list_line("damaged", 1, kPacked1, "damaged: a code table is not a prefix code"),
               1};
    // Set by name because the braces above stop at the exit code, with `err` further on in the
    // struct.
    c.err = "desquish: plain: not RNC-compressed\n"
            "desquish: none: cannot read: No such file or directory\n";
    testing_support::expect_tool_case(kExe, c);
    // A name is listed as messages show it: its line break and escape sequence never reach the terminal.
    const ToolCase named{"a name with a line break and an escape sequence", {"--list", "m\n\x1b[2J1"},
                         {{"m\n\x1b[2J1", kPacked1}}, list_line("m\\n\\x1b[2J1", 1, kPacked1, "CRCs hold"), 0};
    // Windows allows neither a line break nor an escape character in a file name, so this case is
    // kept to POSIX.
    testing_support::expect_tool_case(kExe, testing_support::posix_only(named));
    // The same listing without a bad file, to show that the exit code of 1 above comes from the
    // files and not from --list itself.
    ToolCase good{"files whose CRCs hold", {"--list", "m1", "m2"}, {{"m1", kPacked1}, {"m2", kPacked2}},
                  list_line("m1", 1, kPacked1, "CRCs hold") + list_line("m2", 2, kPacked2, "CRCs hold"), 0};
    testing_support::expect_tool_case(kExe, good);
}

// A disk that fills during the write: the message names the output and the
// system's reason, and the folder holds what it held before, no part file.
TEST(Desquish, AFailedWriteLeavesNothingPartial)
{
    // Both with and without an earlier OUT: a failed write must not create the file, and must not
    // harm one that was there.
    for (const bool existing : {false, true}) {
        TempDir dir;
        dir.write("in.rnc", kPacked1);
        if (existing)
            dir.write("out", kPlain);
        testing_support::RunOptions options;
        // Half of the unpacked size, so the output cannot fit whichever way it is divided into
        // writes. A write past this limit fails with the system's "File too large", which stands
        // in for a full disk.
        options.file_size_limit = kData.size() / 2;
        // An existing OUT needs --force here; without it the run would be refused for that reason
        // and never get as far as writing.
        const std::vector<std::string> args =
            existing ? std::vector<std::string>{"--force", "in.rnc", "out"} : std::vector<std::string>{"in.rnc", "out"};
        const testing_support::ToolRun run = testing_support::run_tool(kExe, args, dir.path(), options);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "desquish: out: cannot write: File too large\n");
        EXPECT_EQ(dir.files(), existing ? (std::set<std::string>{"in.rnc", "out"}) : std::set<std::string>{"in.rnc"});
        if (existing) {
            // The old content must survive even though --force allowed replacing it, so OUT may
            // not be emptied or overwritten until the new data is complete.
            EXPECT_EQ(dir.read("out"), kPlain);
        }
        EXPECT_EQ(dir.read("in.rnc"), kPacked1);
    }
}

// Stopped at any moment, a run leaves the input as it was and either no
// output or the whole of it.
TEST(Desquish, AnInterruptedRunLeavesNothingPartial)
{
    // Whole copies of kData are added until there are at least 8 MiB, which gives the packer
    // enough work for the signals below to have a chance of landing in the middle of it.
    Bytes big;
    while (big.size() < (8u << 20))
        big.insert(big.end(), kData.begin(), kData.end());
    // How far a run gets in these times depends on the machine, so no delay is tied to one
    // outcome. Both outcomes are accepted below, and the spread makes it likelier that different
    // stages are hit.
    for (const int delay_ms : {20, 60, 120, 200, 300}) {
        TempDir dir;
        dir.write("in", big);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child is a copy of the test process. It must either become the tool or leave
            // through _exit, which skips the exit handlers and buffered output that belong to the
            // parent.
            if (chdir(dir.path().c_str()) != 0)
                _exit(127);
            execl(kExe.c_str(), kExe.c_str(), "--pack", "in", "out.rnc", static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>(delay_ms) * 1000);
        // The run may have finished already. Until waitpid collects it, its process id cannot go
        // to another process, so the signal cannot reach a stranger.
        kill(pid, SIGTERM);
        int status = 0;
        // The folder may be looked at only after this returns, when the process can no longer
        // change it. The status is not checked, because ending by the signal and finishing first
        // are both allowed.
        waitpid(pid, &status, 0);
        const std::set<std::string> files = dir.files();
        EXPECT_TRUE(dir.read("in") == big);
        // Once OUT is visible under its own name it must be complete, so it is unpacked again and
        // compared with the input. Otherwise the input must be alone, with no partly written file
        // under some other name.
        if (files.count("out.rnc") != 0) {
            EXPECT_EQ(files, (std::set<std::string>{"in", "out.rnc"}));
            Bytes unpacked;
            const Bytes out = dir.read("out.rnc");
            EXPECT_EQ(rnc_unpack(out.data(), out.size(), &unpacked), RNC_OK);
            EXPECT_TRUE(unpacked == big);
        } else {
            EXPECT_EQ(files, std::set<std::string>{"in"}) << "stopped after " << delay_ms << " ms";
        }
    }
}

// An OUT that is there already and is not IN is replaced only with
// --force; a link is followed to the file it names, which is replaced and
// the link kept; a device is written through, never replaced.
TEST(Desquish, AnExistingOutIsReplacedOnlyWithForce)
{
    const auto notes = [](const TempDir& dir) { dir.write("notes.txt", kPlain); };
    // The link's target is a relative name, which is looked up from the folder holding the link,
    // so it leads to the notes.txt made just before.
    const auto link_to_notes = [](const TempDir& dir) {
        dir.write("notes.txt", kPlain);
        ASSERT_EQ(symlink("notes.txt", dir.file("link").c_str()), 0);
    };
    const std::string taken = "desquish: notes.txt: already exists: use --force to replace it\n";
    // A refusal names OUT as it was typed, so the link case says "link" and not notes.txt. With
    // --force both names are expected to give the unpacked data, since reading the link leads to
    // the replaced file. /dev/null exists too but needs no --force.
    const Case cases[] = {
        {{"unpack onto an unrelated file", {"in.rnc", "notes.txt"}, {{"in.rnc", kPacked1}}, "", 1, {}, notes, false,
          false, std::nullopt, taken},
         {{"notes.txt", kPlain}}},
        {{"pack onto an unrelated file", {"--pack", "data", "notes.txt"}, {{"data", kData}}, "", 1, {}, notes, false,
          false, std::nullopt, taken},
         {{"notes.txt", kPlain}}},
        {{"unpack onto it with --force", {"--force", "in.rnc", "notes.txt"}, {{"in.rnc", kPacked1}}, "", 0, {}, notes},
         {{"notes.txt", kData}}},
        {{"pack onto it with --force", {"--pack", "--force", "data", "notes.txt"}, {{"data", kData}}, "", 0, {}, notes},
         {{"notes.txt", kPacked1}}},
        // Links are made by POSIX means; Windows follows none.
        {{"a link to a file", {"in.rnc", "link"}, {{"in.rnc", kPacked1}}, "", 1, {"link"}, link_to_notes, false, true,
          std::nullopt, "desquish: link: already exists: use --force to replace it\n"},
         {{"notes.txt", kPlain}}},
        {{"a link to a file with --force: its file replaced", {"--force", "in.rnc", "link"}, {{"in.rnc", kPacked1}},
          "", 0, {"link"}, link_to_notes, false, true},
         {{"notes.txt", kData}, {"link", kData}}},
        {testing_support::posix_only({"a device is written through", {"in.rnc", "/dev/null"}, {{"in.rnc", kPacked1}}, "", 0}),
         {}},
    };
    for (const Case& c : cases)
        expect_case(c);
}

namespace {

// 64 KiB of noise under a header that claims 1 GiB unpacked, its packed CRC
// made to hold: only decoding can tell it is not what it claims.
Bytes lying_header()
{
    Bytes noise(64 * 1024);
    // A fixed start value gives the same noise in every run, so the expected decoding error stays
    // the same too.
    uint32_t x = 12345;
    for (unsigned char& b : noise) {
        // Unsigned arithmetic wraps at 2^32 by definition, which this generator relies on.
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        b = static_cast<unsigned char>(x >> 16);
    }
    const uint32_t unpacked = 1u << 30;
    const uint32_t packed = uint32_t(noise.size());
    const uint16_t crc = rnc_crc16(noise.data(), noise.size());
    // Lengths are stored high byte first: 1 GiB is 40 00 00 00 in hexadecimal and the 65536 packed
    // bytes are 00 01 00 00. The unpacked CRC in bytes 12 and 13 is left at 0, as decoding is
    // meant to fail before it matters.
    const Bytes header = {'R', 'N', 'C', 1,
                          static_cast<unsigned char>(unpacked >> 24), static_cast<unsigned char>(unpacked >> 16),
                          static_cast<unsigned char>(unpacked >> 8), static_cast<unsigned char>(unpacked),
                          static_cast<unsigned char>(packed >> 24), static_cast<unsigned char>(packed >> 16),
                          static_cast<unsigned char>(packed >> 8), static_cast<unsigned char>(packed),
                          0, 0, static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc), 0, 1};
    return pixfmt::concat({header, noise});
}

}  // namespace

// Sizes come from the file before its bytes: a 3 GiB file to pack, a 3 GiB
// file that is not RNC and a small one whose header lies are each refused
// holding a few MiB, not the sizes they name.
TEST(Desquish, InputsAreMeasuredBeforeTheyAreRead)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "sparse files and memory limits are made by POSIX means";
    // The shift is done in off_t; 3 << 30 is 3221225472, too large for a 32-bit int.
    const off_t k3GiB = off_t{3} << 30;
    struct Run {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    // The first three refusals can be decided from the size or the first bytes. The last header
    // claims exactly 1 GiB and has a packed CRC that holds, so its message must come from the
    // decoder itself.
    const Run runs[] = {
        {"packing 3 GiB", {"--pack", "big", "out"}, "desquish: big: cannot pack: larger than 1 GiB\n"},
        {"unpacking 3 GiB that is not RNC", {"big", "out"}, "desquish: big: not RNC-compressed\n"},
        {"listing 3 GiB that is not RNC", {"--list", "big"}, "desquish: big: not RNC-compressed\n"},
        {"a header that claims 1 GiB over 64 KiB of noise", {"liar", "out"},
         "desquish: liar: cannot unpack: a code that its table does not assign\n"},
    };
    // Measured once on the same build, so the bound below leaves out what the program takes merely
    // to start, which differs greatly under a sanitizer.
    const long baseline = testing_support::baseline_peak_kib(kExe);
    for (const Run& r : runs) {
        TempDir dir;
        // A sparse file has its full length but takes almost no disk space. It reads as zeros, so
        // it lacks the RNC signature.
        dir.write_sparse("big", k3GiB);
        dir.write("liar", lying_header());
        // 256 MiB is less than either the 3 GiB file or the 1 GiB the header claims, so a buffer
        // of either size could not be had.
        const testing_support::RunOptions options = testing_support::within_memory(256ul << 20);
        const testing_support::ToolRun run = testing_support::run_tool(kExe, r.args, dir.path(), options);
        EXPECT_EQ(run.exit_code, 1) << r.what;
        EXPECT_EQ(run.out, "") << r.what;
        EXPECT_EQ(run.err, r.err) << r.what;
        // Far below the 3 GiB: a few MiB of work over what the build itself holds.
        EXPECT_LT(run.peak_memory_kib, baseline + 32 * 1024) << r.what << " (--version: " << baseline << " KiB)";
        EXPECT_EQ(dir.files(), (std::set<std::string>{"big", "liar"})) << r.what;
    }
}

// A file whose size reads as 0 and that never ends (a link to the reader's
// own page map), and a device that never ends, are refused before a byte
// past their size is held, whatever desquish was asked to do with them.
TEST(Desquish, AFileThatReadsOnPastItsSizeIsRefused)
{
    // access() is asked as well because a system may lack this file or deny reading it, and then
    // there is nothing to test.
    if (testing_support::running_windows_tools() || access("/proc/self/pagemap", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/pagemap";
    const std::string unsteady =
        "desquish: endless: cannot read: it holds more than the 0 bytes its size says (a file still being written, "
        "or no stored file); read a copy once it is whole\n";
    const std::string device = "desquish: zero: cannot read: not a regular file\n";
    // What a run that holds next to nothing takes in this build (under the sanitizers too).
    TempDir small_dir;
    small_dir.write("m1", kPacked1);
    // The measure here is a complete listing of a small file, so reading and decoding are already
    // included in the figure.
    const long small = testing_support::run_tool(kExe, {"--list", "m1"}, small_dir.path()).peak_memory_kib;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--pack", "NAME", "out"}, {"NAME", "out"}, {"--list", "NAME"}}) {
        for (const char* name : {"endless", "zero"}) {
            TempDir dir;
            ASSERT_EQ(symlink("/proc/self/pagemap", dir.file("endless").c_str()), 0);
            ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
            std::vector<std::string> named = args;
            // NAME marks the input's place in the three command lines, and is swapped in a copy so
            // that `args` serves both names.
            std::replace(named.begin(), named.end(), std::string("NAME"), std::string(name));
            const testing_support::RunOptions options = testing_support::within_memory(256ul << 20);
            const testing_support::ToolRun run = testing_support::run_tool(kExe, named, dir.path(), options);
            const std::string what = named[0] + " " + name;
            EXPECT_EQ(run.exit_code, 1) << what;
            EXPECT_EQ(run.out, "") << what;
            // The name is turned into a string first, because == between two character pointers
            // would compare addresses. The device is refused for its kind, the page map for giving
            // more bytes than its size of 0.
            EXPECT_EQ(run.err, std::string(name) == "zero" ? device : unsteady) << what;
            EXPECT_LT(run.peak_memory_kib, small + 48 * 1024) << what;
            EXPECT_EQ(dir.files(), (std::set<std::string>{"endless", "zero"})) << what;
        }
    }
}

// Short of memory at any point, a run says so: "out of memory", never a
// fault of the data, and leaves no file.
TEST(Desquish, WithoutEnoughMemoryItSaysSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limits leave";
#endif
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "memory limits are set by POSIX means";
    Bytes big;
    while (big.size() < (24u << 20))
        big.insert(big.end(), kData.begin(), kData.end());
    // Packed once, outside the loop and in the test process, which is not under the limits tried
    // below.
    const Bytes big_packed = packed(big, 2);
    int failed = 0;
    int listing_failed = 0;
    // Twenty limits, from 8 to 160 MiB. Small steps let memory run out at different points of the
    // work: while starting, reading, packing or unpacking, or preparing the output.
    for (unsigned long limit_mib = 8; limit_mib <= 160; limit_mib += 8) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--pack", "big", "out"}, std::vector<std::string>{"big.rnc", "out"}}) {
            TempDir dir;
            dir.write("big", big);
            dir.write("big.rnc", big_packed);
            testing_support::RunOptions options;
            options.memory_limit = limit_mib << 20;
            const testing_support::ToolRun run = testing_support::run_tool(kExe, args, dir.path(), options);
            const std::string what = args[0] + " under " + std::to_string(limit_mib) + " MiB";
            // Checked before the exit code, so a run ended by a signal, as after an uncaught
            // allocation failure, is reported as such.
            EXPECT_EQ(run.signal, 0) << what;
            // Success is fine at any limit, since how much memory is enough depends on the build.
            // The counts after the loop make sure that some runs did fail.
            if (run.exit_code == 0)
                continue;
            ++failed;
            EXPECT_EQ(run.exit_code, 1) << what;
            EXPECT_NE(run.err.find("out of memory"), std::string::npos) << what << ": " << run.err;
            // One line break means one message: the shortage must not be followed by a second
            // complaint.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
            EXPECT_EQ(dir.files(), (std::set<std::string>{"big", "big.rnc"})) << what;
        }
        // Listing says it in the file's line, and never calls the file damaged.
        TempDir dir;
        dir.write("big.rnc", big_packed);
        testing_support::RunOptions options;
        options.memory_limit = limit_mib << 20;
        const testing_support::ToolRun run = testing_support::run_tool(kExe, {"--list", "big.rnc"}, dir.path(), options);
        const std::string what = "--list under " + std::to_string(limit_mib) + " MiB";
        EXPECT_EQ(run.signal, 0) << what;
        if (run.exit_code == 0)
            continue;
        ++listing_failed;
        EXPECT_EQ(run.exit_code, 1) << what;
        // The streams are joined because a shortage can be reported in the file's line on standard
        // output or as an error before that line exists. Either is accepted, but the two together
        // must make one line.
        const std::string said = run.out + run.err;
        EXPECT_NE(said.find("out of memory"), std::string::npos) << what << ": " << said;
        EXPECT_EQ(said.find("damaged"), std::string::npos) << what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << what << ": " << said;
    }
    // Without these two checks the test would pass with nothing tested if every limit turned out
    // to be large enough.
    EXPECT_GT(failed, 0) << "no limit was low enough to fail";
    EXPECT_GT(listing_failed, 0) << "no limit was low enough to fail a listing";
}
