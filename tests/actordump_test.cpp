// actordump as a user runs it: whole standard output, exit codes and files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testdata/builders.h"
#include "tests/support/expected_bmp.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using namespace testing_support;

namespace {

const std::string kExe = ACTORDUMP_EXE;
// These strings are joined into later constants. Within one file, constants are initialised in
// order of definition, so each must stay above those that use it.
const std::string kBanner = testing_support::classic_banner("Zephrin Vantorix Level Sprites extractor");
// Stops before the outcome of the INF stage, so a case can add either "Done." or the error text.
const std::string kToInf = "Loading palette ...Done.\nLoading INF ...";

// Six 1 x 1 pictures of colours 10 to 15, three bytes each from offset 2.
Bytes dat_file()
{
    // The first word is the picture count plus one, hence 7 for the 6 pictures that the tool
    // reports.
    pixfmt::PixelFile dat(7);
    // The letters 'a' to 'f' turn back into indices 10 to 15 in picture_from_rows. The temporary
    // string lives until the whole expression ends, so its c_str() stays valid during the call.
    for (unsigned char c = 10; c < 16; ++c)
        dat.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({std::string(1, char('a' + c - 10)).c_str()})));
    return dat.bytes();
}

// Offsets run 2, 5, 8, 11, 14, 17, matching dat_file(). The parameter sets the width of the entry
// numbered 3, counting from 0; a width of 0 makes the tool skip that picture.
Bytes tab_file(uint32_t third_width = 1)
{
    std::vector<pixfmt::IndexEntry> entries;
    for (uint32_t k = 0; k < 6; ++k)
        entries.push_back({2 + 3 * k, k == 3 ? third_width : 1, 1});
    return pixfmt::tab_file(entries);
}

// 34 groups: 1 to 31 start at picture 1, group 32 at 3, group 33 at 5.
Bytes inf_34_groups()
{
    // The table leaves out group 0, which begins at picture 0, so 33 starts make 34 groups. Groups
    // 1 to 30 are empty because the next group starts at the same picture; group 31 holds pictures
    // 1 and 2.
    std::vector<uint32_t> starts(31, 1);
    starts.push_back(3);
    starts.push_back(5);
    return pixfmt::inf_file(starts);
}

// The names fit the arguments "a" and "c" that the cases pass, to which the tool adds the
// extensions. Cases replace the INF or TAB content and keep the pixel data and palette.
std::map<std::string, Bytes> files(const Bytes& inf, const Bytes& tab = tab_file())
{
    return {{"a.inf", inf}, {"a.tab", tab}, {"a.dat", dat_file()}, {"c.pal", pixfmt::sample_palette()}};
}

// The complete text of the loading and decoding stage for the six pictures, which the cases place
// between the group count and the extraction message.
std::string driver_output(bool third_skipped = false)
{
    std::string out = "Reading TAB file ...Done.\nReading DAT file ...Done.\n\n"
                      "The TAB file informs of 6 pictures.\nThe DAT file informs of 6 pictures with 8bpp.\n"
                      "Decoding images ...";
    for (int k = 0; k < 6; ++k) {
        char line[80];
        // The offset is printed in hexadecimal, so picture 3 at offset 11 shows as 00000b. The
        // leading carriage return is part of the compared output.
        snprintf(line, sizeof line, "\rPreparing picture     %d from %06x, %dx1...", k, 2 + 3 * k,
                 k == 3 && third_skipped ? 0 : 1);
        out += line;
        if (k == 3 && third_skipped)
            out += " Skipped - Picture dimensions are invalid.\n";
    }
    // The file has 2 + 6 * 3 = 20 bytes. A skipped picture leaves its 3 bytes unread, which gives
    // 17 processed and 3 skipped.
    out += third_skipped ? "\rImages decoded, 1 skipped, 0 errors.\nDone.\nProcessed 17 of 20 bytes of DAT file.\n"
                           "Bytes skipped: 3\n"
                         : "\rImages decoded, 0 skipped, 0 errors.\nDone.\nProcessed 20 of 20 bytes of DAT file.\n"
                           "Bytes skipped: 0\n";
    return out;
}

const std::string kHead34 = kBanner + kToInf + "Done.\nFound 34 groups.\n";

}  // namespace

TEST(Actordump, StagesAndExitCodes)
{
    // Each case fails one stage later than the one before. Since the whole output is compared,
    // text ending at the error shows that no later stage ran. The palette and TAB failures share
    // exit code 11, while the INF failure has 31.
    const std::vector<ToolCase> cases = {
        {"two arguments", {"a", "c"}, files(inf_34_groups()),
         kBanner + "Not enought parameters.\nUsage:\n  actordump <datafile> <palfile> <section>\n"
                   "Output: pic????.bmp\n",
         1, {}, nullptr},
        {"missing palette: the INF file is not opened", {"a", "none", "32"}, {{"a.inf", inf_34_groups()}},
         kBanner + "Loading palette ...\nError - Cannot open PAL file: none.pal\n", 11, {}, nullptr},
        {"missing INF: the TAB file is not opened", {"a", "c", "32"}, {{"c.pal", pixfmt::sample_palette()}},
         kBanner + kToInf + "\nError - Cannot open INF file: a.inf\n", 31, {}, nullptr},
        {"missing TAB", {"a", "c", "32"}, {{"a.inf", inf_34_groups()}, {"c.pal", pixfmt::sample_palette()}},
         kHead34 + "Reading TAB file ...\nError - Cannot open TAB file: a.tab\n", 11, {}, nullptr},
    };
    for (const ToolCase& c : cases)
        expect_tool_case(kExe, c);
}

TEST(Actordump, GroupNumbers)
{
    struct Group {
        const char* arg;
        std::string tail;
        int exit_code;
    };
    const std::string written = "completed.\n";
    // The number is read with its prefix, so 0x20 and 040 are both 32; leading space and a sign
    // are accepted, trailing letters are ignored and plain letters give 0. Values beyond 32 bits
    // stop at the limits: 4294967328 is 2^32 + 32 and must not wrap round to 32. Group 12 prints
    // 1...0 because its start equals the next group's start, which puts its inclusive end one
    // before it.
    const Group groups[] = {
        {"32", "Extracting images from group 32 into bitmaps (3...4)..." + written, 0},
        {"0x20", "Extracting images from group 32 into bitmaps (3...4)..." + written, 0},
        {"0X20", "Extracting images from group 32 into bitmaps (3...4)..." + written, 0},
        {"040", "Extracting images from group 32 into bitmaps (3...4)..." + written, 0},
        {" +32", "Extracting images from group 32 into bitmaps (3...4)..." + written, 0},
        {"abc", "Extracting images from group 0 into bitmaps (0...0)..." + written, 0},
        {"12abc", "Extracting images from group 12 into bitmaps (1...0)..." + written, 0},
        {"33", "Extracting images from group 33 into bitmaps (5...5)..." + written, 0},
        {"34", "Cannot extract group 34, because there are only 34 groups.\nExiting.\n", 2},
        {"-1", "Cannot extract group -1, because there are only 34 groups.\nExiting.\n", 2},
        {"99999999999", "Cannot extract group 2147483647, because there are only 34 groups.\nExiting.\n", 2},
        {"4294967328", "Cannot extract group 2147483647, because there are only 34 groups.\nExiting.\n", 2},
        {"-99999999999", "Cannot extract group -2147483648, because there are only 34 groups.\nExiting.\n", 2},
    };
    // The refused numbers still expect the full decoding output, because the group is checked only
    // after the pair is loaded. They end with code 2 and no picture.
    for (const Group& g : groups) {
        // Whatever valid group is named, the picture written is the first of group 32.
        expect_tool_case(kExe, {std::string("group ") + g.arg, {"a", "c", g.arg}, files(inf_34_groups()),
                                kHead34 + driver_output() + g.tail, g.exit_code,
                                g.exit_code == 0 ? bmp_names({3}) : std::set<std::string>{}, nullptr});
    }
}

TEST(Actordump, WhatTheLookupSelects)
{
    // The printed range follows the group asked for, but the picture written follows the lookup of
    // group 32, so with starts 2 and 4 group 2 prints 4...5 and picture 0 is written. In the empty
    // pair the inclusive end is 0 - 1, which prints as 4294967295 unsigned, and only the 2 bytes
    // of the count word are processed. The last case puts a directory at the output's name, so the
    // file can't be opened for writing.
    const std::vector<ToolCase> cases = {
        {"fewer than 33 groups: the lookup selects nothing and picture 0 is written", {"a", "c", "2"},
         files(pixfmt::inf_file({2, 4})),
         kBanner + kToInf + "Done.\nFound 3 groups.\n" + driver_output() +
             "Extracting images from group 2 into bitmaps (4...5)...completed.\n",
         0, bmp_names({0}), nullptr},
        {"an empty INF file is one group", {"a", "c", "0"}, files({}),
         kBanner + kToInf + "Done.\nFound 1 groups.\n" + driver_output() +
             "Extracting images from group 0 into bitmaps (0...5)...completed.\n",
         0, bmp_names({0}), nullptr},
        {"the selected picture has zero size: no file", {"a", "c", "32"}, files(inf_34_groups(), tab_file(0)),
         kHead34 + driver_output(true) + "Extracting images from group 32 into bitmaps (3...4)...completed.\n", 0,
         {}, nullptr},
        {"an empty pair: the end clamps to 0 and nothing can be written", {"a", "c", "0"},
         files({}, Bytes(6, 0)),
         kBanner + kToInf + "Done.\nFound 1 groups.\n" +
             "Reading TAB file ...Done.\nReading DAT file ...Done.\n\n"
             "The TAB file informs of 0 pictures.\nThe DAT file informs of 6 pictures with 8bpp.\n"
             "Decoding images ...\rImages decoded, 0 skipped, 0 errors.\nDone.\n"
             "Processed 2 of 20 bytes of DAT file.\nBytes skipped: 18\n"
             "Extracting images from group 0 into bitmaps (0...4294967295)...\n"
             "Picture 0 is not in the pair of 0 pictures; no file written.\ncompleted.\n",
         0, {}, nullptr},
        {"group 32 points past the pair", {"a", "c", "32"},
         files([] {
             std::vector<uint32_t> starts(31, 1);
             // Entry 31 of the table is the start of group 32. The start 412 is printed as stored,
             // while the end is cut to the last picture, 5.
             starts.push_back(412);
             return pixfmt::inf_file(starts);
         }()),
         kBanner + kToInf + "Done.\nFound 33 groups.\n" + driver_output() +
             "Extracting images from group 32 into bitmaps (412...5)...\n"
             "Picture 412 is not in the pair of 6 pictures; no file written.\ncompleted.\n",
         0, {}, nullptr},
        {"a file that cannot be created", {"a", "c", "32"}, files(inf_34_groups()),
         kHead34 + driver_output() +
             "Extracting images from group 32 into bitmaps (3...4)...\nCan't open file pic0003.bmp. Aborting.\n",
         1, {}, [](const TempDir& d) { mkdir(d.file("pic0003.bmp").c_str(), 0700); }},
    };
    for (const ToolCase& c : cases)
        expect_tool_case(kExe, c);
}

TEST(Actordump, TheWrittenPicture)
{
    // Checks the file's bytes, where the other tests check only output, exit code and file names.
    // Group 32 starts at picture 3, whose single pixel has colour 10 + 3 = 13.
    expect_tool_case(kExe,
                     {"group 32", {"a", "c", "32"}, files(inf_34_groups()),
                      kHead34 + driver_output() + "Extracting images from group 32 into bitmaps (3...4)...completed.\n",
                      0, bmp_names({3}), nullptr},
                     [](const TempDir& dir) {
                         EXPECT_EQ(dir.read("pic0003.bmp"), testing_support::expected_bmp(1, 1, {13}));
                     });
}
