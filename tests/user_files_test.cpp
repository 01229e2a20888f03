// The four programs on files as users have them: names in capitals as a
// game disc leaves them, names typed with their extension, a palette from a
// pipe, and a console reader that goes away before the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "testdata/builders.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using testing_support::expect_tool_case;
using testing_support::posix_only;
using testing_support::RunOptions;
using testing_support::TempDir;
using testing_support::ToolCase;
using testing_support::ToolRun;

namespace {

struct Tool {
    std::string exe;
    std::string banner;
    std::string pixel_ext;        // the first argument's extension last opened: ".dat", ".jty", ".inf"
    std::vector<std::string> group;  // actordump's third argument
};

const Tool kPixdump8 = {PIXDUMP8_EXE, "\nZephrin Engine DAT/TAB Pair Extractor for 8bpp graphic", ".dat", {}};
const Tool kPixdumpj = {PIXDUMPJ_EXE, "\nZephrin Engine JTY/TAB Pair Extractor", ".jty", {}};
const Tool kActordump = {ACTORDUMP_EXE, "\nZephrin Vantorix Level Sprites extractor", ".inf", {"0"}};
const Tool kPixdump4 = {PIXDUMP4_EXE, "\nZephrin Engine DAT/TAB Pair Extractor for 4bpp graphic", ".dat", {}};
const std::string kRule = "\n-------------------------------\n";

// `count` pictures of `width` x 2 (a width that is no multiple of 4), each
// asymmetric, every one at its own offset.
Bytes pixels_8bpp(uint32_t count, uint32_t width, std::vector<pixfmt::IndexEntry>* entries)
{
    pixfmt::PixelFile dat(uint16_t(count + 1));
    for (uint32_t k = 0; k < count; ++k) {
        pixfmt::Picture picture(width, 2);
        picture.set(0, 0, static_cast<unsigned char>(1 + k % 200));
        picture.set(width - 1, 1, 7);
        entries->push_back({dat.append(pixfmt::encode_8bpp(picture)), width, 2});
    }
    return dat.bytes();
}

// A tool's inputs with the names built from "a" and "c".
std::map<std::string, Bytes> inputs(const Tool& tool, uint32_t count = 2)
{
    std::map<std::string, Bytes> files = {{"c.pal", pixfmt::sample_palette()}};
    std::vector<pixfmt::IndexEntry> entries;
    if (tool.exe == kPixdump4.exe) {
        pixfmt::PixelFile dat(0);
        for (uint32_t k = 0; k < count; ++k) {
            pixfmt::Picture picture(8, 2);
            picture.set(0, 0, static_cast<unsigned char>(1 + k % 15));
            picture.set(7, 1, 9);
            entries.push_back({dat.append(pixfmt::encode_4bpp(picture)), 8, 2});
        }
        files["a.tab"] = pixfmt::tab_file(entries);
        files["a.dat"] = dat.bytes();
        return files;
    }
    const Bytes pixels = pixels_8bpp(count, 3, &entries);
    if (tool.exe == kPixdumpj.exe) {
        files["a.tab"] = pixfmt::jty_tab_file(entries);
        files["a.jty"] = pixels;
        return files;
    }
    files["a.tab"] = pixfmt::tab_file(entries);
    files["a.dat"] = pixels;
    if (tool.exe == kActordump.exe)
        files["a.inf"] = {};
    return files;
}

std::vector<std::string> args(const Tool& tool, const std::string& data, const std::string& pal)
{
    std::vector<std::string> all = {data, pal};
    all.insert(all.end(), tool.group.begin(), tool.group.end());
    return all;
}

// The inputs under other names: `rename` gives each name's new one.
std::map<std::string, Bytes> renamed(const std::map<std::string, Bytes>& files,
                                     const std::function<std::string(const std::string&)>& rename)
{
    std::map<std::string, Bytes> out;
    for (const auto& [name, bytes] : files)
        out[rename(name)] = bytes;
    return out;
}

std::string in_capitals(std::string name)
{
    for (char& c : name)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return name;
}

std::string upper_extension(const std::string& name)
{
    return name.substr(0, name.rfind('.')) + in_capitals(name.substr(name.rfind('.')));
}

std::map<std::string, Bytes> bmp_files(const TempDir& dir)
{
    std::map<std::string, Bytes> out;
    for (const std::string& name : dir.files()) {
        if (name.rfind("pic", 0) == 0)
            out[name] = dir.read(name);
    }
    return out;
}

// Runs that must be, byte for byte, the run on the names as built: the same
// standard output and exit code, and the same BMP files. Each case gives
// what differs; its `written` names what its `prepare` makes.
void expect_same_runs(const Tool& tool, const std::map<std::string, Bytes>& built, const std::vector<ToolCase>& runs)
{
    TempDir reference;
    for (const auto& [name, bytes] : built)
        reference.write(name, bytes);
    const ToolRun expected = testing_support::run_tool(tool.exe, args(tool, "a", "c"), reference.path());
    ASSERT_EQ(expected.exit_code, 0) << expected.out;
    const std::map<std::string, Bytes> expected_bmps = bmp_files(reference);
    ASSERT_FALSE(expected_bmps.empty());
    for (ToolCase c : runs) {
        c.out = expected.out;
        c.exit_code = 0;
        for (const auto& [name, bytes] : expected_bmps)
            c.written.insert(name);
        expect_tool_case(tool.exe, c,
                         [&](const TempDir& dir) { EXPECT_EQ(bmp_files(dir), expected_bmps) << c.what; });
    }
}

auto link_to_stdin(const std::string& name)
{
    return [name](const TempDir& d) { ASSERT_EQ(symlink("/dev/stdin", d.file(name).c_str()), 0); };
}

}  // namespace

// Every tool finds its files as a disc copy names them, and takes names
// typed with their extension; what it prints and writes is the run on the
// names it builds.
TEST(UserFiles, NamesInCapitalsAndNamesWithTheirExtension)
{
    for (const Tool& tool : {kPixdump8, kPixdumpj, kActordump, kPixdump4}) {
        const std::map<std::string, Bytes> built = inputs(tool);
        const auto on_disc = [](const std::string& name) { return "DISC/" + in_capitals(name); };
        std::vector<ToolCase> runs = {
            {"capitals in a folder", args(tool, "DISC/A", "DISC/C"), renamed(built, on_disc), "", 0, {}, nullptr},
            {"capitals, typed with the extension", args(tool, "DISC/A.TAB", "DISC/C.PAL"), renamed(built, on_disc), "",
             0, {}, nullptr},
            {"the extension in capitals", args(tool, "a" + tool.pixel_ext, "c.pal"), renamed(built, upper_extension),
             "", 0, {}, nullptr},
            {"typed with the extension", args(tool, "a" + tool.pixel_ext, "c.pal"), built, "", 0, {}, nullptr},
            {"names that exist as typed are taken as typed", args(tool, "a.tab", "c.pal"), [&] {
                 // a.tab.tab, c.pal.pal ... are the inputs; a.tab, c.pal ... are decoys.
                 std::map<std::string, Bytes> files;
                 for (const auto& [name, bytes] : built) {
                     files[name.substr(0, 1) + (name[0] == 'a' ? ".tab" : ".pal") + name.substr(1)] = bytes;
                     files[name] = Bytes(5, 0x33);
                 }
                 return files;
             }(),
             "", 0, {}, nullptr},
        };
        // The palette is read as a stream in the 8bpp tools; pixdump4 measures it.
        if (tool.exe != kPixdump4.exe) {
            std::map<std::string, Bytes> without_palette = built;
            without_palette.erase("c.pal");
            runs.push_back(posix_only({"a palette from a pipe", args(tool, "a", "in"), without_palette, "", 0, {"in.pal"},
                                       link_to_stdin("in.pal"), false, false, pixfmt::sample_palette()}));
        }
        SCOPED_TRACE(tool.exe);
        expect_same_runs(tool, built, runs);
    }
}

// Where a name built from the arguments is not found, or matches two files
// ignoring case, the run fails as for a missing file; every message names
// the file as the program built it.
TEST(UserFiles, MessagesNameTheFileAsBuilt)
{
    const std::string banner8 = kPixdump8.banner + kRule;
    const std::string to_tab = banner8 + "Loading palette ...Done.\nReading TAB file ...";
    std::map<std::string, Bytes> pair8 = inputs(kPixdump8);
    const auto without = [](std::map<std::string, Bytes> files, const std::string& name) {
        files.erase(name);
        return files;
    };
    const auto with = [](std::map<std::string, Bytes> files, const std::string& name, const Bytes& bytes) {
        files[name] = bytes;
        return files;
    };
    const Bytes pal = pixfmt::sample_palette();
    const std::vector<ToolCase> cases8 = {
        posix_only({"two palettes match ignoring case", {"a", "c"},
                    with(with(without(pair8, "c.pal"), "C.pal", pal), "c.PAL", pal),
                    banner8 + "Loading palette ...\nError - Cannot open PAL file: c.pal\n", 11, {}, nullptr}),
        posix_only({"two TAB files match ignoring case", {"a", "c"}, with(with(without(pair8, "a.tab"), "A.tab", {}), "a.TAB", {}),
                    to_tab + "\nError - Cannot open TAB file: a.tab\n", 11, {}, nullptr}),
        {"a palette found in capitals is too short", {"a", "c"}, with(without(pair8, "c.pal"), "C.PAL", Bytes(767, 1)),
         banner8 + "Loading palette ...\nError - Cannot read 256 colors from PAL file: c.pal\n", 12, {}, nullptr},
        {"a TAB file found in capitals fails to load", {"DISC/A", "c"}, with(pair8, "DISC/A.TAB", Bytes(5, 0)),
         to_tab + "\nError - Loading TAB file DISC/A.tab returned fail code 2\n", 19, {}, nullptr},
        {"a name typed with its extension that is not there", {"none.tab", "c.pal"}, pair8,
         to_tab + "\nError - Cannot open TAB file: none.tab\n", 11, {}, nullptr},
        {"an extension of another tool stays", {"a.jty", "c"}, pair8,
         to_tab + "\nError - Cannot open TAB file: a.jty.tab\n", 11, {}, nullptr},
        posix_only({"a TAB file from a pipe is still refused: it is measured", {"in", "c"},
                    with(pair8, "in.dat", pair8.at("a.dat")), to_tab + "\nError - Cannot open TAB file: in.tab\n", 11,
                    {"in.tab"}, link_to_stdin("in.tab"), false, false, pair8.at("a.tab")}),
    };
    for (const ToolCase& c : cases8)
        expect_tool_case(kPixdump8.exe, c);

    const std::map<std::string, Bytes> pairj = inputs(kPixdumpj);
    expect_tool_case(kPixdumpj.exe,
                     posix_only({"two JTY files match ignoring case", {"a", "c"},
                                 with(with(without(pairj, "a.jty"), "A.jty", {}), "a.JTY", {}),
                                 kPixdumpj.banner + kRule +
                                     "Loading palette ...Done.\nReading TAB file ...Done.\nReading JTY file ..."
                                     "\nError - Cannot open JTY file: a.jty\n",
                                 21, {}, nullptr}));

    const std::map<std::string, Bytes> levels = inputs(kActordump);
    const std::string to_inf = kActordump.banner + kRule + "Loading palette ...Done.\nLoading INF ...";
    const std::vector<ToolCase> cases_a = {
        posix_only({"two INF files match ignoring case", {"a", "c", "0"},
                    with(with(without(levels, "a.inf"), "A.inf", {}), "a.INF", {}),
                    to_inf + "\nError - Cannot open INF file: a.inf\n", 31, {}, nullptr}),
        posix_only({"an INF file from a pipe is still refused", {"in", "c", "0"}, levels,
                    to_inf + "\nError - Cannot open INF file: in.inf\n", 31, {"in.inf"}, link_to_stdin("in.inf"), false,
                    false, Bytes{}}),
    };
    for (const ToolCase& c : cases_a)
        expect_tool_case(kActordump.exe, c);

    const std::map<std::string, Bytes> pair4 = inputs(kPixdump4);
    const std::string head4 = kPixdump4.banner + kRule + "The TAB file informs of 2 pictures.\n";
    const std::vector<ToolCase> cases4 = {
        posix_only({"two DAT files match ignoring case", {"a", "c"},
                    with(with(without(pair4, "a.dat"), "A.dat", {}), "a.DAT", {}),
                    head4 + "Can't open DAT file a.dat.\n", 1, {}, nullptr}),
        posix_only({"its palette from a pipe is still refused: it is measured", {"a", "in"}, pair4,
                    head4 + "The DAT file informs of 4bpp content.\nCan't open palette file in.pal.\n", 1,
                    {"in.pal"}, link_to_stdin("in.pal"), false, false, pixfmt::sample_palette()}),
    };
    for (const ToolCase& c : cases4)
        expect_tool_case(kPixdump4.exe, c);
}

// A named pipe as the palette: the three 8bpp tools read it as it comes.
TEST(UserFiles, APaletteFromANamedPipe)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "a named pipe is no pipe to a Windows program under Wine";
    for (const Tool& tool : {kPixdump8, kPixdumpj, kActordump}) {
        SCOPED_TRACE(tool.exe);
        std::map<std::string, Bytes> files = inputs(tool);
        const Bytes pal = files.at("c.pal");
        files.erase("c.pal");
        std::thread writer;
        const auto fifo = [&](const TempDir& d) {
            const std::string name = d.file("p.pal");
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
            writer = std::thread([name, pal] {
                // No reader yet: the open fails at once; give the tool ten seconds to come.
                int fd = -1;
                for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
                    fd = open(name.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd < 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (fd < 0)
                    return;
                fcntl(fd, F_SETFL, 0);
                const ssize_t put = write(fd, pal.data(), pal.size());
                static_cast<void>(put);
                close(fd);
            });
        };
        expect_same_runs(tool, inputs(tool), {{"a named pipe", args(tool, "a", "p"), files, "", 0, {"p.pal"}, fifo}});
        if (writer.joinable())
            writer.join();
    }
}

// The reader of the console output goes away before the program writes a
// line: every picture is still written and the exit code is the run's own.
TEST(UserFiles, AClosedPipeLosesNoPicture)
{
    // Enough pictures that their progress lines fill the output buffer many times.
    for (const Tool& tool : {kPixdump8, kPixdumpj, kActordump, kPixdump4}) {
        SCOPED_TRACE(tool.exe);
        const std::map<std::string, Bytes> files = inputs(tool, 400);
        std::map<std::string, Bytes> without_pixels = files;
        without_pixels.erase("a" + (tool.exe == kPixdumpj.exe ? std::string(".jty") : std::string(".dat")));
        for (const auto& [layout, name] : {std::pair{files, "a whole pair"}, std::pair{without_pixels, "no pixel file"}}) {
            TempDir reference, closed;
            for (const auto& [file, bytes] : layout) {
                reference.write(file, bytes);
                closed.write(file, bytes);
            }
            const ToolRun expected = testing_support::run_tool(tool.exe, args(tool, "a", "c"), reference.path());
            RunOptions options;
            options.output_closed = true;
            const ToolRun run = testing_support::run_tool(tool.exe, args(tool, "a", "c"), closed.path(), options);
            EXPECT_EQ(run.signal, 0) << name;
            EXPECT_EQ(run.exit_code, expected.exit_code) << name;
            EXPECT_EQ(bmp_files(closed), bmp_files(reference)) << name;
            if (layout.size() == files.size()) {
                EXPECT_GT(expected.out.size(), 8192u) << "too little output to fill a buffer";
            }
        }
    }
}

// A TAB, DAT, JTY or INF file, or pixdump4's palette, that is a named pipe
// or a device is refused with the stage's "cannot open" line before the
// tool waits on it (a pipe's open waits for a writer that never comes):
// the whole output and exit code are the run's with that file missing.
TEST(UserFiles, AnInputThatIsNoRegularFileIsRefusedUnread)
{
    const std::string banner8 = kPixdump8.banner + kRule + "Loading palette ...Done.\nReading TAB file ...";
    const std::string bannerj = kPixdumpj.banner + kRule + "Loading palette ...Done.\nReading TAB file ...";
    const std::string inf = kActordump.banner + kRule + "Loading palette ...Done.\nLoading INF ...";
    const std::string tab_a = inf + "Done.\nFound 1 groups.\nReading TAB file ...";
    const std::string head4 = kPixdump4.banner + kRule;
    const std::string tab4 = head4 + "The TAB file informs of 2 pictures.\n";
    struct Case {
        const Tool* tool;
        std::string input;  // the file that is no regular file
        std::string out;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {&kPixdump8, "a.tab", banner8 + "\nError - Cannot open TAB file: a.tab\n", 11},
        {&kPixdump8, "a.dat", banner8 + "Done.\nReading DAT file ...\nError - Cannot open DAT file: a.dat\n", 21},
        {&kPixdumpj, "a.tab", bannerj + "\nError - Cannot open TAB file: a.tab\n", 11},
        {&kPixdumpj, "a.jty", bannerj + "Done.\nReading JTY file ...\nError - Cannot open JTY file: a.jty\n", 21},
        {&kActordump, "a.inf", inf + "\nError - Cannot open INF file: a.inf\n", 31},
        {&kActordump, "a.tab", tab_a + "\nError - Cannot open TAB file: a.tab\n", 11},
        {&kActordump, "a.dat", tab_a + "Done.\nReading DAT file ...\nError - Cannot open DAT file: a.dat\n", 21},
        {&kPixdump4, "a.tab", head4 + "Can't open TAB file a.tab.\n", 1},
        {&kPixdump4, "a.dat", tab4 + "Can't open DAT file a.dat.\n", 1},
        {&kPixdump4, "c.pal", tab4 + "The DAT file informs of 4bpp content.\nCan't open palette file c.pal.\n", 1},
    };
    using Holder = std::function<void(const TempDir&, const std::string&)>;
    const std::vector<std::pair<std::string, Holder>> holders = {
        {"a named pipe", [](const TempDir& d, const std::string& name) {
             ASSERT_EQ(mkfifo(d.file(name).c_str(), 0600), 0);
         }},
        {"a device", [](const TempDir& d, const std::string& name) {
             ASSERT_EQ(symlink("/dev/zero", d.file(name).c_str()), 0);
         }},
    };
    for (const Case& k : cases) {
        std::map<std::string, Bytes> files = inputs(*k.tool);
        files.erase(k.input);
        for (const auto& [holder, make] : holders) {
            const auto prepare = [&make = make, name = k.input](const TempDir& d) { make(d, name); };
            ToolCase c = posix_only({holder + " as " + k.input, args(*k.tool, "a", "c"), files, k.out, k.exit_code,
                                     {k.input}, prepare});
            // A tool that waits on the pipe is ended then: its case fails, the suite goes on.
            c.wait_bound_seconds = 20;
            SCOPED_TRACE(k.tool->exe);
            expect_tool_case(k.tool->exe, c);
        }
    }
}
