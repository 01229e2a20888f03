// desquish run as a user runs it: every byte of standard output and standard
// error, the exit code, the exact files afterwards and their bytes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "common/rnc_codec.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using testing_support::TempDir;
using testing_support::ToolCase;

namespace {

const std::string kExe = DESQUISH_EXE;
const std::string kSeeHelp = "; see 'desquish --help'\n";

const std::string kHelp =
    "Unpack RNC-compressed files, pack files with RNC method 1 or 2, or list RNC files.\n"
    "  desquish IN OUT                     unpack IN into OUT\n"
    "  desquish --pack [--method M] IN OUT pack IN into OUT\n"
    "  desquish --list FILE...             method, lengths and CRCs of each FILE\n"
    "OUT may be IN; it is replaced only by a complete, checked file.\n"
    "Usage: desquish [OPTIONS] [FILES...]\n"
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
    "  --list Excludes: --pack     List each FILE's method, lengths and CRCs\n"
    "\n";

// An 8bpp sprite DAT file, the kind of file the games pack.
Bytes sprite_dat()
{
    pixfmt::PixelFile dat(41);
    for (uint32_t i = 0; i < 40; ++i)
        dat.append(pixfmt::encode_8bpp(pixfmt::make_sprite(10 + i, 30 - i / 2, i)));
    return dat.bytes();
}

Bytes packed(const Bytes& data, int method)
{
    Bytes out;
    rnc_pack(data.data(), data.size(), method, &out);
    return out;
}

const Bytes kData = sprite_dat();
const Bytes kPacked1 = packed(kData, 1);
const Bytes kPacked2 = packed(kData, 2);
const Bytes kPlain = {'p', 'l', 'a', 'i', 'n', '\n'};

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
    f[RNC_HEADER_SIZE] = 0xFC;  // flag bits 0, then 31 entries ...
    f[RNC_HEADER_SIZE + 1] = 0x11;  // ... of code length 1 and more
    const uint16_t crc = rnc_crc16(f.data() + RNC_HEADER_SIZE, f.size() - RNC_HEADER_SIZE);
    f[14] = static_cast<unsigned char>(crc >> 8);
    f[15] = static_cast<unsigned char>(crc);
    return f;
}

std::string list_line(const std::string& name, int method, const Bytes& file, const std::string& state)
{
    return name + ": method " + std::to_string(method) + ", " + std::to_string(file.size() - RNC_HEADER_SIZE) +
           " bytes packed, " + std::to_string(kData.size()) + " unpacked: " + state + "\n";
}

struct Case {
    ToolCase run;
    std::map<std::string, Bytes> outputs;  // files written and their bytes
};

void expect_case(const Case& c)
{
    ToolCase run = c.run;
    for (const auto& [name, bytes] : c.outputs)
        run.written.insert(name);
    testing_support::expect_tool_case(kExe, run, [&](const TempDir& dir) {
        for (const auto& [name, bytes] : c.outputs)
            EXPECT_TRUE(dir.read(name) == bytes) << c.run.what << ": " << name;
    });
}

ToolCase usage(const char* what, std::vector<std::string> args, const std::string& problem)
{
    return testing_support::failing_case(what, std::move(args), {}, 2, "desquish: " + problem + kSeeHelp);
}

ToolCase failing(const char* what, std::vector<std::string> args, std::map<std::string, Bytes> inputs,
                 const std::string& err)
{
    return testing_support::failing_case(what, std::move(args), std::move(inputs), 1, err);
}

}  // namespace

TEST(Desquish, OptionsAndUsageErrors)
{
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
    const Case cases[] = {
        {{"unpack method 1", {"in.rnc", "out"}, {{"in.rnc", kPacked1}}, "", 0}, {{"out", kData}}},
        {{"unpack method 2 into a folder, replacing a file", {"in.rnc", "d/out"}, {{"in.rnc", kPacked2}}, "", 0,
          {}, [](const TempDir& dir) { dir.write("d/out", kPlain); }},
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
        {{"an input that is a folder", {"d", "out"}, {}, "", 1, {},
          [](const TempDir& dir) { mkdir(dir.file("d").c_str(), 0755); }, false, false, std::nullopt,
          "desquish: d: cannot read: Is a directory\n"},
         {}},
        {{"an input that may not be read", {"in.rnc", "out"}, {{"in.rnc", kPacked1}}, "", 1, {},
          [](const TempDir& dir) {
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
    for (const auto& [args, before, after] : {
             std::tuple<std::vector<std::string>, Bytes, Bytes>{{"f", "f"}, kPacked2, kData},
             {{"--pack", "f", "f"}, kData, kPacked1},
         }) {
        TempDir dir;
        dir.write("f", before);
        const testing_support::ToolRun run = testing_support::run_tool(kExe, args, dir.path());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_EQ(dir.files(), std::set<std::string>{"f"});
        EXPECT_TRUE(dir.read("f") == after);
    }
}

TEST(Desquish, ListGoesOnPastFilesItCannotList)
{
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
    c.err = "desquish: plain: not RNC-compressed\n"
            "desquish: none: cannot read: No such file or directory\n";
    testing_support::expect_tool_case(kExe, c);
    ToolCase good{"files whose CRCs hold", {"--list", "m1", "m2"}, {{"m1", kPacked1}, {"m2", kPacked2}},
                  list_line("m1", 1, kPacked1, "CRCs hold") + list_line("m2", 2, kPacked2, "CRCs hold"), 0};
    testing_support::expect_tool_case(kExe, good);
}

// A disk that fills during the write: the message names the output and the
// system's reason, and the folder holds what it held before, no part file.
TEST(Desquish, AFailedWriteLeavesNothingPartial)
{
    for (const bool existing : {false, true}) {
        TempDir dir;
        dir.write("in.rnc", kPacked1);
        if (existing)
            dir.write("out", kPlain);
        testing_support::RunOptions options;
        options.file_size_limit = kData.size() / 2;
        const testing_support::ToolRun run = testing_support::run_tool(kExe, {"in.rnc", "out"}, dir.path(), options);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "desquish: out: cannot write: File too large\n");
        EXPECT_EQ(dir.files(), existing ? (std::set<std::string>{"in.rnc", "out"}) : std::set<std::string>{"in.rnc"});
        if (existing) {
            EXPECT_EQ(dir.read("out"), kPlain);
        }
        EXPECT_EQ(dir.read("in.rnc"), kPacked1);
    }
}

// Stopped at any moment, a run leaves the input as it was and either no
// output or the whole of it.
TEST(Desquish, AnInterruptedRunLeavesNothingPartial)
{
    Bytes big;
    while (big.size() < (8u << 20))
        big.insert(big.end(), kData.begin(), kData.end());
    for (const int delay_ms : {20, 60, 120, 200, 300}) {
        TempDir dir;
        dir.write("in", big);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir.path().c_str()) != 0)
                _exit(127);
            execl(kExe.c_str(), kExe.c_str(), "--pack", "in", "out.rnc", static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>(delay_ms) * 1000);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::set<std::string> files = dir.files();
        EXPECT_TRUE(dir.read("in") == big);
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
