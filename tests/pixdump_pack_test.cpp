// pixdump pack run as a user runs it: extract, pack, and the classic tool
// on both pairs writing the same BMP files, for every kind, on the sample
// data and on generated pairs; the packed files byte for byte against the
// format writers; every refusal of a picture or a manifest, whole standard
// error, nothing written; added, missing, skipped and shared entries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testdata/png_variants.h"
#include "formats/png_write.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using namespace testing_support::pairs;
using testing_support::contains;
using testing_support::TempDir;
using testing_support::ToolCase;
using testing_support::ToolRun;

namespace {

// Every run_ok call and tool case here runs this program; the classic tools are named by each Pair
// instead.
const std::string kExe = PIXDUMP_EXE;

// The picture as an indexed PNG whose `transparent` index tRNS makes
// transparent (none: -1).
Bytes png_of(const Picture& p, int transparent = 0)
{
    // Works on a copy, because the index stored under a transparent pixel has to be rewritten.
    // With `transparent` 6, for example, each pixel that is not opaque gets index 6 and tRNS
    // clears that entry; opaque pixels keep their index, so the caller must choose an index the
    // picture does not draw.
    Bytes index = p.index;
    for (size_t i = 0; i < index.size(); ++i)
        if (!p.opaque[i])
            index[i] = static_cast<unsigned char>(transparent < 0 ? 0 : transparent);
    std::vector<unsigned char> png;
    // With -1 there is no transparent index: pixels that were transparent have become index 0
    // above, and the PNG shows them as drawn. Pass -1 only for a picture that is opaque
    // throughout, or where that is wanted.
    pixfmt::write_indexed_png(png, p.width, p.height, index.data(), scaled_palette(), transparent);
    return Bytes(png.begin(), png.end());
}

// The picture as an 8-bit BMP file, `background` under its transparent pixels.
Bytes bmp_of(const Picture& p, unsigned char background = 0)
{
    Bytes index = p.index;
    // A BMP file has no transparency of its own, so the background index alone marks these pixels.
    // The tests pass 0 for 8bpp pairs and 255 for 4bpp ones, where index 0 is a colour that can be
    // drawn.
    for (size_t i = 0; i < index.size(); ++i)
        if (!p.opaque[i])
            index[i] = background;
    const pixfmt::Rgb256 rgb = scaled_palette();
    return pixfmt::bmp8_file(p.width, p.height, index, Bytes(rgb.begin(), rgb.end()), 256, false);
}

// The PNG file with a byte of its last IDAT chunk changed: its header and
// palette read, its rows do not (their chunk's CRC fails).
Bytes damaged_rows(Bytes png)
{
    // Byte size - 17 is the last data byte of the chunk before IEND: the CRC fills size - 16 to
    // size - 13. The vector came by value, so the caller's file stays whole.
    png[png.size() - 12 - 5] ^= 0xff;  // IEND takes the last 12 bytes, the CRC the 4 before
    return png;
}

// The BMP file cut after its colour table: its headers say a size that no row follows.
Bytes headers_only(Bytes bmp)
{
    // That is 1078 bytes: the file header, the info header and 256 colours of 4 bytes. The file
    // passed in must be longer than this, since resize would otherwise pad it with zeros instead
    // of cutting it.
    bmp.resize(14 + 40 + 1024);
    return bmp;
}

// Runs the tool in the test's folder, so names in `args` are relative to it. A failure is recorded
// without stopping the test, and the run is returned so that the caller can check its messages or
// its list. `args` must not be empty, because the failure message reads its first and last
// element.
ToolRun run_ok(const std::vector<std::string>& args, const TempDir& dir)
{
    const ToolRun run = testing_support::run_tool(kExe, args, dir.path());
    EXPECT_EQ(run.exit_code, 0) << args[0] << " " << args.back() << ": " << run.err;
    return run;
}

// The files below `sub`, by their names there.
std::map<std::string, Bytes> files_below(const TempDir& dir, const std::string& sub)
{
    std::map<std::string, Bytes> found;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The slash belongs to it: without it "ex" would also match a folder whose name merely begins
    // with "ex". For `sub` "ex", the file "ex/pic0000.png" is stored as "pic0000.png", which lets
    // two folders be compared by name.
    for (const std::string& name : dir.files())
        if (name.rfind(sub + "/", 0) == 0)
            found[name.substr(sub.size() + 1)] = dir.read(name);
    return found;
}

// One pair of files with what is needed to run both tools on it. The tests fill it by position, so
// the order of the fields matters.
struct Pair {
    // Shown with the format in each failure, through SCOPED_TRACE, since many pairs go through the
    // same checks.
    std::string what;
    // The whole content of the test folder by name: the index, the pixel file and the palette, and
    // for the sample data the other pairs as well.
    std::map<std::string, Bytes> files;
    std::string base;     // the pair's base name in the folder
    // Without its extension: the classic tool is given this name as it stands, while pixdump gets
    // it with ".pal" added.
    std::string palette;  // the palette's base name
    std::string classic;  // the classic tool that reads it
};

// Extracts the pair as `format` files, packs them as new/<base>, and runs
// the classic tool on both pairs: it writes the same BMP files from each.
// The packed pair holds no damaged picture, and with PNG files it extracts
// again to the same picture and mask files: indices and transparency alike.
void expect_round_trip(const Pair& pair, const std::string& format)
{
    SCOPED_TRACE(pair.what + ", " + format + " files");
    TempDir dir;
    // Each call starts in a fresh folder, so no pair or format can see the files of an earlier
    // one.
    dir.write(pair.files);
    const std::string palette = pair.palette + ".pal";
    run_ok({"extract", "-q", "--format", format, "-p", palette, "-o", "ex", pair.base}, dir);
    // The packed pair keeps the base name and goes into a folder of its own, so the original
    // remains beside it for the comparison.
    run_ok({"pack", "-q", "-o", "new/" + pair.base, "ex"}, dir);
    for (const char* sub : {"old", "new"}) {
        // A folder for each run keeps the two sets of BMP files apart while their names stay
        // comparable. It is also the folder the tool runs in, which is why the pair and the
        // palette are named with "../" in front.
        mkdir(dir.file(std::string("classic_") + sub).c_str(), 0755);
        const std::string base = std::string(sub) == "old" ? "../" + pair.base : "../new/" + pair.base;
        const ToolRun classic = testing_support::run_tool(pair.classic, {base, "../" + pair.palette},
                                                          dir.file(std::string("classic_") + sub));
        // An ASSERT in a helper leaves only the helper: the caller's loop goes on with the next
        // pair and format.
        ASSERT_EQ(classic.exit_code, 0) << sub << ": " << classic.out;
    }
    const std::map<std::string, Bytes> old_bmps = files_below(dir, "classic_old");
    const std::map<std::string, Bytes> new_bmps = files_below(dir, "classic_new");
    // Two empty sets would compare equal, so a classic tool that wrote nothing has to fail here.
    EXPECT_FALSE(old_bmps.empty());
    // Equal counts, together with every old name found among the new ones below, mean that both
    // sets hold the same names.
    EXPECT_EQ(old_bmps.size(), new_bmps.size());
    for (const auto& [name, bytes] : old_bmps) {
        const auto it = new_bmps.find(name);
        ASSERT_TRUE(it != new_bmps.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name;
    }
    // The original may hold damaged pictures, but pack encodes them anew, so no entry of the new
    // pair may be listed with either status. The leading space ties the search to a word of the
    // listing.
    const ToolRun list = run_ok({"list", "new/" + pair.base}, dir);
    EXPECT_EQ(list.out.find(" leak"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find(" truncated"), std::string::npos) << list.out;
    if (format != "png")
        return;
    run_ok({"extract", "-q", "-p", palette, "-o", "again", "new/" + pair.base}, dir);
    std::map<std::string, Bytes> first = files_below(dir, "ex");
    std::map<std::string, Bytes> again = files_below(dir, "again");
    // The manifests are left out because they may rightly differ: an entry recorded as "leak" in
    // the first comes back as "ok", with another offset and byte count. What stays in both maps,
    // pictures, masks and other files, must match byte for byte.
    first.erase("pixdump.json");
    again.erase("pixdump.json");
    EXPECT_EQ(first.size(), again.size());
    for (const auto& [name, bytes] : first) {
        const auto it = again.find(name);
        ASSERT_TRUE(it != again.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name;
    }
}

// Puts a generated pair together with the palette, which is stored as a.pal whatever the other
// names are; a Pair made from this must therefore name its palette "a".
std::map<std::string, Bytes> with_palette(const std::string& tab, const Bytes& tab_bytes, const std::string& pixels,
                                          const Bytes& pixel_bytes)
{
    return {{tab, tab_bytes}, {pixels, pixel_bytes}, {"a.pal", kPalette}};
}

// Generated pairs of every kind: sprites of every size up to 255 x 255,
// entries that share an earlier one's offset, skipped and empty entries,
// damaged pictures.
Pair generated_pair(int kind, uint32_t seed)
{
    // Sizes, choices and sprites all follow from the seed, so the seed in the pair's name is
    // enough to make a failing pair again.
    pixfmt::SpriteRandom random(seed);
    // `kind` is 8, 'j' or 4. JTY pairs take the same path as 8bpp ones until the files are put
    // together at the end; only 4bpp has its own encoder and its own odd entries.
    const bool four = kind == 4;
    // The pixel file starts with a word of two bytes, so the first picture appended gets offset 2.
    // The argument is that word's value.
    pixfmt::PixelFile dat(four ? 0 : 41);
    std::vector<pixfmt::IndexEntry> entries;
    for (uint32_t i = 0; i < 40; ++i) {
        // These four values are drawn in every round, whatever becomes of the entry. Adding,
        // dropping or moving a draw changes all the pictures after it for every seed.
        const uint32_t roll = random.below(12);
        // One entry in five or so may be up to 255 pixels a side, the most a TAB entry holds; the
        // others stay at 60 or less, which keeps the pairs small.
        const uint32_t big = random.below(5) == 0 ? 255 : 60;
        const uint32_t width = 1 + random.below(big);
        const uint32_t height = 1 + random.below(big);
        // The first entry has no earlier one to share with, so a roll of 0 there falls through and
        // makes an ordinary picture.
        if (roll == 0 && i > 0) {
            // Each round adds exactly one entry, so `entries` holds `i` of them here and the index
            // drawn is in range. The copy takes offset and size alike, and no data are appended.
            entries.push_back(entries[random.below(i)]);
        } else if (roll == 1) {
            // For 8bpp and JTY the offset lies 1000 bytes beyond the data appended so far. For
            // 4bpp the entry is an empty one instead: width 0, with an offset inside the file.
            entries.push_back({four ? 2 : dat.length() + 1000, four ? 0 : width, height});
        } else if (roll == 2 && !four) {
            // A hand-written row that does not fit its 2 x 2 entry: it holds four pixels where the
            // width is 2, and it is the only row where the height is 2. With 4bpp a roll of 2
            // makes an ordinary picture instead.
            entries.push_back({dat.append(pixfmt::Rle8().raw({0x04, 1, 2, 3, 4}).end_row()), 2, 2});
        } else if (four) {
            // The TAB's width; the data are that raised to a multiple of 8.
            const Picture picture = pixfmt::make_sprite((width + 7) / 8 * 8, height, seed + i, 16);
            // The TAB gets the width as drawn, the data the raised one. A width of 20 gives (20 +
            // 7) / 8 * 8 = 24, so the picture encoded is wider than its entry says, which the
            // round trip has to keep.
            entries.push_back({dat.append(pixfmt::encode_4bpp(picture, true)), width, height});
        } else {
            const Picture picture = pixfmt::make_sprite(width, height, seed + i);
            entries.push_back({dat.append(pixfmt::encode_8bpp(picture)), width, height});
        }
    }
    if (!four) {
        // The last picture cut short.
        Bytes cut = pixfmt::encode_8bpp(pixfmt::make_sprite(30, 20, seed));
        // The cut picture has to be the last one appended: data added after it would stand where
        // its missing half belongs, and it would no longer run out at the file's end.
        cut.resize(cut.size() / 2);
        entries.push_back({dat.append(cut), 30, 20});
    } else {
        Bytes cut = pixfmt::encode_4bpp(pixfmt::make_sprite(16, 20, seed, 16));
        cut.resize(cut.size() / 2);
        entries.push_back({dat.append(cut), 16, 20});
    }
    // `kind` is printed as a number, so a JTY pair appears as "generated 106", the code of 'j'.
    const std::string name = "generated " + std::to_string(kind) + ", seed " + std::to_string(seed);
    if (kind == 'j')
        return {name, with_palette("a.tab", pixfmt::jty_tab_file(entries, 0x21), "a.jty", dat.bytes()), "a", "a",
                PIXDUMPJ_EXE};
    return {name, with_palette("a.tab", pixfmt::tab_file(entries), "a.dat", dat.bytes()), "a", "a",
            four ? PIXDUMP4_EXE : PIXDUMP8_EXE};
}

// The line pack ends with on standard error when it is run without -q. The byte count covers both
// files, and only a count of 1 takes the singular: no pictures is "0 pictures". `shared` counts
// entries that reuse another's data; those are among `pictures` too.
std::string summary(int pictures, size_t bytes, int shared, const std::string& tab, const std::string& pixels)
{
    return "pixdump: " + std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures") + " packed into " +
           tab + " and " + pixels + ", " + std::to_string(bytes) + " bytes written, " + std::to_string(shared) +
           (shared == 1 ? " entry shares" : " entries share") + " data\n";
}

void set_time(const TempDir& dir, const std::string& name, time_t seconds)
{
    // Sets access and modification time alike, with no nanoseconds, so two files given the same
    // second are exactly equally new. Tests that depend on which file is newer must call this
    // after the last write to either file.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0), 0) << name;
}

}  // namespace

// Checks pack from outside: whatever bytes it writes, the classic tool for that kind must draw the
// same pictures from them. Hand-made pairs cover the known odd cases, generated ones their
// combinations.
TEST(PixdumpPack, TheClassicToolsReadThePackedPairAsTheOriginal)
{
    std::vector<Pair> pairs = {
        {"8bpp: skipped, shared, a leak, cut short", files8(testing_support::pairs::mixed_pair8()), "a", "a", PIXDUMP8_EXE},
        {"8bpp: every index drawn, a mask", files8(testing_support::pairs::pair8(
                                                 {kSprite, testing_support::pairs::all_indices(), kDrawsZero,
                                                  pixfmt::make_sprite(255, 255, 3)})),
         "a", "a", PIXDUMP8_EXE},
        {"JTY", [] {
             const PairBytes p = testing_support::pairs::jty_pair({kSprite, kDrawsZero, testing_support::pairs::all_indices()});
             return with_palette("a.tab", p.tab, "a.jty", p.dat);
         }(),
         "a", "a", PIXDUMPJ_EXE},
        {"4bpp: raised widths, empty, the walk's end", files8(testing_support::pairs::pair4()), "a", "a", PIXDUMP4_EXE},
    };
    // The cast gives the list a single type, int, which a range-for over braces needs. Three kinds
    // with two seeds add six pairs to the four above, and each goes through PNG and BMP files:
    // twenty round trips.
    for (int kind : {8, int('j'), 4})
        for (uint32_t seed : {1u, 2u})
            pairs.push_back(generated_pair(kind, seed));
    for (const Pair& pair : pairs)
        for (const char* format : {"png", "bmp"})
            expect_round_trip(pair, format);
}

// Unlike the test above, this one also demands the original bytes back, which is possible only
// because the sample pair was written by the same encoders in the same order.
TEST(PixdumpPack, TheSampleDataComeBackAsTheyWere)
{
    TempDir samples;
    // The generator is told the folder to write to. Without its files nothing below has any
    // meaning, so the test stops here if it fails.
    ASSERT_EQ(testing_support::run_tool(MAKE_SAMPLES_EXE, {samples.path()}, samples.path()).exit_code, 0);
    std::map<std::string, Bytes> files;
    for (const std::string& name : samples.files())
        files[name] = samples.read(name);
    // All four pairs share one palette and one set of files; each round trip writes the whole set
    // and reads only its own pair.
    const Pair pairs[] = {
        {"sample8", files, "sample8", "sample", PIXDUMP8_EXE},
        {"samplej", files, "samplej", "sample", PIXDUMPJ_EXE},
        {"sample4", files, "sample4", "sample", PIXDUMP4_EXE},
        {"actors", files, "actors", "sample", PIXDUMP8_EXE},
    };
    for (const Pair& pair : pairs)
        expect_round_trip(pair, "png");
    // Made by the encoders pack uses, in the same order: the same bytes.
    TempDir dir;
    for (const auto& [name, bytes] : files)
        dir.write(name, bytes);
    // Here the palette is named without its extension, where the round trips name it with ".pal":
    // both forms are accepted.
    run_ok({"extract", "-q", "-p", "sample", "-o", "ex", "sample8"}, dir);
    const ToolRun packed = run_ok({"pack", "-o", "new", "ex"}, dir);
    // 33 is the number of pictures in the sample8 pair, none of them sharing data. It has to
    // change with the sample generator.
    EXPECT_EQ(packed.err, summary(33, files["sample8.tab"].size() + files["sample8.dat"].size(), 0, "new.tab",
                                  "new.dat"));
    EXPECT_TRUE(dir.read("new.tab") == files["sample8.tab"]);
    EXPECT_TRUE(dir.read("new.dat") == files["sample8.dat"]);
    // The folder of an earlier version, without palette.gpl and the field
    // that names it, packs to the same bytes.
    const Bytes manifest = dir.read("ex/pixdump.json");
    std::string text(manifest.begin(), manifest.end());
    // The text must match the manifest writer's line exactly, with its indent, comma and newline,
    // so that erasing it leaves valid JSON. If the writer's layout changes, the check below stops
    // the test before erase is called with a position that does not exist.
    const std::string field = "  \"editor_palette\": \"palette.gpl\",\n";
    ASSERT_NE(text.find(field), std::string::npos) << text;
    text.erase(text.find(field), field.size());
    dir.write("ex/pixdump.json", Bytes(text.begin(), text.end()));
    std::filesystem::remove(dir.file("ex/palette.gpl"));
    // Another output name keeps the pair packed above, so no --force is needed and the comparison
    // cannot read that pair's files by mistake.
    run_ok({"pack", "-q", "-o", "older", "ex"}, dir);
    EXPECT_TRUE(dir.read("older.tab") == files["sample8.tab"]);
    EXPECT_TRUE(dir.read("older.dat") == files["sample8.dat"]);
}

// The files as the classic tools read them, byte for byte: the DAT word,
// the TAB's leading entry, 16-byte JTY entries with zeros, pictures encoded
// clean, a shared offset shared again, skipped entries kept skipped.
TEST(PixdumpPack, WritesTheFormatsTheClassicToolsRead)
{
    // The word is 7 here for six entries, one more than there are. The appends below follow TAB
    // order, because offsets depend on it: 15, 17, 4 and 7 bytes after the word put the pictures
    // at 2, 17, 34 and 38, and the file ends at 45.
    pixfmt::PixelFile dat(7);
    const uint32_t sprite = dat.append(pixfmt::encode_8bpp(kSprite));
    const uint32_t zero = dat.append(pixfmt::encode_8bpp(kDrawsZero));
    const uint32_t leak = dat.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"78"})));
    const uint32_t cut = dat.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"ab", "c."})));
    // The skipped entry's offset, 54, lay past the old file's end and lies past the new one's.
    const std::vector<pixfmt::IndexEntry> index = {{sprite, 3, 3}, {zero, 5, 3}, {54, 2, 2},
                                                   {sprite, 3, 3}, {leak, 2, 1}, {cut, 2, 2}};
    // Guards the expectation above. The offset 54 may be kept only while it lies past the new
    // file's end, now 45; larger test pictures would reach it, and the entry would no longer be
    // skipped.
    ASSERT_LT(dat.length(), 54u);
    const Bytes tab = pixfmt::tab_file(index);
    const Bytes jty_tab = pixfmt::jty_tab_file(index);
    TempDir dir;
    dir.write(files8(testing_support::pairs::mixed_pair8()));
    run_ok({"extract", "-q", "-o", "ex", "a"}, dir);
    ToolRun run = run_ok({"pack", "-o", "b", "ex"}, dir);
    // Five pictures, although only four were appended: entry 3 counts as a picture and as the one
    // that shares, while the skipped entry 2 counts as neither. The size is 6 + 6 * 6 = 42 bytes
    // of TAB and 45 of DAT.
    EXPECT_EQ(run.err, summary(5, tab.size() + dat.length(), 1, "b.tab", "b.dat"));
    EXPECT_TRUE(dir.read("b.tab") == tab);
    EXPECT_TRUE(dir.read("b.dat") == dat.bytes());
    // The same folder packs as the other 8-bit kind. Here the manifest itself is named instead of
    // its folder, and the output with its extension; the pixel file's name is derived from it and
    // its bytes do not change, only the index does.
    run = run_ok({"pack", "--kind", "jty", "-o", "j.tab", "ex/pixdump.json"}, dir);
    EXPECT_EQ(run.err, summary(5, jty_tab.size() + dat.length(), 1, "j.tab", "j.jty"));
    EXPECT_TRUE(dir.read("j.tab") == jty_tab);
    EXPECT_TRUE(dir.read("j.jty") == dat.bytes());

    // 4bpp: the width 20 stays in the TAB, its picture 24 wide; the empty
    // entry keeps its offset inside the file; the walk ends where it ended,
    // and what the TAB holds past that entry's offset, which the walk never
    // read, comes back as pixdump.json recorded it. With the original pair
    // there, the pictures keep its bytes (plane bits under transparent
    // pixels too) and the pair comes back whole; without it, they are
    // encoded anew.
    const testing_support::pairs::PairBytes original4 = testing_support::pairs::pair4();
    TempDir four;
    four.write(files8(original4));
    // No --force is needed below, as each pack writes a new base name. BMP files are used here, so
    // transparency has to come back by way of the background index or a mask.
    run_ok({"extract", "-q", "--format", "bmp", "-o", "ex", "a"}, four);
    run = run_ok({"pack", "-q", "-o", "b", "ex"}, four);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(four.read("b.tab") == original4.tab);
    EXPECT_TRUE(four.read("b.dat") == original4.dat);
    // The manifest still describes the original pair, but its pixel data are gone, so pack has
    // only the picture files to work from.
    std::remove(four.file("a.dat").c_str());
    run = run_ok({"pack", "-q", "-o", "c", "ex"}, four);
    EXPECT_EQ(run.err, "");
    pixfmt::PixelFile dat4(0);
    const uint32_t a = dat4.append(pixfmt::encode_4bpp(pixfmt::make_sprite(16, 2, 7, 16)));
    // Has to draw exactly the second picture of pair4. The step grows with the row: row 0 draws
    // all of the first 20 pixels, row 1 every second, row 2 every third. Columns 20 to 23 exist
    // only because the width was raised, and stay transparent.
    Picture wide(24, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 20; x += 1 + y)
            wide.set(x, y, static_cast<unsigned char>((x + y) % 16));
    const uint32_t b = dat4.append(pixfmt::encode_4bpp(wide));
    // The third entry is the empty one, at the first picture's offset; the last has size 0 and an
    // offset equal to the file's length, which is where the walk ends.
    Bytes tab4 = pixfmt::tab_file({{a, 16, 2}, {b, 20, 3}, {a, 8, 0}, {dat4.length(), 0, 0}});
    // Drops the width and height of the last entry but keeps its offset: 6 bytes of leading entry
    // and 4 * 6 of entries make 30, less 2 is 28.
    tab4.resize(tab4.size() - 2);
    // The original is taken from that same place, 6 * 4 + 4 = 28: past the leading entry, three
    // whole entries and the last one's offset. Everything the walk did not read is thus the
    // original's own bytes.
    tab4.insert(tab4.end(), original4.tab.begin() + 6 * 4 + 4, original4.tab.end());
    EXPECT_TRUE(four.read("c.tab") == tab4);
    EXPECT_TRUE(four.read("c.dat") == dat4.bytes());
}

// What pack cannot pack is refused with the file and what is wrong with it,
// and nothing is written.
TEST(PixdumpPack, RefusesPicturesItCannotPack)
{
    const Picture wide = pixfmt::make_sprite(300, 20, 1);
    // 250 fits a TAB entry as it is; only raising it to a multiple of 8, which gives 256, takes it
    // over the limit.
    const Picture four_wide = pixfmt::make_sprite(250, 2, 1, 16);
    // 16 is the first index a 4bpp picture cannot draw, so this one pixel tests the bound exactly.
    Picture high_index = kSprite;
    high_index.set(1, 0, 16);
    pixfmt::PngVariant true_colour;
    true_colour.width = 2;
    true_colour.height = 1;
    true_colour.colour_type = 2;
    true_colour.samples = {1, 2, 3, 4, 5, 6};
    // tRNS gives one opacity for each palette entry from 0 on: entry 0 transparent, 1 opaque, 2 at
    // 128. Entries beyond the end of the list are opaque, as PNG defines it, so entry 2 is the
    // only one in between.
    pixfmt::PngVariant partly = pixfmt::indexed_variant(kSprite, 8, 16);
    partly.trns = {0, 255, 128};
    // The same picture with its partly transparent entry moved to index 7, which no pixel uses;
    // pack has to accept it.
    pixfmt::PngVariant partly_unused = partly;
    partly_unused.trns = {0, 255, 255, 255, 255, 255, 255, 128};
    // A mask holds only 0 and 255; the sample of 128 at pixel (1, 1) is the single fault.
    pixfmt::PngVariant grey_mask;
    grey_mask.width = 3;
    grey_mask.height = 3;
    grey_mask.colour_type = 0;
    grey_mask.samples = {0, 255, 0, 0, 128, 0, 0, 0, 0};
    // Byte 30 of a BMP file is where the compression field of its info header starts, 14 + 16, and
    // 2 there means 4-bit run-length encoding. The rest of the file is unchanged: the field alone
    // must be enough to refuse it.
    Bytes rle = bmp_of(kSprite);
    rle[30] = 2;
    std::vector<unsigned char> small_mask;
    pixfmt::write_mask_png(small_mask, 2, 2, Bytes(4, 0).data());
    // Option and value in one argument, so that the helper below can pass any kind as a single
    // string.
    const std::string k8 = "--kind=8bpp";
    // A valid manifest except that its palette exists nowhere, neither where it was read nor in
    // the folder.
    const std::string gone_palette = R"({"format": 1, "kind": "8bpp", "palette": "gone.pal", "entries": )"
                                     R"([{"number": 0, "offset": 2, "width": 2, "height": 1, "status": "ok"}]})";
    const auto refused = [](const char* what, std::map<std::string, Bytes> inputs, const std::string& kind,
                            const std::string& err) {
        // Adds the program's name in front and the newline at the end, so each case gives only
        // what lies between. A case that expects two messages has to write the break and the
        // second "pixdump: " itself. Exit code 1 is a refused input; 2 is kept for usage errors.
        return testing_support::failing_case(what, {"pack", kind, "-o", "out", "p"}, std::move(inputs), 1,
                                             "pixdump: " + err + "\n");
    };
    // Each case holds one fault and expects the whole standard error. Where a picture has
    // transparent pixels, the 4bpp cases put 255 under them, so that the high index or the width
    // is all there is to refuse.
    const ToolCase cases[] = {
        refused("true colour", {{"p/pic0000.png", pixfmt::png_variant(true_colour)}}, k8,
                "p/pic0000.png: cannot be packed: true colour, not palette indices; pack matches colours to the "
                "pair's palette, which only a folder extract wrote names (its pixdump.json): name it with -p PAL"),
        refused("true colour, the manifest's palette not found",
                {{"p/pic0000.png", pixfmt::png_variant(true_colour)},
                 {"p/pixdump.json", Bytes(gone_palette.begin(), gone_palette.end())}},
                k8,
                "p/pixdump.json: the palette gone.pal is not found where extract read it nor beside the pictures: "
                "pictures are packed by their indices, their colours unchecked, and true-colour ones not at all; copy "
                "it beside the pictures, name the original pair with --base PAIR to read the one beside it, or name it "
                "with -p PAL\n"
                "pixdump: p/pic0000.png: cannot be packed: true colour, not palette indices; pack matches colours to "
                "the pair's palette, and gone.pal is found neither where extract read it nor beside the pictures: "
                "copy it beside them, name the original pair with --base PAIR to read the one beside it, or name it "
                "with -p PAL"),
        refused("a partly transparent entry that a pixel uses", {{"p/pic0000.png", pixfmt::png_variant(partly)}}, k8,
                "p/pic0000.png: cannot be packed: pixel (2, 0) has palette entry 2, which is partly transparent "
                "(opacity 128); a pixel is either drawn or transparent; --remap nearest draws those of opacity 128 "
                "and above"),
        refused("4bpp, an opaque index above 15", {{"p/pic0000.png", png_of(high_index)}}, "--kind=4bpp",
                "p/pic0000.png: cannot be packed: pixel (1, 0) is drawn with index 16; these pictures draw indices "
                "0 to 15"),
        refused("4bpp, a BMP file's index above 15", {{"p/pic0000.bmp", bmp_of(high_index, 255)}}, "--kind=4bpp",
                "p/pic0000.bmp: cannot be packed: pixel (1, 0) is drawn with index 16; these pictures draw indices "
                "0 to 15"),
        refused("wider than a TAB entry holds", {{"p/pic0000.png", png_of(wide)}}, k8,
                "p/pic0000.png: cannot be packed: 300 x 20 pixels; a TAB entry holds at most 255 x 255"),
        refused("higher than a TAB entry holds", {{"p/pic0000.bmp", bmp_of(pixfmt::make_sprite(1, 5000, 1))}}, k8,
                "p/pic0000.bmp: cannot be packed: 1 x 5000 pixels; a TAB entry holds at most 255 x 255"),
        // The size is refused from the header: rows that would not decode are never reached.
        refused("too wide, its rows damaged", {{"p/pic0000.png", damaged_rows(png_of(wide))}}, k8,
                "p/pic0000.png: cannot be packed: 300 x 20 pixels; a TAB entry holds at most 255 x 255"),
        refused("too high, its rows missing", {{"p/pic0000.bmp", headers_only(bmp_of(pixfmt::make_sprite(1, 4000, 1)))}},
                k8, "p/pic0000.bmp: cannot be packed: 1 x 4000 pixels; a TAB entry holds at most 255 x 255"),
        refused("4bpp, wider than 255 once raised to a multiple of 8", {{"p/pic0000.png", png_of(four_wide, 255)}},
                "--kind=4bpp",
                "p/pic0000.png: cannot be packed: 250 x 2 pixels; a 4bpp width is raised to a multiple of 8, and 256 "
                "is over the 255 a TAB entry holds"),
        refused("a mask of another size",
                {{"p/pic0000.png", png_of(kSprite)}, {"p/pic0000.mask.png", Bytes(small_mask.begin(), small_mask.end())}},
                k8, "p/pic0000.mask.png: cannot be packed: the mask is 2 x 2, its picture 3 x 3"),
        refused("a mask of grey levels",
                {{"p/pic0000.png", png_of(kSprite)}, {"p/pic0000.mask.png", pixfmt::png_variant(grey_mask)}}, k8,
                "p/pic0000.mask.png: cannot be packed: a mask pixel is neither black nor white"),
        refused("a 4-bit run-length encoded BMP file", {{"p/pic0000.bmp", rle}}, k8,
                "p/pic0000.bmp: cannot be packed: run-length encoded rows, which are not read"),
        refused("a GIF file named .png", {{"p/pic0000.png", pixfmt::concat({Bytes{'G', 'I', 'F', '8', '9', 'a'}, Bytes(40, 0)})}}, k8,
                "p/pic0000.png: cannot be packed: not a PNG file"),
        refused("two names of one picture", {{"p/pic0.png", png_of(kSprite)}, {"p/PIC0000.PNG", png_of(kSprite)}}, k8,
                "p: cannot be packed: PIC0000.PNG and pic0.png are both picture 0's; remove one"),
        refused("no picture at all", {{"p/notes.txt", Bytes{'x'}}}, k8,
                "p: cannot be packed: no picture files (picNNNN.png or .bmp) in it"),
        refused("a number past any TAB", {{"p/pic1048576.bmp", bmp_of(kSolid)}}, k8,
                "p/pic1048576.bmp: cannot be packed: a TAB of more than 1048576 entries is not packed"),
        {"a PNG and a BMP file of one time, and no manifest to choose", {"pack", k8, "-o", "out", "p"},
         {{"p/pic0000.png", png_of(kSprite)}, {"p/pic0000.bmp", bmp_of(kSprite)}}, "", 1, {},
         [](const TempDir& dir) {
             // The files were written one after the other, so their times may differ and one would
             // be the newer. Equal times leave nothing to choose by, as there is no manifest to
             // name a kind.
             set_time(dir, "p/pic0000.png", 1000000000);
             set_time(dir, "p/pic0000.bmp", 1000000000);
         },
         false, false, std::nullopt,
         "pixdump: p/pic0000.png: cannot be packed: pic0000.bmp is there too, written at the same time; remove the "
         "one not to pack\n"},
    };
    for (const ToolCase& c : cases)
        testing_support::expect_tool_case(kExe, c);
    // An entry no pixel uses may be partly transparent: it draws nothing.
    ToolCase unused{"a partly transparent entry no pixel uses", {"pack", "-q", k8, "-o", "out", "p"},
                    {{"p/pic0000.png", pixfmt::png_variant(partly_unused)}}, "", 0, {"out.tab", "out.dat"}};
    testing_support::expect_tool_case(kExe, unused);
}

// A manifest that does not hold what it promises is refused with the field
// that is wrong, and nothing is written.
// Pictures are read ahead of the checks, several at once: each refusal is
// said in TAB order, every one of them, however far apart they lie.
TEST(PixdumpPack, SaysTheRefusalsOfAFolderInOrder)
{
    // The faults are spread over the range, at 3, 17, 41 and the very last picture, 59. If
    // messages came out as pictures finish being read, their order could differ from TAB order.
    Bytes rle = bmp_of(kSprite);
    rle[30] = 2;
    std::map<std::string, Bytes> inputs;
    for (int k = 0; k < 60; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "p/pic%04d.png", k);
        // Widths run from 4 to 10 and heights from 3 to 7, so the good pictures differ in size and
        // in the work they take.
        inputs[name] = png_of(pixfmt::make_sprite(4 + k % 7, 3 + k % 5, 1));
    }
    // Three bytes are fewer than a PNG signature has, so this is reported as cut short, not as
    // another kind of file; the empty file below is reported in the same way.
    inputs["p/pic0003.png"] = Bytes{'n', 'o', 't'};
    inputs["p/pic0017.png"] = png_of(pixfmt::make_sprite(300, 20, 1));
    // The PNG file has to go before the BMP file is added, or picture 41 would have two files and
    // the test would meet the choice between them instead.
    inputs.erase("p/pic0041.png");
    inputs["p/pic0041.bmp"] = rle;
    inputs["p/pic0059.png"] = Bytes{};
    testing_support::expect_tool_case(
        kExe, testing_support::failing_case(
                  "refusals far apart", {"pack", "--kind=8bpp", "-o", "out", "p"}, inputs, 1,
                  "pixdump: p/pic0003.png: cannot be packed: the file is cut short\n"
                  "pixdump: p/pic0017.png: cannot be packed: 300 x 20 pixels; a TAB entry holds at most 255 x 255\n"
                  "pixdump: p/pic0041.bmp: cannot be packed: run-length encoded rows, which are not read\n"
                  "pixdump: p/pic0059.png: cannot be packed: the file is cut short\n"));
}

// Both picture files are there and fit their entries, so whatever is refused is the manifest's
// fault. The good manifest is varied by one change at a time, and each message has to name the
// exact field.
TEST(PixdumpPack, RefusesAManifestThatDoesNotHoldWhatItPromises)
{
    // The two entries agree with each other: the first picture takes 15 bytes from offset 2, so
    // the second starts at 17.
    const std::string entry0 = R"({"number": 0, "file": "pic0000.png", "mask": null, "transparent": 0, "offset": 2, )"
                               R"("width": 3, "height": 3, "bytes": 15, "status": "ok", "shares": null})";
    const std::string entry1 = R"({"number": 1, "file": "pic0001.png", "mask": null, "transparent": 0, "offset": 17, )"
                               R"("width": 3, "height": 3, "bytes": 15, "status": "ok", "shares": null})";
    const std::string head = R"({"format": 1, "kind": "8bpp", "pictures": "png", "full_range": false, "entries": [)";
    const std::string good = head + entry0 + ", " + entry1 + "]}";
    // `good` with its first `from` replaced by `to`.
    const auto changed = [&](const std::string& from, const std::string& to) {
        // Only the first match changes, so a field that both entries have is changed in entry 0.
        // To reach entry 1 the text must be one that only it has, as in the "shares" case that
        // includes the closing bracket of the list.
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // `problem` is the message after the manifest's name, without the newline; the loop below adds
    // both.
    struct Case {
        std::string what;
        std::string manifest;
        std::string problem;
    };
    // The first case keeps 14 characters, up to the space after the format's comma, so the parser
    // fails at column 15. Cases that drop the last character of `head` remove the opening bracket,
    // to put something other than a list there. The "end" case may use a position found in `good`,
    // because "8bpp" and "4bpp" have the same length.
    const Case cases[] = {
        {"cut short", good.substr(0, 14),
         "not JSON: parse error at line 1, column 15: syntax error while parsing object key - unexpected end of input; "
         "expected string literal"},
        {"no JSON object", "[1, 2]", "not a JSON object, as a manifest is"},
        {"a later format", changed("\"format\": 1", "\"format\": 2"),
         "format: 2 is a version this pixdump does not read; it reads 1"},
        {"no format", changed("\"format\": 1, ", ""), "format: missing"},
        {"an unknown kind", changed("\"8bpp\"", "\"16bpp\""), "kind: \"16bpp\" is no kind: 8bpp, jty or 4bpp"},
        {"entries that are no list", head.substr(0, head.size() - 1) + "5}", "entries: 5 is not a list"},
        {"an entry that is no object", head + "5]}", "entries[0]: 5 is not an entry"},
        {"entries out of order", changed("\"number\": 0", "\"number\": 1"),
         "entries[0].number: 1 where 0 comes next: entries are in TAB order from 0"},
        {"a width over 255", changed("\"width\": 3", "\"width\": 300"), "entries[0].width: 300 is over 255"},
        {"a negative height", changed("\"height\": 3", "\"height\": -1"), "entries[0].height: -1 is negative"},
        {"a number too large for any field", changed("\"width\": 3", "\"width\": 1e400"),
         "entries[0].width: a number too large to read"},
        {"a fractional offset", changed("\"offset\": 2", "\"offset\": 2.5"),
         "entries[0].offset: 2.5 is not a whole number"},
        {"an offset as text", changed("\"offset\": 2", "\"offset\": \"2\""), "entries[0].offset: \"2\" is not a number"},
        {"a negative 8bpp offset", changed("\"offset\": 2", "\"offset\": -2"),
         "entries[0].offset: -2 is negative, and 8bpp offsets are unsigned"},
        {"negative bytes", changed("\"bytes\": 15", "\"bytes\": -15"), "entries[0].bytes: -15 is negative"},
        {"no width", changed("\"width\": 3, ", ""), "entries[0].width: missing"},
        {"a width of null", changed("\"width\": 3", "\"width\": null"),
         "entries[0].width: null, where the TAB holds a number"},
        {"a picture of no width", changed("\"width\": 3", "\"width\": 0"),
         "entries[0].width: 0 in an entry of status \"ok\", which holds a picture"},
        {"an unknown status", changed("\"ok\"", "\"gone\""),
         "entries[0].status: \"gone\" is no status: ok, skipped, leak, truncated, empty or end"},
        {"a status of another kind", changed("\"ok\"", "\"empty\""),
         "entries[0].status: \"empty\" is not a status of 8bpp pairs"},
        {"a file in another folder", changed("\"pic0000.png\"", "\"../pic0000.png\""),
         "entries[0].file: \"../pic0000.png\" is not the name of a file in the manifest's folder"},
        {"a transparent index over 255", changed("\"transparent\": 0", "\"transparent\": 256"),
         "entries[0].transparent: 256 is over 255"},
        {"sharing with itself", changed("\"shares\": null", "\"shares\": 0"), "entries[0].shares: 0 is not an earlier entry"},
        {"sharing another offset", changed("\"shares\": null}]", "\"shares\": 0}]"),
         "entries[1].shares: entry 0 has the offset 2, not 17"},
        {"full_range as text", changed("\"full_range\": false", "\"full_range\": \"no\""),
         "full_range: \"no\" is neither true nor false"},
        {"pictures of another kind", changed("\"png\"", "\"gif\""), "pictures: \"gif\" is neither png nor bmp"},
        {"4bpp: the walk's end before the last entry",
         changed("\"8bpp\"", "\"4bpp\"").replace(good.find("\"ok\""), 4, "\"end\""),
         "entries[0].status: \"end\" before the last entry: the walk ends on it"},
        {"nested too deep", changed("\"format\": 1", "\"comment\": " + std::string(20, '[') + std::string(20, ']') + ", \"format\": 1"),
         "nested deeper than a manifest is"},
        {"a list in the entries", head + "[]]}", "entries[0]: a list, not an entry"},
        {"entries as an object", head.substr(0, head.size() - 1) + "{}}", "entries: an object, not a list"},
        {"a list for a number", changed("\"width\": 3", "\"width\": [3]"), "entries[0].width: a list, not a single value"},
        {"an object for text", changed("\"png\"", "{}"), "pictures: an object, not a single value"},
        {"a field given twice", changed("\"format\": 1", "\"format\": 1, \"format\": 1"), "format: given twice"},
        {"an entry's field given twice", changed("\"width\": 3", "\"width\": 3, \"width\": 3"),
         "entries[0].width: given twice"},
        {"entries given twice", head + entry0 + "], \"entries\": [" + entry1 + "]}", "entries: given twice"},
        {"groups as a number", changed("\"format\": 1", "\"format\": 1, \"groups\": 4"), "groups: 4 is not a list"},
        {"a negative group", changed("\"format\": 1", "\"format\": 1, \"groups\": [2, -4]"),
         "groups[1]: -4 is negative"},
        {"a group of text", changed("\"format\": 1", "\"format\": 1, \"groups\": [\"2\"]"),
         "groups[0]: \"2\" is not a number"},
        {"a list in the groups", changed("\"format\": 1", "\"format\": 1, \"groups\": [[2]]"),
         "groups[0]: a list, not a number"},
        {"four bytes past the INF file's last value",
         changed("\"format\": 1", "\"format\": 1, \"groups\": [2], \"inf_tail\": [0, 0, 0, 0]"),
         "inf_tail: more than the 3 bytes past an INF file's last value"},
        {"a tail byte over 255", changed("\"format\": 1", "\"format\": 1, \"groups\": [2], \"inf_tail\": [256]"),
         "inf_tail[0]: 256 is over 255"},
        {"a JTY entry's bytes 6 to 15 not in hex", changed("\"width\": 3", "\"width\": 3, \"tab_rest\": \"4x\""),
         "entries[0].tab_rest: \"4x\" is not 10 bytes in hex digits"},
        {"a leading entry of 3 bytes", changed("\"format\": 1", "\"format\": 1, \"tab_leading\": \"010203\""),
         "tab_leading: \"010203\" is not 6 bytes in hex digits"},
        {"a pixel file's word over 16 bits", changed("\"format\": 1", "\"format\": 1, \"pixels_word\": 65536"),
         "pixels_word: 65536 is over 65535"},
    };
    for (const Case& c : cases) {
        const ToolCase run = testing_support::failing_case(
            c.what.c_str(), {"pack", "-o", "out", "p"},
            {{"p/pixdump.json", Bytes(c.manifest.begin(), c.manifest.end())}, {"p/pic0000.png", png_of(kSprite)},
             {"p/pic0001.png", png_of(kSprite)}},
            1, "pixdump: p/pixdump.json: " + c.problem + "\n");
        testing_support::expect_tool_case(kExe, run);
    }
    // Whole numbers written as fractions, fields left out, fields unknown: all read.
    std::string lenient = changed("\"offset\": 2", "\"offset\": 2.0, \"comment\": [1, {\"x\": null}]");
    // Removes the field from entry 0 only; the 13 characters are the name, the value, the comma
    // and the space after it, so the JSON stays valid.
    const size_t bytes_at = lenient.find("\"bytes\": 15, ");
    lenient.erase(bytes_at, 13);
    ToolCase read{"read", {"pack", "-o", "out", "p"},
                  {{"p/pixdump.json", Bytes(lenient.begin(), lenient.end())}, {"p/pic0000.png", png_of(kSprite)},
                   {"p/pic0001.png", png_of(kSprite)}},
                  "", 0, {"out.tab", "out.dat"}};
    // 6 bytes of leading entry, 12 of two entries, 2 of the pixel file's word and 30 of two
    // pictures: 50. The pictures are identical and still stored twice, with no entry sharing:
    // sharing follows the manifest, not a comparison of pictures.
    read.err = summary(2, 6 + 12 + 2 + 30, 0, "out.tab", "out.dat");
    testing_support::expect_tool_case(kExe, read);
}

// Separates the two exit codes: 2 for a command line that cannot be carried out as given, with a
// pointer to --help, and 1 for an input that cannot be read.
TEST(PixdumpPack, UsageErrorsAndInputsThatAreNotThere)
{
    const std::map<std::string, Bytes> pictures = {{"p/pic0000.png", png_of(kSprite)}};
    // Serves two purposes: its kind contradicts --kind in one case below, and with no entries it
    // is the smallest manifest that packs.
    const std::string manifest = R"({"format": 1, "kind": "4bpp", "entries": []})";
    const ToolCase cases[] = {
        testing_support::failing_case("no -o", {"pack", "p"}, pictures, 2,
                                      "pixdump: --output is required; see 'pixdump --help'\n"),
        testing_support::failing_case("no folder", {"pack", "-o", "out"}, pictures, 2,
                                      "pixdump: DIR_OR_JSON is required; see 'pixdump --help'\n"),
        testing_support::failing_case("no manifest and no --kind", {"pack", "-o", "out", "p"}, pictures, 2,
                                      "pixdump: no pixdump.json in p: an extraction stopped before its end writes none: "
                                      "extract again with --force; pictures made otherwise: name their kind with "
                                      "--kind; see 'pixdump --help'\n"),
        testing_support::failing_case(
            "a kind the pictures are not", {"pack", "--kind", "8bpp", "-o", "out", "p"},
            {{"p/pixdump.json", Bytes(manifest.begin(), manifest.end())}}, 2,
            "pixdump: --kind 8bpp: p/pixdump.json holds 4bpp pictures, which pack as 4bpp; see 'pixdump --help'\n"),
        testing_support::failing_case("-o a folder", {"pack", "--kind", "8bpp", "-o", "out/", "p"}, pictures, 2,
                                      "pixdump: -o out/: a folder, where the new pair's base name is needed "
                                      "(out/sprites); see 'pixdump --help'\n"),
        testing_support::failing_case("a folder that is not there", {"pack", "-o", "out", "none"}, {}, 1,
                                      "pixdump: none: cannot read: No such file or directory\n"),
    };
    for (const ToolCase& c : cases)
        testing_support::expect_tool_case(kExe, c);
    // An empty manifest packs a pair of no entries.
    ToolCase empty{"an empty 4bpp manifest", {"pack", "-o", "out", "p/pixdump.json"},
                   {{"p/pixdump.json", Bytes(manifest.begin(), manifest.end())}}, "", 0, {"out.tab", "out.dat"}};
    // No pictures still make two files: the 6 zero bytes of the TAB's leading entry and the pixel
    // file's word of 2.
    empty.err = summary(0, 8, 0, "out.tab", "out.dat");
    testing_support::expect_tool_case(kExe, empty, [](const TempDir& dir) {
        EXPECT_TRUE(dir.read("out.tab") == Bytes(6, 0));
        EXPECT_TRUE(dir.read("out.dat") == (Bytes{0, 0}));
    });
}

// Without a manifest, entry k is picture file k, in any supported file; a
// number without one is an entry of size 0.
TEST(PixdumpPack, PacksAFolderOfPictureFiles)
{
    // Draws index 0 and is opaque throughout. It is written without a tRNS entry, so its zeros
    // must be packed as drawn pixels.
    const Picture draws_zero_solid = pixfmt::picture_from_rows({"0ab", "c0d"});
    // The names vary on purpose: a number without leading zeros and a name in capitals still
    // count, and a text file is passed over. The last picture marks transparency with index 6,
    // since index 0 is one it draws.
    ToolCase c{"PNG and BMP files, number 1 missing", {"pack", "--kind", "8bpp", "-o", "out/b", "p"},
               {{"p/pic0000.png", png_of(kSprite)},
                {"p/pic2.bmp", bmp_of(kSolid)},
                {"p/PIC0003.PNG", png_of(draws_zero_solid, -1)},
                {"p/pic0004.png", png_of(kDrawsZero, 6)},
                {"p/notes.txt", Bytes{'x'}}},
               "", 0, {"out/b.tab", "out/b.dat"}};
    // Without a manifest the word is again one more than the entries: 6 for five of them, the
    // missing number 1 included.
    pixfmt::PixelFile dat(6);
    const uint32_t a = dat.append(pixfmt::encode_8bpp(kSprite));
    const uint32_t b = dat.append(pixfmt::encode_8bpp(kSolid));
    const uint32_t d = dat.append(pixfmt::encode_8bpp(draws_zero_solid));
    const uint32_t e = dat.append(pixfmt::encode_8bpp(kDrawsZero));
    // The missing number keeps its place as an entry of zeros, so that the pictures after it keep
    // their numbers.
    const Bytes tab = pixfmt::tab_file({{a, 3, 3}, {0, 0, 0}, {b, 2, 2}, {d, 3, 2}, {e, 5, 3}});
    // The gap is only noted and the run succeeds. It is not counted as a picture: four are packed
    // into five entries.
    c.err = "pixdump: p: no picture 1: packed as entries of size 0\n" +
            summary(4, tab.size() + dat.length(), 0, "out/b.tab", "out/b.dat");
    testing_support::expect_tool_case(kExe, c, [&](const TempDir& dir) {
        EXPECT_TRUE(dir.read("out/b.tab") == tab);
        EXPECT_TRUE(dir.read("out/b.dat") == dat.bytes());
    });
    // A BMP file's index 0 is transparent in an 8bpp pair, 255 in a 4bpp
    // one; a mask beside it decides alone.
    Picture four(8, 1);
    // Draws indices 0 to 6 and leaves the eighth pixel transparent. The drawn index 0 shows that a
    // 4bpp BMP file does not treat it as transparent.
    for (uint32_t x = 0; x < 7; ++x)
        four.set(x, 0, static_cast<unsigned char>(x));
    // The picture expected once the mask applies: pixel 3 is transparent although its BMP index is
    // a drawn one. Its index is cleared too, so that the expected encoding holds nothing of the
    // hidden colour.
    Picture masked = four;
    masked.opaque[3] = 0;
    masked.index[3] = 0;
    std::vector<unsigned char> mask;
    // White, 255, marks a transparent pixel: here pixel 3, which only the mask hides, and pixel 7,
    // which the BMP file's background marks as well.
    pixfmt::write_mask_png(mask, 8, 1, Bytes{0, 0, 0, 255, 0, 0, 0, 255}.data());
    ToolCase f{"4bpp BMP files", {"pack", "-q", "--kind", "4bpp", "-o", "b", "p"},
               {{"p/pic0000.bmp", bmp_of(four, 255)},
                {"p/pic0001.bmp", bmp_of(four, 255)},
                {"p/pic0001.mask.png", Bytes(mask.begin(), mask.end())}},
               "", 0, {"b.tab", "b.dat"}};
    pixfmt::PixelFile dat4(0);
    const uint32_t x = dat4.append(pixfmt::encode_4bpp(four));
    const uint32_t y = dat4.append(pixfmt::encode_4bpp(masked));
    testing_support::expect_tool_case(kExe, f, [&](const TempDir& dir) {
        EXPECT_TRUE(dir.read("b.tab") == pixfmt::tab_file({{x, 8, 1}, {y, 8, 1}}));
        EXPECT_TRUE(dir.read("b.dat") == dat4.bytes());
    });
}

// Pictures past the manifest's entries are appended; files beside entries
// that hold no picture are said and not packed; of a PNG and a BMP file the
// newer is read, of two equally new the kind the manifest names.
TEST(PixdumpPack, ReadsTheFolderAsTheModderLeftIt)
{
    TempDir dir;
    dir.write(files8(testing_support::pairs::mixed_pair8()));
    run_ok({"extract", "-q", "-o", "ex", "a"}, dir);
    // The manifest has entries 0 to 5. This file lies beside the skipped entry 2, while numbers 6
    // and 8 lie past the end and leave 7 as a gap.
    dir.write("ex/pic0002.png", png_of(kSolid));
    dir.write("ex/pic0006.bmp", bmp_of(kSolid));
    dir.write("ex/pic0008.png", png_of(kSprite));
    // Picture 1 saved again as a BMP file of another picture, later.
    dir.write("ex/pic0001.bmp", bmp_of(kSolid));
    // Times are set by hand because files written in the same moment could look equally new; the
    // BMP file becomes the newer by 100 seconds.
    set_time(dir, "ex/pic0001.png", 1000000000);
    set_time(dir, "ex/pic0001.bmp", 1000000100);
    ToolRun run = testing_support::run_tool(kExe, {"pack", "-o", "new", "ex"}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The comparison stops where the summary begins: seven pictures, entries 0, 1, 3, 4, 5, 6 and
    // 8. What stands before it are the notes.
    EXPECT_EQ(run.err.substr(0, run.err.find("pixdump: 7")),
              "pixdump: ex/pic0002.png: not packed: entry 2 is skipped in pixdump.json\n"
              "pixdump: ex: no picture 7: packed as entries of size 0\n");
    ToolRun list = run_ok({"list", "new"}, dir);
    // Entry 1 is now the BMP file's 2 x 2 picture of 8 bytes, so the data after it move. Entry 8
    // starts at 0x2c, 44, and ends the file at 59. The skipped entry's old offset, 54, would now
    // lie inside the file, so it becomes 59, 0x3b, the file's length, and the entry stays skipped.
    EXPECT_EQ(list.out.substr(list.out.find("     0")),
              "     0   00000002      3 x 3       15  ok\n"
              "     1   00000011      2 x 2        8  ok\n"
              "     2   0000003b      2 x 2        0  skipped\n"
              "     3   00000002      3 x 3       15  ok, same offset as 0\n"
              "     4   00000019      2 x 1        4  ok\n"
              "     5   0000001d      2 x 2        7  ok\n"
              "     6   00000024      2 x 2        8  ok\n"
              "     7   00000000      0 x 0        0  skipped\n"
              "     8   0000002c      3 x 3       15  ok\n");
    // The PNG file newer: it is read. Equally new: the manifest's PNG files.
    for (const time_t bmp_time : {time_t(1000000000) - 100, time_t(1000000000)}) {
        // First the BMP file is 100 seconds older, then exactly as old as the PNG file. Both times
        // entry 1 must be the 5 x 3 picture of the PNG file again.
        set_time(dir, "ex/pic0001.bmp", bmp_time);
        run_ok({"pack", "-q", "--force", "-o", "new", "ex"}, dir);
        list = run_ok({"list", "new"}, dir);
        EXPECT_TRUE(contains(list.out, "     1   00000011      5 x 3       17  ok\n"));
    }
    // A picture the manifest holds, and no file for it.
    unlink(dir.file("ex/pic0004.png").c_str());
    run = testing_support::run_tool(kExe, {"pack", "--force", "-o", "new", "ex"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    // Taking the last message leaves out any notes said before it; the checks below do the same.
    EXPECT_EQ(run.err.substr(run.err.rfind("pixdump: ")),
              "pixdump: ex/pic0004.png: cannot read: No such file or directory: extract it again, or pack with "
              "--base PAIR to keep that pair's bytes for entry 4\n");
#ifndef _WIN32
    // A pipe under the picture's name is there, not missing; it is not read.
    ASSERT_EQ(mkfifo(dir.file("ex/pic0004.png").c_str(), 0600), 0);
    // Opening a pipe for reading waits for a writer, and none ever comes here, so the kind of file
    // has to be checked before it is read, or the run would hang.
    run = testing_support::run_tool(kExe, {"pack", "--force", "-o", "new", "ex"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.substr(run.err.rfind("pixdump: ")),
              "pixdump: ex/pic0004.png: cannot read: not a regular file\n");
#endif
    // The manifest naming another picture's file for it: that file is there,
    // and is not picture 4's.
    std::remove(dir.file("ex/pic0004.png").c_str());
    const Bytes manifest = dir.read("ex/pixdump.json");
    std::string text(manifest.begin(), manifest.end());
    // The file's name is searched with its quotes, 13 characters, and the name put in its place is
    // as long. The check stops the test if the manifest is written otherwise.
    const size_t at = text.find("\"pic0004.png\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 13, "\"pic0003.png\"");
    dir.write("ex/pixdump.json", Bytes(text.begin(), text.end()));
    run = testing_support::run_tool(kExe, {"pack", "--force", "-o", "new", "ex"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.substr(run.err.rfind("pixdump: ")),
              "pixdump: ex/pixdump.json: entries[4].file: \"pic0003.png\" is not the name of picture 4's file\n");
}

// Where the palette pixdump.json names is there, a picture whose palette is
// not the pair's is packed by its colours: one the palette lacks is
// refused. The manifest names the palette: a pipe or a device of that name
// is not read (and said), and a manifest that is one is refused.
TEST(PixdumpPack, ComparesColoursOnlyWithAPaletteFile)
{
    // Builds a manifest of a single 3 x 3 entry that names the given palette, so the cases differ
    // only in what lies under that name.
    const auto manifest = [](const std::string& palette) {
        const std::string text = R"({"format": 1, "kind": "8bpp", "palette": ")" + palette +
                                 R"(", "entries": [{"number": 0, "offset": 2, "width": 3, "height": 3, "status": "ok"}]})";
        return Bytes(text.begin(), text.end());
    };
    pixfmt::Rgb256 edited = scaled_palette();
    // Bytes 3 to 5 are the red, green and blue of palette entry 1. One pixel of the picture uses
    // that entry, the one at (1, 0), hence the single pixel in the message.
    edited[3] = edited[4] = edited[5] = 9;
    std::vector<unsigned char> png;
    pixfmt::write_indexed_png(png, kSprite.width, kSprite.height, kSprite.index.data(), edited, 0);
    const std::map<std::string, Bytes> pictures = {{"p/pic0000.png", Bytes(png.begin(), png.end())},
                                                   {"p/a.pal", kPalette}};
    // Adds the manifest to a copy of the shared files; the device case uses them without it,
    // because it puts something else under the manifest's name.
    const auto with = [&](const std::string& palette) {
        std::map<std::string, Bytes> inputs = pictures;
        inputs["p/pixdump.json"] = manifest(palette);
        return inputs;
    };
    // 6 bytes of leading entry and 6 of the one entry, the word of 2 and 15 bytes of picture: 29
    // in all.
    const std::string packed = summary(1, 12 + 2 + 15, 0, "out.tab", "out.dat");
    const ToolCase noted = testing_support::failing_case(
        "a picture file's colour not the palette's", {"pack", "-o", "out", "p"}, with("a.pal"), 1,
        "pixdump: p/pic0000.png: cannot be packed: 1 pixel has a colour that a.pal lacks, the first at (1, 0): 9, 9, "
        "9\npixdump: 1 picture has colours outside a.pal: nothing written: pack with --remap nearest to take each such "
        "pixel to the nearest palette colour, or keep the editor on the game's palette\n");
    // The pipe counts as a palette that is not found, so the picture is packed by its indices and
    // its changed colour goes unnoticed: exit code 0. The pipe stands among the files written
    // because `prepare` makes it after the inputs are laid down.
    ToolCase pipe{"a palette that is a pipe", {"pack", "-o", "out", "p"}, with("pipe.pal"), "", 0,
                  {"out.tab", "out.dat", "p/pipe.pal"},
                  [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("p/pipe.pal").c_str(), 0600), 0); }};
    pipe.err = "pixdump: p/pixdump.json: the palette pipe.pal is not found where extract read it nor beside the "
               "pictures: pictures are packed by their indices, their colours unchecked, and true-colour ones not at "
               "all; copy it beside the pictures, name the original pair with --base PAIR to read the one "
               "beside it, or name it with -p PAL\n" + packed;
    ToolCase device = testing_support::failing_case("a manifest that is a device", {"pack", "-o", "out", "p"},
                                                    pictures, 1,
                                                    "pixdump: p/pixdump.json: cannot read: not a regular file\n");
    // The link is made by `prepare`, not given as an input, so it has to be listed although the
    // tool writes nothing.
    device.written = {"p/pixdump.json"};
    device.prepare = [](const TempDir& dir) {
        ASSERT_EQ(symlink("/dev/null", dir.file("p/pixdump.json").c_str()), 0);
    };
    // Pipes and links to devices are made with POSIX calls, so those two cases are marked for such
    // systems only; the colour case runs everywhere.
    for (const ToolCase& c : {noted, testing_support::posix_only(pipe), testing_support::posix_only(device)})
        testing_support::expect_tool_case(kExe, c);
}

// In a 4bpp TAB the entry that ends the walk hides whatever follows it, so a picture appended
// there could never be read. Pack refuses it instead of writing a pair that silently lacks it.
TEST(PixdumpPack, A4bppWalkThatEndsTakesNoPictureAfterItsEnd)
{
    TempDir dir;
    dir.write(files8(testing_support::pairs::pair4()));
    run_ok({"extract", "-q", "-o", "ex", "a"}, dir);
    // Number 4 is the first past the manifest's entries 0 to 3. In an 8bpp folder such a file
    // would simply be appended.
    dir.write("ex/pic0004.png", png_of(pixfmt::make_sprite(8, 8, 1, 16), 255));
    const ToolRun run = testing_support::run_tool(kExe, {"pack", "-o", "b", "ex"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "pixdump: ex/pic0004.png: cannot be packed: entry 3 of pixdump.json ends the 4bpp walk, so "
                       "no picture after it would be read\n");
    EXPECT_EQ(dir.files().count("b.tab") + dir.files().count("b.dat"), 0u);
}

TEST(PixdumpPack, NeverReplacesAPairWithoutForceNorLeavesOneHalfWritten)
{
    const Bytes old = {'o', 'l', 'd'};
    // The picture is 60 x 60 so that its encoded data pass the size limit set below. Only the DAT
    // file exists at first: one file of the pair is enough for a refusal.
    const std::map<std::string, Bytes> inputs = {{"p/pic0000.png", png_of(pixfmt::make_sprite(60, 60, 1))},
                                                 {"out.dat", old}};
    testing_support::expect_tool_case(
        kExe, testing_support::failing_case("an existing DAT file", {"pack", "--kind", "8bpp", "-o", "out", "p"},
                                            inputs, 1,
                                            "pixdump: out.dat: already exists: use --force to replace it\n"));
    // A disk that fills: neither file of the pair is replaced, none is left half-written.
    TempDir dir;
    dir.write(inputs);
    dir.write("out.tab", old);
    testing_support::RunOptions options;
    // The TAB file of one entry takes 12 bytes and fits, while the DAT file does not. The failure
    // thus strikes just one file of the pair, the case in which replacing them one by one could
    // leave a new file beside an old one.
    options.file_size_limit = 1000;
    const ToolRun full =
        testing_support::run_tool(kExe, {"pack", "--force", "--kind", "8bpp", "-o", "out", "p"}, dir.path(), options);
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, "pixdump: out.dat: cannot write: File too large\n");
    // The exact set also shows that no temporary file is left behind.
    EXPECT_EQ(dir.files(), (std::set<std::string>{"p/pic0000.png", "out.dat", "out.tab"}));
    EXPECT_TRUE(dir.read("out.tab") == old);
    EXPECT_TRUE(dir.read("out.dat") == old);
    // The same command without the limit succeeds, so it was the limit alone that stopped the run
    // before.
    const ToolRun forced = run_ok({"pack", "-q", "--force", "--kind", "8bpp", "-o", "out", "p"}, dir);
    EXPECT_FALSE(dir.read("out.dat") == old);
}

// The game's names are kept: a pair packed over SPRITES.TAB and SPRITES.DAT
// replaces them under their own names (with --force, as any existing
// file), never beside them as SPRITES.tab; a new base name in capitals gets
// capital extensions, as the game's files have them. On Windows the file
// system does it, and two such names cannot be made.
TEST(PixdumpPack, WritesThePairUnderTheNamesTheGameHas)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "names that differ only in case are one file there";
    const Bytes old = {'o', 'l', 'd'};
    TempDir dir;
    dir.write("p/pic0000.png", png_of(pixfmt::make_sprite(6, 5, 1)));
    dir.write("GAME/SPRITES.TAB", old);
    dir.write("GAME/SPRITES.DAT", old);
    // Packed first under a plain new name, to have the bytes expected in the game's files later.
    run_ok({"pack", "-q", "--kind", "8bpp", "-o", "fresh", "p"}, dir);
    const Bytes tab = dir.read("fresh.tab"), dat = dir.read("fresh.dat");
    const std::set<std::string> before = dir.files();
    // The name is typed in small letters and still meets the files in capitals; the message gives
    // the name the file really has.
    const ToolRun refused = testing_support::run_tool(kExe, {"pack", "-q", "--kind", "8bpp", "-o", "GAME/sprites", "p"},
                                                      dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "pixdump: GAME/SPRITES.TAB: already exists: use --force to replace it\n");
    EXPECT_EQ(dir.files(), before);
    run_ok({"pack", "-q", "--force", "--kind", "8bpp", "-o", "GAME/SPRITES", "p"}, dir);
    // An unchanged list of names shows that the files were replaced in place: a SPRITES.tab beside
    // SPRITES.TAB would add a name.
    EXPECT_EQ(dir.files(), before);
    EXPECT_TRUE(dir.read("GAME/SPRITES.TAB") == tab);
    EXPECT_TRUE(dir.read("GAME/SPRITES.DAT") == dat);
    // New names: the case typed, extensions in capitals where the base name
    // is, or the extension typed, in capitals.
    const struct {
        // A base name in capitals takes capital extensions, and digits and an underscore do not
        // prevent it, as LEVEL_2 shows. Mixed case, or a name with no letter at all, such as 2,
        // takes small ones. A typed extension overrides this and sets the case of the other
        // file's: FONT.tab gives FONT.dat, icons.DAT gives icons.TAB.
        const char* output;
        std::set<std::string> written;
    } names[] = {
        {"NEW/SPRITES", {"NEW/SPRITES.TAB", "NEW/SPRITES.DAT"}},
        {"NEW/LEVEL_2", {"NEW/LEVEL_2.TAB", "NEW/LEVEL_2.DAT"}},
        {"NEW/Tiles", {"NEW/Tiles.tab", "NEW/Tiles.dat"}},
        {"NEW/FONT.tab", {"NEW/FONT.tab", "NEW/FONT.dat"}},
        {"NEW/icons.DAT", {"NEW/icons.TAB", "NEW/icons.DAT"}},
        {"NEW/2", {"NEW/2.tab", "NEW/2.dat"}},
    };
    for (const auto& n : names) {
        // The folder fills up from one case to the next, so only names that were not there before
        // the run are compared.
        const std::set<std::string> had = dir.files();
        run_ok({"pack", "-q", "--kind", "8bpp", "-o", n.output, "p"}, dir);
        std::set<std::string> made;
        for (const std::string& name : dir.files())
            if (had.count(name) == 0)
                made.insert(name);
        EXPECT_EQ(made, n.written) << n.output;
    }
}

// extract meets the names of the folder it writes as pack meets the game's:
// a picture file there in capitals is that picture's file, refused without
// --force and replaced under its own name with it, and the manifest names
// it so; the folder packs back to the pair.
TEST(PixdumpPack, ExtractWritesOverAPictureFileOfItsNameInCapitals)
{
    if (testing_support::running_windows_tools())
        GTEST_SKIP() << "names that differ only in case are one file there";
    TempDir dir;
    dir.write(testing_support::pairs::files8(
        testing_support::pairs::pair8({pixfmt::make_sprite(6, 5, 1), pixfmt::make_sprite(4, 3, 2)})));
    const Bytes mine = {'m', 'i', 'n', 'e'};
    // Stands for a file already there under picture 1's name in capitals; its content is no
    // picture, which makes it easy to tell whether it was replaced.
    dir.write("out/PIC0001.PNG", mine);
    const std::set<std::string> before = dir.files();
    const ToolRun refused = testing_support::run_tool(kExe, {"extract", "-q", "-o", "out", "a"}, dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "pixdump: out/PIC0001.PNG: already exists: use --force to replace it\n");
    // Nothing may be written before the refusal, not even picture 0, whose name was free.
    EXPECT_EQ(dir.files(), before);
    run_ok({"extract", "-q", "--force", "-o", "out", "a"}, dir);
    std::set<std::string> made;
    for (const std::string& name : dir.files())
        if (before.count(name) == 0)
            made.insert(name);
    // PIC0001.PNG is not among the new names because it was there before, and no pic0001.png may
    // appear beside it.
    EXPECT_EQ(made, (std::set<std::string>{"out/palette.gpl", "out/pic0000.png", "out/pixdump.json"}));
    EXPECT_FALSE(dir.read("out/PIC0001.PNG") == mine);
    const Bytes manifest = dir.read("out/pixdump.json");
    EXPECT_NE(std::string(manifest.begin(), manifest.end()).find("\"file\": \"PIC0001.PNG\""), std::string::npos);
    // Pack has to find picture 1 under the name in capitals that the manifest gives it. Both bytes
    // and offsets come back, so the folder is complete.
    run_ok({"pack", "-q", "-o", "back", "out"}, dir);
    EXPECT_TRUE(dir.read("back.tab") == dir.read("a.tab"));
    EXPECT_TRUE(dir.read("back.dat") == dir.read("a.dat"));
}
