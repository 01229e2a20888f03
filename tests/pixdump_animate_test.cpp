// pixdump animate over INF files an attacker or a careless editor writes:
// ranges repeated and overlapping, far more output than a pair is worth,
// and runs stopped or failing half-way, then run again. Each run is checked
// whole: its messages, its exit code, the exact set of files afterwards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testdata/builders.h"
#include "testdata/sprites.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using namespace testing_support::pairs;
using testing_support::contains;
using testing_support::TempDir;
using testing_support::ToolRun;

namespace {

const std::string kExe = PIXDUMP_EXE;

// The INF file of these group starts (the table begins with group 0 at 0).
Bytes inf_of(const std::vector<uint32_t>& starts)
{
    Bytes bytes;
    for (const uint32_t v : starts)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    return bytes;
}

// A level pair of `count` small sprites (the last `big` of them 120 x 120).
void write_level(const TempDir& dir, uint32_t count, const std::vector<uint32_t>& starts, uint32_t big = 0)
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < count; ++i)
        pictures.push_back(i + big >= count ? pixfmt::make_sprite(120, 120, i) : pixfmt::make_sprite(6 + i % 9, 5 + i % 7, i));
    const PairBytes pair = pair8(pictures);
    dir.write("level.tab", pair.tab);
    dir.write("level.dat", pair.dat);
    dir.write("level.pal", kPalette);
    dir.write("level.inf", inf_of(starts));
}

// The files under anim/ with their bytes.
std::map<std::string, Bytes> animations(const TempDir& dir)
{
    std::map<std::string, Bytes> files;
    for (const std::string& name : dir.files())
        if (name.rfind("anim/", 0) == 0)
            files[name.substr(5)] = dir.read(name);
    return files;
}

// The groups whose files are there, each of them whole: its 18 files and
// nothing else of it.
std::set<std::string> whole_groups(const std::map<std::string, Bytes>& files, const std::string& what)
{
    std::map<std::string, int> count;
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(name.rfind("group", 0), 0u) << what << ": " << name;
        EXPECT_EQ(name.size() > 4 ? name.substr(name.size() - 4) : "", ".gif") << what << ": " << name;
        ++count[name.substr(0, name.find('-'))];
    }
    std::set<std::string> groups;
    for (const auto& [group, n] : count) {
        EXPECT_EQ(n, 18) << what << ": " << group;
        groups.insert(group);
    }
    return groups;
}

}  // namespace

// Groups of one range of pictures are animated once, under the first
// group's number, and ranges that overlap are said; 800 KB of one range
// repeated costs one group's files. Past --max-size nothing is written.
TEST(PixdumpAnimate, RepeatedRangesAreAnimatedOnce)
{
    TempDir dir;
    // Groups: 0 [0,10) short, 1 [10,60), 2 empty, 3 [20,70), 4 empty,
    // 5 [10,60) again, 6 [60,100).
    write_level(dir, 100, {10, 60, 20, 70, 10, 60});
    const ToolRun run = testing_support::run_tool(kExe, {"animate", "-o", "anim", "level"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string said = run.err.substr(0, run.err.find("pixdump: 54 animations of 3 groups to write into anim, at most "));
    EXPECT_EQ(said, "pixdump: level.inf: group 0: 10 pictures (0 to 9), 36 needed: left out\n"
                    "pixdump: level.inf: group 2: 0 pictures, 36 needed: left out\n"
                    "pixdump: level.inf: group 4: 0 pictures, 36 needed: left out\n"
                    "pixdump: level.inf: 1 group repeats the pictures of an earlier one (the first: group 5: pictures "
                    "10 to 59, as group 1): each range of pictures is animated once, under its first group's number\n"
                    "pixdump: level.inf: 2 groups share pictures with another (the first: group 3: pictures 20 to 69, "
                    "with group 1): each is animated whole\n");
    EXPECT_TRUE(contains(run.err,
                         " KiB\npixdump: 54 animations of 3 groups written into anim; 3 groups with fewer pictures "
                         "left out\n"));
    EXPECT_EQ(whole_groups(animations(dir), "ranges"), (std::set<std::string>{"group01", "group03", "group06"}));

    TempDir many;
    std::vector<uint32_t> starts;
    // Within the 65,536 values an INF may hold (a longer one is not read).
    for (int k = 0; k < 30000; ++k)
        starts.insert(starts.end(), {64, 100});
    write_level(many, 100, starts);
    const ToolRun repeated = testing_support::run_tool(kExe, {"animate", "-q", "-o", "anim", "level"}, many.path());
    EXPECT_EQ(repeated.exit_code, 0) << repeated.err;
    // The 30,000 empty groups between them (every other one): the first ten
    // named, also under -q, and the rest counted.
    std::string empty;
    for (int g = 2; g <= 20; g += 2)
        empty += "pixdump: level.inf: group " + std::to_string(g) + ": 0 pictures, 36 needed: left out\n";
    EXPECT_EQ(repeated.err, empty +
                            "pixdump: level.inf: 29990 more groups with fewer than 36 pictures: left out\n"
                            "pixdump: level.inf: 29999 groups repeat the pictures of an earlier one (the first: group "
                            "3: pictures 64 to 99, as group 1): each range of pictures is animated once, under its "
                            "first group's number\n");
    EXPECT_EQ(whole_groups(animations(many), "repeated"), (std::set<std::string>{"group00000", "group00001"}));

    TempDir bound;
    write_level(bound, 100, {10, 60, 20, 70});
    const ToolRun refused =
        testing_support::run_tool(kExe, {"animate", "--max-size", "100K", "-o", "anim", "level"}, bound.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err.rfind("pixdump: level.inf: group 0: 10 pictures (0 to 9), 36 needed: left out\n"
                                "pixdump: level.inf: group 2: 0 pictures, 36 needed: left out\n"
                                "pixdump: level.inf: group 4: 30 pictures (70 to 99), 36 needed: left out\n"
                                "pixdump: level.inf: 1 group shares pictures with another",
                                0),
              0u)
        << refused.err;
    EXPECT_TRUE(contains(refused.err, "\npixdump: level.inf: 36 animations of 2 groups could take up to "));
    EXPECT_TRUE(contains(refused.err, ", more than --max-size 100 KiB: animate fewer with --groups, or give a larger "
                                      "--max-size\n"));
    EXPECT_TRUE(animations(bound).empty());
}

// Stopped at any moment, a run leaves whole groups only and says how many;
// the same command then writes the rest, into exactly what one run writes.
// A disk that fills mid-way (a file past the size limit) leaves the groups
// before it whole and says the same.
TEST(PixdumpAnimate, AStoppedOrFailedRunIsFinishedByTheSameCommand)
{
    std::vector<uint32_t> starts;
    for (uint32_t s = 40; s < 2400; s += 40)
        starts.push_back(s);
    TempDir clean;
    write_level(clean, 2400, starts);
    const std::vector<std::string> args = {"animate", "-q", "-o", "anim", "level"};
    const ToolRun first = testing_support::run_tool(kExe, args, clean.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::map<std::string, Bytes> expected = animations(clean);
    ASSERT_EQ(whole_groups(expected, "clean").size(), 60u);

    for (const int delay : {30, 120, 300, 600}) {
        TempDir dir;
        write_level(dir, 2400, starts);
        const std::string said = testing_support::run_and_interrupt(kExe, args, dir.path(), delay);
        const std::string what = std::to_string(delay) + " ms";
        const size_t done = whole_groups(animations(dir), what).size();
        if (done == 60)  // ended first, or stopped after its last group (or as it exited)
            EXPECT_TRUE(said.empty() || said == testing_support::kStopped ||
                        said.find(" 60 of 60 groups ") != std::string::npos)
                << what << ": " << said;
        else if (done == 0)  // nothing said where it had not yet started (a slow build's start)
            EXPECT_TRUE(said.empty() || said == testing_support::kStopped) << what << ": " << said;
        else
            EXPECT_EQ(said, "pixdump: stopped: the animations of " + std::to_string(done) +
                                " of 60 groups are in anim, none of a group in part; run the same command again to "
                                "finish the rest\n")
                << what;
        const ToolRun again = testing_support::run_tool(kExe, args, dir.path());
        EXPECT_EQ(again.exit_code, 0) << what << ": " << again.err;
        EXPECT_EQ(again.err, "") << what;
        EXPECT_TRUE(animations(dir) == expected) << what;
    }

    // The last group's pictures far larger: a size limit between its files'
    // and the others' fails it alone, as a disk that fills there would.
    TempDir sizes, full;
    write_level(sizes, 2400, starts, 40);
    write_level(full, 2400, starts, 40);
    ASSERT_EQ(testing_support::run_tool(kExe, args, sizes.path()).exit_code, 0);
    size_t smaller = 0, larger = SIZE_MAX;
    for (const auto& [name, bytes] : animations(sizes))
        (name.rfind("group59-", 0) == 0 ? larger : smaller) =
            name.rfind("group59-", 0) == 0 ? std::min(larger, bytes.size()) : std::max(smaller, bytes.size());
    ASSERT_LT(smaller, larger);
    testing_support::RunOptions limited;
    limited.file_size_limit = (smaller + larger) / 2;
    const ToolRun failed = testing_support::run_tool(kExe, args, full.path(), limited);
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.err.substr(failed.err.find('\n') + 1),
              "pixdump: anim: the animations of 59 of 60 groups are in anim, none of a group in part: run the same "
              "command again to finish the rest\n")
        << failed.err;
    EXPECT_EQ(whole_groups(animations(full), "full").size(), 59u);
    const ToolRun finished = testing_support::run_tool(kExe, args, full.path());
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_EQ(whole_groups(animations(full), "finished").size(), 60u);
}

// A file of the run's in other letter cases is the run's file under its own
// name (the folder is listed once, not once for each file): refused, or
// replaced where it is with --force; two such files are refused either way.
// Each run leaves exactly the files expected.
TEST(PixdumpAnimate, NamesInOtherLetterCasesAreTheRunsFiles)
{
    TempDir clean;
    write_level(clean, 80, {40});
    const ToolRun first = testing_support::run_tool(kExe, {"animate", "-q", "-o", "anim", "level"}, clean.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::map<std::string, Bytes> expected = animations(clean);
    ASSERT_EQ(whole_groups(expected, "clean").size(), 2u);
    const std::string name = "group01-walk-3.gif";
    ASSERT_EQ(expected.count(name), 1u);
    const std::string capitals = "GROUP01-WALK-3.GIF", mixed = "Group01-Walk-3.gif";
    const Bytes old = {'o', 'l', 'd'};
    const std::string ambiguous =
        ": two or more files have this name in other letter cases: keep one of them, or give another name\n";

    struct Case {
        const char* what;
        std::vector<std::string> there;  // under anim/, each holding `old`
        bool force;
        std::string err;  // what is said
        bool replaced;    // the run's files, the one in capitals under its name; else as there before
        bool first;       // and group 0's files (written before group 1 is refused)
    };
    const Case cases[] = {
        {"in capitals", {capitals}, false, "pixdump: anim/" + capitals + ": already exists: use --force to replace it\n",
         false, false},
        {"in capitals, --force", {capitals}, true, "", true, false},
        {"twice", {capitals, mixed}, false, "pixdump: anim/" + name + ambiguous, false, false},
        {"twice, --force", {capitals, mixed}, true,
         "pixdump: anim/" + name + ambiguous +
             "pixdump: anim: the animations of 1 of 2 groups are in anim, none of a group in part: run the same "
             "command again to finish the rest\n",
         false, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_level(dir, 80, {40});
        std::map<std::string, Bytes> want;
        for (const std::string& there : c.there) {
            dir.write("anim/" + there, old);
            want[there] = old;
        }
        std::vector<std::string> args = {"animate", "-q", "-o", "anim", "level"};
        if (c.force)
            args.insert(args.begin() + 1, "--force");
        const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
        EXPECT_EQ(run.exit_code, c.err.empty() ? 0 : 1) << c.what << ": " << run.err;
        EXPECT_EQ(run.err, c.err) << c.what;
        if (c.replaced) {
            want = expected;
            want[capitals] = expected.at(name);
            want.erase(name);
        }
        if (c.first)
            for (const auto& [file, bytes] : expected)
                if (file.rfind("group00-", 0) == 0)
                    want[file] = bytes;
        EXPECT_TRUE(animations(dir) == want) << c.what;
    }
}

// A picture the walk meets last, after the groups before it could be made:
// its data cut short (damaged, drawn as decoded). The groups before it are
// the bytes of the whole pair, the damage is said before the room, and the
// group that draws it is drawn from what was decoded.
TEST(PixdumpAnimate, PicturesDamagedLateInTheWalkLeaveTheGroupsBeforeThemAsTheyAre)
{
    const std::vector<uint32_t> starts = {36, 72, 108, 144};
    TempDir whole, late;
    write_level(whole, 180, starts, 1);
    write_level(late, 180, starts, 1);
    Bytes dat = late.read("level.dat");
    dat.resize(dat.size() - 100);  // into the last picture, 120 x 120
    late.write("level.dat", dat);
    const std::vector<std::string> args = {"animate", "-o", "anim", "level"};
    const ToolRun intact = testing_support::run_tool(kExe, args, whole.path());
    ASSERT_EQ(intact.exit_code, 0) << intact.err;
    const ToolRun cut = testing_support::run_tool(kExe, args, late.path());
    EXPECT_EQ(cut.exit_code, 0) << cut.err;
    EXPECT_EQ(cut.err, "pixdump: level.dat: picture 179 is damaged: its data run past the end of the file; drawn "
                       "as decoded\n"
                       "pixdump: 90 animations of 5 groups to write into anim, at most 2.4 MiB\n"
                       "pixdump: 90 animations of 5 groups written into anim\n");
    const std::map<std::string, Bytes> expected = animations(whole), files = animations(late);
    ASSERT_EQ(whole_groups(files, "cut").size(), 5u);
    size_t differ = 0;
    for (const auto& [name, bytes] : expected) {
        if (name.rfind("group04-", 0) != 0)
            EXPECT_TRUE(files.at(name) == bytes) << name;
        else
            differ += files.at(name) == bytes ? 0 : 1;
    }
    EXPECT_GT(differ, 0u);  // the cut picture is drawn in the last group's animations
}
