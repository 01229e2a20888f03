// Inputs of 4 GiB or more: the formats hold 32-bit offsets and lengths, so
// such an index, pixel or INF file fails to load (code 2) instead of being
// read as its length modulo 2^32. The files are sparse: made by extending
// an empty file, they take no room on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include "formats/writers.h"
#include "tests/support/tool_run.h"

using pixfmt::Bytes;
using testing_support::run_tool;
using testing_support::TempDir;

namespace {

const std::string kBanner8 =
    "\nZephrin Engine DAT/TAB Pair Extractor for 8bpp graphic\n-------------------------------\n";
const std::string kBannerJ = "\nZephrin Engine JTY/TAB Pair Extractor\n-------------------------------\n";
const std::string kBannerA = "\nZephrin Vantorix Level Sprites extractor\n-------------------------------\n";
const std::string kPalette = "Loading palette ...Done.\n";

// Modulo 2^32 these lengths are a valid empty TAB and a valid DAT of one word.
constexpr off_t kBigTab = (off_t(1) << 32) + 6;
constexpr off_t kBigData = (off_t(1) << 32) + 2;

struct Case {
    std::string exe;
    std::vector<std::string> args;
    std::string big;  // the file made 4 GiB long
    off_t size;
    std::string out;
    int exit_code;
};

}  // namespace

TEST(LargeInputs, LengthsBeyond32BitsFailToLoad)
{
    const std::string tab_fails = "Reading TAB file ...\nError - Loading TAB file a.tab returned fail code 2\n";
    const std::string tab_done = "Reading TAB file ...Done.\n";
    const std::string inf_done = "Loading INF ...Done.\nFound 1 groups.\n";
    const std::vector<Case> cases = {
        {PIXDUMP8_EXE, {"a", "p"}, "a.tab", kBigTab, kBanner8 + kPalette + tab_fails, 19},
        {PIXDUMP8_EXE, {"a", "p"}, "a.dat", kBigData,
         kBanner8 + kPalette + tab_done + "Reading DAT file ...\nError - Loading DAT file a.dat returned fail code 2\n",
         29},
        {PIXDUMPJ_EXE, {"a", "p"}, "a.tab", kBigTab, kBannerJ + kPalette + tab_fails, 19},
        {PIXDUMPJ_EXE, {"a", "p"}, "a.jty", kBigData,
         kBannerJ + kPalette + tab_done + "Reading JTY file ...\nError - Loading JTY file a.jty returned fail code 2\n",
         29},
        {ACTORDUMP_EXE, {"a", "p", "0"}, "a.inf", kBigTab,
         kBannerA + kPalette + "Loading INF ...\nError - Loading INF file a.inf returned fail code 2\n", 39},
        {ACTORDUMP_EXE, {"a", "p", "0"}, "a.tab", kBigTab, kBannerA + kPalette + inf_done + tab_fails, 19},
        {ACTORDUMP_EXE, {"a", "p", "0"}, "a.dat", kBigData,
         kBannerA + kPalette + inf_done + tab_done +
             "Reading DAT file ...\nError - Loading DAT file a.dat returned fail code 2\n",
         29},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("p.pal", pixfmt::sample_palette());
        dir.write("a.tab", pixfmt::tab_file({{2, 1, 1}}));
        dir.write("a.jty", Bytes{2, 0, 0x01, 0x05, 0x00});
        dir.write("a.dat", Bytes{2, 0, 0x01, 0x05, 0x00});
        dir.write("a.inf", Bytes{});
        if (truncate(dir.file(c.big).c_str(), c.size) != 0)
            GTEST_SKIP() << "the file system makes no file of 4 GiB here";
        const testing_support::ToolRun run = run_tool(c.exe, c.args, dir.path());
        EXPECT_EQ(run.out, c.out) << c.exe << " with " << c.big;
        EXPECT_EQ(run.exit_code, c.exit_code) << c.exe << " with " << c.big;
        EXPECT_EQ(dir.files(), (std::set<std::string>{"p.pal", "a.tab", "a.jty", "a.dat", "a.inf"}));
        EXPECT_EQ(truncate(dir.file(c.big).c_str(), 0), 0);
    }
}
