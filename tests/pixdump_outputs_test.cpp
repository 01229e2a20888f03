// pixdump's outputs at the edges a careless writer gets wrong: a folder that
// may be written but not listed, two runs into one folder at once, a run
// killed outright, pipes and devices under the names of outputs, and the
// inputs measured before they are read. Each run is checked whole: its
// messages, its exit code, the exact files afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/png_write.h"
#include "testdata/builders.h"
#include "testdata/sprites.h"
#include "tests/support/pixdump_cases.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using namespace testing_support::pairs;
using testing_support::contains;
using testing_support::kHasAnimate;
using testing_support::TempDir;
using testing_support::ToolCase;
using testing_support::ToolRun;

namespace {

const std::string kExe = PIXDUMP_EXE;
const Bytes kOld = {'o', 'l', 'd'};
const std::string kFolderHeld =
    "pixdump: out: another pixdump extract is writing into it, or into a folder inside it: let it end, or give "
    "another -o\n";

std::vector<Picture> sprites(uint32_t count, uint32_t seed)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < count; ++i)
        pictures.push_back(pixfmt::make_sprite(30 + i % 20, 24, seed + i));
    return pictures;
}

// "out/pic0000.png" ... for pictures 0 to count - 1, the editors' palette
// and the manifest.
std::set<std::string> extraction(uint32_t count, const std::string& folder = "out/")
{
    std::set<std::string> names = {folder + "palette.gpl", folder + "pixdump.json"};
    for (uint32_t i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        names.insert(folder + "pic" + std::string(4 - n.size(), '0') + n + ".png");
    }
    return names;
}

std::set<std::string> with(std::set<std::string> a, const std::set<std::string>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

std::set<std::string> names_of(const std::map<std::string, Bytes>& files)
{
    std::set<std::string> names;
    for (const auto& entry : files)
        names.insert(entry.first);
    return names;
}

// The peak of a run that holds next to nothing (a list of a small pair), in
// this build: a bound on what a refused input may cost is this and a margin,
// so that it holds under the sanitizers too.
long small_run_peak_kib()
{
    TempDir dir;
    dir.write(files8(pair8(sprites(2, 1))));
    return testing_support::run_tool(kExe, {"list", "a"}, dir.path()).peak_memory_kib;
}

Bytes png_of(const Picture& p)
{
    std::vector<unsigned char> png;
    pixfmt::write_indexed_png(png, p.width, p.height, p.index.data(), scaled_palette(), -1);
    return Bytes(png.begin(), png.end());
}

}  // namespace

// A folder that may be written but not listed (mode 0333), or is another
// user's so, cannot be locked against other runs: the run is refused before
// it writes, single pair or game folder alike, and what is there stays.
TEST(PixdumpOutputs, AFolderThatCannotBeReadIsRefused)
{
    for (const char* input : {"a", "G"}) {
        TempDir dir;
        dir.write(files8(pair8(sprites(3, 1))));
        dir.write(files8(pair8(sprites(3, 1)), "G/g"));
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(dir.file("G").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
        dir.write("out/pic0001.png", kOld);
        ASSERT_EQ(chmod(dir.file("out").c_str(), 0333), 0);
        const ToolRun run = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", input}, dir.path(), true);
        chmod(dir.file("out").c_str(), 0755);
        EXPECT_EQ(run.exit_code, 1) << input;
        EXPECT_EQ(run.err, "pixdump: out: cannot take the lock that keeps other runs out: Permission denied; make it "
                           "readable (chmod u+r), or give another -o\n")
            << input;
        EXPECT_EQ(dir.files(), (std::set<std::string>{"a.tab", "a.dat", "a.pal", "G/g.tab", "G/g.dat", "G/g.pal",
                                                      "out/pic0001.png"}))
            << input;
        EXPECT_TRUE(dir.read("out/pic0001.png") == kOld) << input;
    }
}

// Two extractions into one folder at once, of different pairs: one wins
// whole, the other stops at its first conflict, names it, ends with 1 and
// removes what it had made. Never a folder of both, never a manifest over
// pictures it does not describe.
TEST(PixdumpOutputs, OfTwoRunsIntoOneFolderOneWinsWhole)
{
    const PairBytes eight = pair8(sprites(300, 1));
    const PairBytes jty = jty_pair(sprites(120, 500));
    const std::map<std::string, Bytes> inputs = {{"a.tab", eight.tab}, {"a.dat", eight.dat}, {"a.pal", kPalette},
                                                 {"b.tab", jty.tab},   {"b.jty", jty.dat},   {"b.pal", kPalette}};
    int a_won = 0, b_won = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        TempDir dir;
        dir.write(inputs);
        ToolRun a, b;
        std::thread first([&] { a = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "a"}, dir.path()); });
        std::thread second([&] { b = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "b"}, dir.path()); });
        first.join();
        second.join();
        ASSERT_NE(a.exit_code == 0, b.exit_code == 0) << "exactly one wins: " << a.err << " / " << b.err;
        const bool a_wins = a.exit_code == 0;
        const ToolRun& loser = a_wins ? b : a;
        a_won += a_wins;
        b_won += !a_wins;
        EXPECT_EQ(loser.exit_code, 1);
        EXPECT_EQ(loser.out, "");
        // Refused at the folder's lock, or (when the other had ended) at its first conflict.
        if (loser.err != kFolderHeld) {
            EXPECT_EQ(loser.err.rfind("pixdump: out/", 0), 0u) << loser.err;
            EXPECT_TRUE(contains(loser.err, ": already exists: use --force to replace it\n"));
            EXPECT_EQ(loser.err.find('\n'), loser.err.size() - 1) << loser.err;
        }
        EXPECT_EQ(dir.files(), with(names_of(inputs), extraction(a_wins ? 300 : 120)));
        const Bytes manifest = dir.read("out/pixdump.json");
        const std::string text(manifest.begin(), manifest.end());
        EXPECT_NE(text.find(a_wins ? "\"kind\": \"8bpp\"" : "\"kind\": \"jty\""), std::string::npos);
    }
    SUCCEED() << "a won " << a_won << ", b won " << b_won;
}

// The pictures of a clean extraction of each pair, by the TAB path its
// manifest records.
using References = std::map<std::string, std::map<std::string, Bytes>>;

References extract_references(const TempDir& dir, const std::vector<std::vector<std::string>>& runs)
{
    References refs;
    for (size_t k = 0; k < runs.size(); ++k) {
        const std::string out = "ref" + std::to_string(k);
        std::vector<std::string> args = {"extract", "-q", "-o", out};
        args.insert(args.end(), runs[k].begin(), runs[k].end());
        const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        const Bytes text = dir.read(out + "/pixdump.json");
        const std::string tab = nlohmann::json::parse(text.begin(), text.end())["tab"];
        for (const std::string& name : dir.files())
            if (name.rfind(out + "/pic", 0) == 0)
                refs[tab][name.substr(out.size() + 1)] = dir.read(name);
    }
    return refs;
}

// Every folder under `top` with a pixdump.json holds each picture it names
// as the extraction of the pair it names has it: never a manifest over
// missing or foreign pictures. Returns how many such folders there are.
int expect_whole_extractions(const TempDir& dir, const std::string& top, const References& refs,
                             const std::string& what)
{
    int whole = 0;
    for (const std::string& name : dir.files()) {
        if (name.rfind(top + "/", 0) != 0 || name.size() < 13 || name.compare(name.size() - 13, 13, "/pixdump.json") != 0)
            continue;
        const std::string folder = name.substr(0, name.size() - 12);
        const Bytes text = dir.read(name);
        const nlohmann::json manifest = nlohmann::json::parse(text.begin(), text.end());
        const std::string tab = manifest["tab"];
        EXPECT_EQ(refs.count(tab), 1u) << what << ": " << name << " names " << tab;
        if (refs.count(tab) == 0)
            continue;
        size_t pictures = 0;
        for (const auto& entry : manifest["entries"]) {
            if (entry["file"].is_null())
                continue;
            const std::string file = entry["file"];
            ++pictures;
            const bool there = std::filesystem::exists(dir.file(folder + file));
            EXPECT_TRUE(there && refs.at(tab).count(file) != 0 && dir.read(folder + file) == refs.at(tab).at(file))
                << what << ": " << folder << file << (there ? " is not " + tab + "'s" : " is missing");
        }
        EXPECT_EQ(pictures, refs.at(tab).size()) << what << ": " << name;
        ++whole;
    }
    return whole;
}

// Two extract --force runs of different pairs into one folder at once: one
// wins whole, the other is refused at the folder's lock, says so and ends
// with 1 (or, when the first had ended, replaces it whole).
TEST(PixdumpOutputs, OfTwoForcedRunsIntoOneFolderOneWinsWhole)
{
    TempDir dir;
    dir.write(files8(pair8(sprites(300, 1)), "a"));
    dir.write(files8(pair8(sprites(300, 900)), "b"));
    const References refs = extract_references(dir, {{"a"}, {"b"}});
    int refused = 0;
    for (int trial = 0; trial < 20; ++trial) {
        std::filesystem::remove_all(dir.file("out"));
        ToolRun a, b;
        std::thread first([&] { a = testing_support::run_tool(kExe, {"extract", "-q", "--force", "-o", "out", "a"}, dir.path()); });
        std::thread second([&] { b = testing_support::run_tool(kExe, {"extract", "-q", "--force", "-o", "out", "b"}, dir.path()); });
        first.join();
        second.join();
        const std::string what = "trial " + std::to_string(trial);
        for (const ToolRun* run : {&a, &b}) {
            EXPECT_TRUE(run->exit_code == 0 ? run->err.empty() : run->exit_code == 1 && run->err == kFolderHeld)
                << what << ": " << run->exit_code << " " << run->err;
            refused += run->exit_code == 1;
        }
        EXPECT_TRUE(a.exit_code == 0 || b.exit_code == 0) << what;
        std::set<std::string> out;
        for (const std::string& name : dir.files())
            if (name.rfind("out/", 0) == 0)
                out.insert(name);
        EXPECT_EQ(out, extraction(300)) << what;
        EXPECT_EQ(expect_whole_extractions(dir, "out", refs, what), 1) << what;
    }
    SUCCEED() << refused << " of 20 trials had a run refused";
}

// A game folder's run into OV and single-pair runs into its pairs' folders
// under OV, of other pairs, at once: whichever takes its lock first goes on,
// the others are refused (or find the folder taken), and no folder is ever
// left with a manifest over missing or foreign pictures.
TEST(PixdumpOutputs, RunsIntoAGameRunsFoldersKeepEachOtherOut)
{
    TempDir dir;
    dir.write(files8(pair8(sprites(114, 1)), "G/d1/s"));
    dir.write(files8(pair8(sprites(114, 500)), "G/d2/t"));
    const References refs =
        extract_references(dir, {{"-p", "G/d1/s.pal", "G/d1/s.tab"}, {"-p", "G/d2/t.pal", "G/d2/t.tab"}});
    const std::vector<std::vector<std::string>> runs = {
        {"extract", "-q", "--force", "-o", "OV", "G"},
        {"extract", "-q", "--force", "-p", "G/d2/t.pal", "-o", "OV/d1/s", "G/d2/t.tab"},
        {"extract", "-q", "--force", "-p", "G/d1/s.pal", "-o", "OV/d2/t", "G/d1/s.tab"},
    };
    for (int trial = 0; trial < 20; ++trial) {
        std::filesystem::remove_all(dir.file("OV"));
        std::vector<ToolRun> done(runs.size());
        std::vector<std::thread> threads;
        for (size_t k = 0; k < runs.size(); ++k)
            threads.emplace_back([&, k] { done[k] = testing_support::run_tool(kExe, runs[k], dir.path()); });
        for (std::thread& thread : threads)
            thread.join();
        const std::string what = "trial " + std::to_string(trial);
        for (size_t k = 0; k < runs.size(); ++k) {
            const ToolRun& run = done[k];
            const bool refused = run.err.find(": another pixdump extract is writing into ") != std::string::npos;
            EXPECT_TRUE(run.exit_code == 0 || (run.exit_code == 1 && (refused || k == 0))) << what << ": " << run.err;
        }
        expect_whole_extractions(dir, "OV", refs, what);
        for (const std::string& name : dir.files())
            EXPECT_EQ(name.find(".pixdump-work"), std::string::npos) << what << ": " << name;
    }
}

// Killed outright (SIGKILL), a run leaves pictures but never a manifest over
// them: pixdump.json is there only when every picture is, and a folder
// without it is known for what it is: a re-run will not write over it
// without --force, and pack will not take it for an extraction.
TEST(PixdumpOutputs, ARunKilledOutrightLeavesAFolderKnownIncomplete)
{
    const std::map<std::string, Bytes> inputs = files8(pair8(sprites(3000, 7)));
    bool incomplete_seen = false;
    for (const int delay_ms : {20, 60, 120, 250}) {
        TempDir dir;
        dir.write(inputs);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir.path().c_str()) != 0)
                _exit(127);
            execl(kExe.c_str(), kExe.c_str(), "extract", "-q", "-o", "out", "a", static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>(delay_ms) * 1000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::set<std::string> files = dir.files();
        if (files.count("out/pixdump.json") != 0) {
            EXPECT_EQ(files, with(names_of(inputs), extraction(3000))) << delay_ms << " ms";
            continue;
        }
        if (files.count("out/pic0000.png") == 0)
            continue;
        incomplete_seen = true;
        const ToolRun again = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "a"}, dir.path());
        EXPECT_EQ(again.exit_code, 1);
        EXPECT_EQ(again.err, "pixdump: out/pic0000.png: already exists: use --force to replace it\n");
        const ToolRun pack = testing_support::run_tool(kExe, {"pack", "-q", "-o", "new", "out"}, dir.path());
        EXPECT_EQ(pack.exit_code, 2);
        // The folder is said to be an extraction cut short, before the way to
        // pack pictures made otherwise: --kind would pack only what was written.
        EXPECT_EQ(pack.err, "pixdump: no pixdump.json in out: an extraction stopped before its end writes none: "
                            "extract again with --force; pictures made otherwise: name their kind with --kind; see "
                            "'pixdump --help'\n");
    }
    EXPECT_TRUE(incomplete_seen) << "no run was killed half-way";
}

// A pipe or device under an output's name is never replaced: extract and
// pack, whose files go together, refuse it even with --force and leave
// nothing of theirs; a sheet, one file, is written through a link to a
// device with --force (a link is a name taken without it).
TEST(PixdumpOutputs, PipesAndDevicesUnderOutputNames)
{
    const std::map<std::string, Bytes> inputs = files8(pair8(sprites(3, 1)));
    const auto null_link = [](const TempDir& dir) { ASSERT_EQ(symlink("/dev/null", dir.file("null.png").c_str()), 0); };
    const auto fifo = [](const std::string& name) {
        return [name](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0600), 0); };
    };
    const ToolCase cases[] = {
        testing_support::posix_only({"extract --force onto a pipe", {"extract", "-q", "--force", "a"}, inputs, "", 1,
                                     {"pic0001.png"}, fifo("pic0001.png"), false, false, std::nullopt,
                                     "pixdump: pic0001.png: not a regular file: only a file may take it\n"}),
        testing_support::posix_only({"extract --force onto a pipe named pixdump.json",
                                     {"extract", "-q", "--force", "a"}, inputs, "", 1, {"pixdump.json"},
                                     fifo("pixdump.json"), false, false, std::nullopt,
                                     "pixdump: pixdump.json: not a regular file: only a file may take it\n"}),
        testing_support::posix_only({"pack --force onto a pipe named as the DAT file",
                                     {"pack", "-q", "--force", "--kind", "8bpp", "-o", "new", "pics"},
                                     {{"pics/pic0.png", png_of(pixfmt::make_sprite(4, 4, 3))}}, "", 1, {"new.dat"}, fifo("new.dat"), false, false,
                                     std::nullopt, "pixdump: new.dat: not a regular file: only a file may take it\n"}),
        testing_support::posix_only({"a link to a device under the sheet's name", {"sheet", "-o", "null.png", "a"},
                                     inputs, "", 1, {"null.png"}, null_link, false, false, std::nullopt,
                                     "pixdump: null.png: already exists: use --force to replace it\n"}),
        testing_support::posix_only({"with --force, the sheet written through the link to the device",
                                     {"sheet", "--force", "-o", "null.png", "a"}, inputs, "", 0, {"null.png"},
                                     null_link, false, false, std::nullopt,
                                     "pixdump: 3 pictures on 1 sheet, null.png; 0 skipped, 0 damaged\n"}),
    };
    for (const ToolCase& c : cases) {
        testing_support::expect_tool_case(kExe, c, [&](const TempDir& dir) {
            for (const std::string& name : c.written) {
                struct stat st;
                ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0);
                EXPECT_TRUE(S_ISFIFO(st.st_mode) || S_ISLNK(st.st_mode)) << c.what << ": " << name;
            }
        });
    }
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// With --force over an earlier extraction the old manifest goes first: a
// run that fails half-way leaves a folder that says it is incomplete, not
// an old manifest over pictures that are partly new.
TEST(PixdumpOutputs, AForcedRunThatFailsLeavesNoOldManifest)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 40; ++i)
        pictures.push_back(pixfmt::make_sprite(60, 60, i));
    TempDir dir;
    dir.write(files8(pair8(pictures)));
    ASSERT_EQ(testing_support::run_tool(kExe, {"extract", "-q", "--format", "bmp", "-o", "out", "a"}, dir.path())
                  .exit_code,
              0);
    testing_support::RunOptions options;
    options.file_size_limit = 1500;  // smaller than every picture's file
    const ToolRun cut = testing_support::run_tool(kExe, {"extract", "-q", "--force", "-o", "out", "a"}, dir.path(),
                                                  options);
    EXPECT_EQ(cut.exit_code, 1);
    EXPECT_TRUE(contains(cut.err, ": cannot write: File too large\n"));
    const std::set<std::string> files = dir.files();
    EXPECT_EQ(files.count("out/pixdump.json"), 0u);
    for (const std::string& name : files)
        EXPECT_EQ(name.find(".png"), std::string::npos) << name << ": a new file of the failed run";
}

// Names in messages are said on one line, their control characters escaped.
TEST(PixdumpOutputs, NamesWithLineBreaksAreSaidOnOneLine)
{
    const ToolCase c = testing_support::failing("a palette named with a line break",
                                                {"extract", "-p", "pal\nette", "a"},
                                                files8(pair8(sprites(1, 1))),
                                                "pixdump: pal\\nette: cannot read: No such file or directory\n");
    testing_support::expect_tool_case(kExe, c);
}

// Names are shown as messages show them in every line a run prints, on
// standard output and error alike: a line break or an escape sequence in a
// name never reaches the terminal.
TEST(PixdumpOutputs, NamesWithControlCharactersAreEscapedInEveryLine)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "Windows names hold no control characters";
    const std::string n = "e\n\x1b[2Jx";  // a line break, and the sequence that clears a terminal
    const std::string shown = "e\\n\\x1b[2Jx";
    struct Run {
        std::vector<std::string> args;
        std::string line;  // the whole line it prints with the name, on standard output or error
    };
    const std::vector<Run> runs = {
        {{"list", n}, "8bpp pair " + shown + ".tab, " + shown + ".dat: 40 entries\n"},
        {{"extract", "-o", n, n}, "pixdump: 40 pictures written into " + shown + ", 0 skipped, 0 damaged\n"},
        {{"sheet", "-o", n + ".png", n}, "pixdump: 40 pictures on 1 sheet, " + shown + ".png; 0 skipped, 0 damaged\n"},
        {{"pack", "-o", n + "2", "ex"}, "pixdump: 40 pictures packed into " + shown + "2.tab, " + shown +
                                           "2.dat and " + shown + "2.inf, 21499 bytes written, 0 entries share data\n"},
        {{"list", "G"}, shown + "  8bpp       40  " + shown + ".pal  same base name\n"},
        {{"extract", "-o", "out", "G"}, shown + "  8bpp        40        0        0"},
    };
    std::vector<Run> all = runs;
    if (kHasAnimate)
        all.push_back({{"animate", "-o", n, n}, "pixdump: 18 animations of 1 group written into " + shown +
                                                    "; 1 group with fewer pictures left out\n"});
    for (const Run& r : all) {
        TempDir dir;
        const std::map<std::string, Bytes> files = files8(pair8(sprites(40, 1)), n);
        dir.write(files);
        dir.write(n + ".inf", pixfmt::inf_file({40}));
        ASSERT_EQ(mkdir(dir.file("G").c_str(), 0755), 0);
        dir.write(files8(pair8(sprites(40, 1)), "G/" + n));
        ASSERT_EQ(testing_support::run_tool(kExe, {"extract", "-q", "-o", "ex", n}, dir.path()).exit_code, 0);
        const ToolRun run = testing_support::run_tool(kExe, r.args, dir.path());
        const std::string what = r.args[0] + " " + r.args.back();
        EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err;
        const std::string said = run.out + run.err;
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << what << ": " << said;
        EXPECT_NE(said.find(r.line), std::string::npos) << what << ": " << said;
    }
}

// A picture file or a palette is measured before it is read: a 3 GiB file
// where one belongs is refused at once, holding a few MiB.
TEST(PixdumpOutputs, InputsAreMeasuredBeforeTheyAreRead)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "sparse files are made by POSIX means";
    struct Run {
        const char* what;
        std::vector<std::string> args;
        const char* huge;  // the file made 3 GiB
        std::string err;
    };
    const Run runs[] = {
        {"a picture to pack", {"pack", "-q", "--kind", "8bpp", "-o", "new", "pics"}, "pics/pic0.png",
         "pixdump: pics/pic0.png: cannot be packed: 3221225472 bytes, far more than a picture a TAB entry holds (at "
         "most 255 x 255)\n"},
        {"a palette", {"extract", "-q", "-p", "huge", "-o", "out", "a"}, "huge.pal",
         "pixdump: huge.pal: not a palette: more than 1048576 bytes, where 768 hold its 256 colours\n"},
        // A 4bpp pair's files are held whole for the walk, which counts in 31 bits.
        {"a 4bpp DAT file (its first word 0)", {"list", "b"}, "b.dat",
         "pixdump: b.dat: not a 4bpp pair's file: 2 GiB or more\n"},
        {"a 4bpp pair's TAB file", {"list", "b"}, "b.tab", "pixdump: b.tab: not a 4bpp pair's file: 2 GiB or more\n"},
    };
    const long baseline = testing_support::baseline_peak_kib(kExe);
    for (const Run& r : runs) {
        TempDir dir;
        dir.write(files8(pair8(sprites(2, 1))));
        const PairBytes four = pair4();
        dir.write({{"b.tab", four.tab}, {"b.dat", four.dat}});
        ASSERT_EQ(mkdir(dir.file("pics").c_str(), 0755), 0);
        dir.write_sparse(r.huge, int64_t{3} << 30);
        const std::set<std::string> before = dir.files();
        const testing_support::RunOptions options = testing_support::within_memory(256ul << 20);
        const ToolRun run = testing_support::run_tool(kExe, r.args, dir.path(), options);
        EXPECT_EQ(run.exit_code, 1) << r.what;
        EXPECT_EQ(run.err, r.err) << r.what;
        // Far below the 3 GiB: a few MiB of work over what the build itself holds.
        EXPECT_LT(run.peak_memory_kib, baseline + 32 * 1024) << r.what << " (--version: " << baseline << " KiB)";
        EXPECT_EQ(dir.files(), before) << r.what;
    }
}

// An INF file of more groups than pictures numbered up to 65535 can begin
// is measured and not read: listing and extracting go on without its
// groups (said once), --group and animate refuse it; a 3 GiB one, or a
// packed one whose header claims 1 GiB, costs a few MiB.
TEST(PixdumpOutputs, AnInfOfMoreGroupsThanPicturesIsNotRead)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "sparse files and memory limits are made by POSIX means";
    const long small = small_run_peak_kib();
    const std::string tail = " groups, more than the 65536 that pictures numbered up to 65535 can begin\n";
    const std::string huge = "805306368" + tail;
    const std::string claimed = "268435456" + tail;
    TempDir plain;
    plain.write(files8(pair8(sprites(2, 1))));
    const ToolRun bare = testing_support::run_tool(kExe, {"list", "--json", "a"}, plain.path());
    ASSERT_EQ(bare.exit_code, 0);
    // "RNC", method 1, 1 GiB unpacked, 64 bytes packed, CRCs, leeway and chunks; then the 64 bytes.
    Bytes packed = {'R', 'N', 'C', 1, 0x40, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 1};
    packed.resize(packed.size() + 64, 0x55);
    struct Run {
        const char* what;
        std::vector<std::string> args;
        bool sparse;  // a.inf 3 GiB, else `packed`
        int exit_code;
        std::string err;
    };
    const Run runs[] = {
        {"list --json", {"list", "--json", "a"}, true, 0, "pixdump: a.inf: not recorded in pixdump.json: " + huge},
        {"list --json, packed", {"list", "--json", "a"}, false, 0,
         "pixdump: a.inf: not recorded in pixdump.json: " + claimed},
        {"extract", {"extract", "-q", "-o", "out", "a"}, true, 0,
         "pixdump: a.inf: not recorded in pixdump.json: " + huge},
        {"extract --group", {"extract", "-q", "-o", "out", "--group", "1", "a"}, true, 1,
         "pixdump: a.inf: not read: " + huge},
        {"animate", {"animate", "-q", "-o", "anim", "a"}, false, 1, "pixdump: a.inf: not read: " + claimed},
    };
    for (const Run& r : runs) {
        TempDir dir;
        dir.write(files8(pair8(sprites(2, 1))));
        if (r.sparse)
            dir.write_sparse("a.inf", int64_t{3} << 30);
        else
            dir.write("a.inf", packed);
        const std::set<std::string> before = dir.files();
        const testing_support::RunOptions options = testing_support::within_memory(256ul << 20);
        const ToolRun run = testing_support::run_tool(kExe, r.args, dir.path(), options);
        EXPECT_EQ(run.exit_code, r.exit_code) << r.what;
        EXPECT_EQ(run.err, r.err) << r.what;
        EXPECT_LT(run.peak_memory_kib, small + 48 * 1024) << r.what;
        if (r.args[0] == "list")
            EXPECT_EQ(run.out, bare.out) << r.what;
        else if (r.exit_code == 0)
            EXPECT_EQ(dir.files(), with(before, extraction(2))) << r.what;
        else
            EXPECT_EQ(dir.files(), before) << r.what;
    }
}

// A file whose size reads as 0 and that never ends (a link to the reader's
// own page map) under the name of each input is refused at the byte after
// the size it gave, at no cost in memory: every reader stops at its limit
// whatever size the file reports.
TEST(PixdumpOutputs, AFileThatReadsOnPastItsSizeIsRefused)
{
    if (testing_support::running_windows_tools() || access("/proc/self/pagemap", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/pagemap";
    const long small = small_run_peak_kib();
    const std::string unsteady =
        ": cannot read: it holds more than the 0 bytes its size says (a file still being written, or no stored "
        "file); read a copy once it is whole\n";
    struct Run {
        const char* what;
        std::vector<std::string> args;
        const char* endless;  // made a link to the page map
        std::string err;
        int exit_code;
        std::string out;  // compared where it exits 0
    };
    const Run runs[] = {
        {"a TAB", {"list", "a"}, "a.tab", "pixdump: a.tab" + unsteady, 1, ""},
        {"a DAT", {"list", "a"}, "a.dat", "pixdump: a.dat" + unsteady, 1, ""},
        {"a JTY file", {"list", "c"}, "c.jty", "pixdump: c.jty" + unsteady, 1, ""},
        {"a palette", {"extract", "-q", "-o", "out", "a"}, "a.pal", "pixdump: a.pal" + unsteady, 1, ""},
        {"an INF file", {"list", "--json", "a"}, "a.inf", "pixdump: a.inf" + unsteady, 1, ""},
        {"a picture to pack", {"pack", "-q", "--kind", "8bpp", "-o", "new", "pics"}, "pics/pic0.png",
         "pixdump: pics/pic0.png" + unsteady, 1, ""},
        {"a manifest to pack", {"pack", "-q", "-o", "new", "m"}, "m/pixdump.json", "pixdump: m/pixdump.json" + unsteady, 1, ""},
        {"a TAB in a game folder", {"list", "G"}, "G/evil.tab", "", 0,
         "G: 1 pair, 1 other TAB file\n"
         "pair  kind        entries  palette  why\n"
         "a     8bpp              2  a.pal    same base name\n"
         "evil  unreadable        -  -        evil.tab: cannot read: it holds more than the 0 bytes its size says "
         "(a file still being written, or no stored file); read a copy once it is whole\n"},
    };
    for (const Run& r : runs) {
        TempDir dir;
        dir.write(files8(pair8(sprites(2, 1))));
        const PairBytes jty = jty_pair(sprites(2, 3));
        dir.write({{"c.tab", jty.tab}, {"c.jty", jty.dat}, {"c.pal", kPalette}});
        ASSERT_EQ(mkdir(dir.file("pics").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("m").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("G").c_str(), 0755), 0);
        dir.write(files8(pair8(sprites(2, 1)), "G/a"));
        dir.write("G/evil.dat", pair8(sprites(2, 1)).dat);
        unlink(dir.file(r.endless).c_str());
        ASSERT_EQ(symlink("/proc/self/pagemap", dir.file(r.endless).c_str()), 0) << r.what;
        const std::set<std::string> before = dir.files();
        const testing_support::RunOptions options = testing_support::within_memory(256ul << 20);
        const ToolRun run = testing_support::run_tool(kExe, r.args, dir.path(), options);
        EXPECT_EQ(run.exit_code, r.exit_code) << r.what;
        EXPECT_EQ(run.err, r.err) << r.what;
        if (r.exit_code == 0) {
            EXPECT_EQ(run.out, r.out) << r.what;
        }
        EXPECT_LT(run.peak_memory_kib, small + 48 * 1024) << r.what;
        EXPECT_EQ(dir.files(), before) << r.what;
    }
}

// A manifest of more entries than a TAB is packed with is refused as it is
// read, at the first entry past the limit, before a pair is built.
TEST(PixdumpOutputs, AManifestOfTooManyEntriesIsRefused)
{
    std::string text = "{\"format\": 1, \"kind\": \"8bpp\", \"entries\": [\n";
    const uint32_t count = (1u << 20) + 1;
    text.reserve(size_t(count) * 72);
    for (uint32_t i = 0; i < count; ++i) {
        text += i == 0 ? "" : ",\n";
        text += "{\"number\": " + std::to_string(i) + ", \"offset\": 0, \"width\": 0, \"height\": 0, \"status\": \"skipped\"}";
    }
    text += "]}\n";
    const ToolCase c = testing_support::failing(
        "1,048,577 entries", {"pack", "-q", "-o", "new", "p"}, {{"p/pixdump.json", Bytes(text.begin(), text.end())}},
        "pixdump: p/pixdump.json: entries[1048576]: a TAB of more than 1048576 entries is not packed\n");
    testing_support::expect_tool_case(kExe, c);
}

// Short of memory at any point, a run says so, "out of memory" on one line,
// never a fault of the data, and leaves nothing of its own.
TEST(PixdumpOutputs, WithoutEnoughMemoryItSaysSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limits leave";
#endif
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "memory limits are set by POSIX means";
    const std::map<std::string, Bytes> inputs = files8(pair8(sprites(1000, 3)));
    TempDir extracted;
    extracted.write(inputs);
    ASSERT_EQ(testing_support::run_tool(kExe, {"extract", "-q", "-o", "e", "a"}, extracted.path()).exit_code, 0);
    const std::set<std::string> before = extracted.files();
    const std::vector<std::vector<std::string>> runs = {
        {"extract", "-q", "-o", "out", "a"},
        {"extract", "-q", "--format", "bmp", "-o", "out", "a"},
        {"sheet", "-q", "-o", "out/s.png", "a"},
        {"pack", "-q", "-o", "out/b", "e"},
    };
    // The limits start where the program itself can start (its libraries
    // mapped, the C++ runtime's reserve for exceptions made), which moves
    // with the build and the system: below it no program can say anything.
    unsigned long start_kib = 4096;
    for (; start_kib < (64ul << 10); start_kib += 256) {
        testing_support::RunOptions options;
        options.memory_limit = start_kib << 10;
        if (testing_support::run_tool(kExe, {"--version"}, extracted.path(), options).exit_code == 0)
            break;
    }
    int failed = 0;
    for (const unsigned long more_mib : {0, 2, 4, 6, 8, 12, 16, 24}) {
        for (const std::vector<std::string>& args : runs) {
            testing_support::RunOptions options;
            const unsigned long limit_kib = start_kib + (more_mib << 10);
            options.memory_limit = limit_kib << 10;
            const ToolRun run = testing_support::run_tool(kExe, args, extracted.path(), options);
            const std::string what = args[0] + " " + args[2] + " under " + std::to_string(limit_kib) + " KiB";
            EXPECT_EQ(run.signal, 0) << what;
            if (run.exit_code == 0) {
                std::filesystem::remove_all(extracted.file("out"));
                continue;
            }
            ++failed;
            EXPECT_EQ(run.exit_code, 1) << what;
            EXPECT_NE(run.err.find("out of memory"), std::string::npos) << what << ": " << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << what << ": " << run.err;
            EXPECT_EQ(extracted.files(), before) << what;
        }
    }
    EXPECT_GT(failed, 0) << "no limit was low enough to fail";
}

// What a run prints on standard output that does not get there (a full
// disk under `list --json > FILE`) is said, and the run fails: no cut
// listing is left behind an exit code of 0.
TEST(PixdumpOutputs, StandardOutputThatCannotBeWrittenFailsTheRun)
{
    if (testing_support::running_windows_tools() || access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    struct Run {
        std::string exe;
        std::vector<std::string> args;
        const char* program;
    };
    const Run runs[] = {
        {kExe, {"list", "a"}, "pixdump"},
        {kExe, {"list", "--json", "a"}, "pixdump"},
        {kExe, {"list", "G"}, "pixdump"},
        {kExe, {"palette", "a"}, "pixdump"},
        {kExe, {"completion", "bash"}, "pixdump"},
        {kExe, {"--help"}, "pixdump"},
        {kExe, {"extract", "--help"}, "pixdump"},
        {kExe, {"--version"}, "pixdump"},
        {DESQUISH_EXE, {"--list", "a.rnc"}, "desquish"},
        {DESQUISH_EXE, {"completion", "fish"}, "desquish"},
        {DESQUISH_EXE, {"--help"}, "desquish"},
        {DESQUISH_EXE, {"--version"}, "desquish"},
    };
    for (const Run& r : runs) {
        TempDir dir;
        dir.write(files8(pair8(sprites(2, 1))));
        ASSERT_EQ(mkdir(dir.file("G").c_str(), 0755), 0);
        dir.write(files8(pair8(sprites(2, 1)), "G/a"));
        ASSERT_EQ(testing_support::run_tool(DESQUISH_EXE, {"--pack", "a.dat", "a.rnc"}, dir.path()).exit_code, 0);
        const std::set<std::string> before = dir.files();
        testing_support::RunOptions options;
        options.output_full = true;
        const ToolRun run = testing_support::run_tool(r.exe, r.args, dir.path(), options);
        std::string what = r.program;
        for (const std::string& arg : r.args)
            what += " " + arg;
        EXPECT_EQ(run.exit_code, 1) << what;
        EXPECT_EQ(run.err, std::string(r.program) + ": standard output: cannot write: No space left on device\n")
            << what;
        EXPECT_EQ(dir.files(), before) << what;
    }
}
