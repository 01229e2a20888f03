// The modder's round trip with the files editors write: extract, the
// editor's save (ImageMagick's own `convert`, or a sorted palette made
// here), pack; the pair that comes back is the original byte for byte,
// also where its palette holds one colour twice. Colours outside the
// palette refused, every picture named, or taken to the nearest with
// --remap nearest; a few pictures packed over the original pair (--base,
// or the pair the manifest names, from another folder); the INF file
// through extract, pack and actordump.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "formats/bmp_read.h"
#include "formats/png_read.h"
#include "testdata/png_variants.h"
#include "testdata/sprites.h"
#include "picpair8/pair_write.h"
#include "rnc/codec.h"
#include "tools/pixdumpj/jty_write.h"
#include "testdata/builders.h"
#include "tests/support/pixdump_pairs.h"
#include "tests/support/tool_case.h"

using pixfmt::Bytes;
using pixfmt::Picture;
using testing_support::contains;
using testing_support::TempDir;
using testing_support::ToolRun;

namespace {

const std::string kExe = PIXDUMP_EXE;
const std::string kConvert = CONVERT_EXE;
const std::string kAncient = ANCIENT_EXE;

// The sample palette with colours twice, as game palettes hold them: entry
// 9 is entry 3's colour, 200 is 5's, 255 is 0's (the colour a BMP file shows
// under transparent pixels).
Bytes palette_with_ties()
{
    Bytes pal = testing_support::pairs::kPalette;
    for (size_t c = 0; c < 3; ++c) {
        pal[3 * 9 + c] = pal[3 * 3 + c];
        pal[3 * 200 + c] = pal[3 * 5 + c];
        pal[3 * 255 + c] = pal[c];
    }
    return pal;
}

// Sprites that draw the twin entries beside each other, widths that are no
// multiple of 4, one of 1 x 1; none draws index 0, which a BMP file cannot
// tell from a transparent pixel.
std::vector<Picture> sprites()
{
    std::vector<Picture> pictures;
    uint32_t seed = 40;
    for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{5, 3}, {13, 7}, {1, 1}, {33, 20}, {64, 48}})
        pictures.push_back(pixfmt::make_sprite(w, h, seed++));
    Picture& twins = pictures[1];
    for (uint32_t x = 0; x < 13; ++x) {
        twins.set(x, 0, x % 2 ? 3 : 9);
        twins.set(x, 1, x % 2 ? 200 : 5);
        twins.set(x, 2, x % 2 ? 255 : 3);
    }
    return pictures;
}

ToolRun run(const TempDir& dir, const std::string& exe, const std::vector<std::string>& args,
            const std::string& sub = "")
{
    return testing_support::run_tool(exe, args, sub.empty() ? dir.path() : dir.file(sub));
}

ToolRun run_ok(const TempDir& dir, const std::vector<std::string>& args, const std::string& sub = "")
{
    const ToolRun r = run(dir, kExe, args, sub);
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
    return r;
}

// The pair as a.tab, a.dat and a.pal (the sample palette), extracted into
// ex with `options` besides -q.
void extract_pair(const TempDir& dir, const testing_support::pairs::PairBytes& pair,
                  std::vector<std::string> options = {})
{
    dir.write("a.tab", pair.tab);
    dir.write("a.dat", pair.dat);
    dir.write("a.pal", testing_support::pairs::kPalette);
    std::vector<std::string> args = {"extract", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", "ex", "a"});
    run_ok(dir, args);
}

// The names in `sub` that end in `suffix`.
std::vector<std::string> names_in(const TempDir& dir, const std::string& sub, const std::string& suffix)
{
    std::vector<std::string> names;
    for (const std::string& name : dir.files())
        if (name.rfind(sub + "/", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name.substr(sub.size() + 1));
    return names;
}

void convert(const TempDir& dir, const std::vector<std::string>& args)
{
    const ToolRun r = run(dir, kConvert, args);
    ASSERT_EQ(r.exit_code, 0) << args.front() << ": " << r.err;
}

// An editor that sorts the palette by brightness and renumbers the pixels
// to match, keeping tRNS with its entry.
void sort_palette(const TempDir& dir, const std::string& name)
{
    const Bytes file = dir.read(name);
    pixfmt::IndexedImage image;
    ASSERT_EQ(pixfmt::read_indexed_png(image, file.data(), file.size(), pixfmt::ReadLimits{}), pixfmt::PngReadResult::Ok);
    std::vector<unsigned> order(image.colours);
    std::iota(order.begin(), order.end(), 0u);
    const auto brightness = [&](unsigned i) {
        return image.palette[3 * i] + image.palette[3 * i + 1] + image.palette[3 * i + 2];
    };
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return brightness(a) < brightness(b); });
    std::vector<unsigned> place(image.colours);
    pixfmt::PngVariant v;
    v.width = image.width;
    v.height = image.height;
    for (unsigned k = 0; k < order.size(); ++k) {
        place[order[k]] = k;
        for (unsigned c = 0; c < 3; ++c)
            v.palette.push_back(image.palette[3 * order[k] + c]);
        v.trns.push_back(image.alpha[order[k]]);
    }
    for (unsigned char index : image.index)
        v.samples.push_back(uint16_t(place[index]));
    dir.write(name, pixfmt::png_variant(v));
}

struct Editor {
    const char* what;
    const char* format;  // extract's
    void (*edit)(const TempDir& dir, const std::string& name);  // the file ex/<name>
};

const Editor kEditors[] = {
    {"ImageMagick rewrites the palette", "png",
     [](const TempDir& dir, const std::string& name) { convert(dir, {"ex/" + name, "ex/" + name}); }},
    {"ImageMagick saves RGBA", "png",
     [](const TempDir& dir, const std::string& name) { convert(dir, {"ex/" + name, "PNG32:ex/" + name}); }},
    {"ImageMagick saves a 32-bit BMP file with alpha", "png",
     [](const TempDir& dir, const std::string& name) {
         const std::string bmp = name.substr(0, name.size() - 4) + ".bmp";
         convert(dir, {"ex/" + name, "ex/" + bmp});
         std::remove(dir.file("ex/" + name).c_str());
     }},
    {"ImageMagick saves a 24-bit BMP file of the classic BMP file", "bmp",
     [](const TempDir& dir, const std::string& name) {
         convert(dir, {"ex/" + name, "-type", "TrueColor", "BMP3:ex/" + name});
     }},
    {"a sorted palette", "png", [](const TempDir& dir, const std::string& name) { sort_palette(dir, "ex/" + name); }},
};

// A 4bpp pair of the same kind: indices 1 to 15, entries 3 and 9 side by
// side, a width of 13 (raised to 16 in its files).
testing_support::pairs::PairBytes sprites4()
{
    pixfmt::PixelFile dat(0);
    std::vector<pixfmt::IndexEntry> index;
    uint32_t seed = 60;
    for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{13, 5}, {8, 1}, {32, 20}}) {
        Picture p = pixfmt::make_sprite((w + 7) / 8 * 8, h, seed++, 16);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = w; x < p.width; ++x)
                p.opaque[size_t(y) * p.width + x] = p.index[size_t(y) * p.width + x] = 0;
        for (uint32_t x = 0; x < w; ++x)
            p.set(x, 0, x % 2 ? 3 : 9);
        index.push_back({dat.length(), w, h});
        dat.append(pixfmt::encode_4bpp(p));
    }
    return {pixfmt::tab_file(index), dat.bytes()};
}

TEST(PixdumpRoundTrip, EditorsFilesPackBackToTheOriginalPair)
{
    if (kConvert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (const auto& [kind, pair] : {std::make_pair("8bpp", testing_support::pairs::pair8(sprites())),
                                     std::make_pair("4bpp", sprites4())})
    for (const Editor& editor : kEditors) {
        SCOPED_TRACE(std::string(kind) + ": " + editor.what);
        TempDir dir;
        dir.write("a.tab", pair.tab);
        dir.write("a.dat", pair.dat);
        dir.write("a.pal", palette_with_ties());
        run_ok(dir, {"extract", "-q", "--format", editor.format, "-o", "ex", "a"});
        for (const std::string& name : names_in(dir, "ex", std::string(".") + editor.format))
            editor.edit(dir, name);
        run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
        EXPECT_TRUE(dir.read("new/a.tab") == pair.tab);
        EXPECT_TRUE(dir.read("new/a.dat") == pair.dat);
    }
}

// A 4bpp pair whose pictures draw index 0 and 15 beside transparent
// pixels, one of them no transparent pixel at all.
testing_support::pairs::PairBytes draws_0_and_15_4bpp()
{
    pixfmt::PixelFile dat(0);
    std::vector<pixfmt::IndexEntry> index;
    Picture a = pixfmt::picture_from_rows({"0.f0....", "..00ff.0"});
    Picture b(8, 1);
    for (uint32_t x = 0; x < 8; ++x)
        b.set(x, 0, static_cast<unsigned char>(x % 2 ? 15 : 0));
    for (const Picture* p : {&a, &b}) {
        index.push_back({dat.length(), p->width, p->height});
        dat.append(pixfmt::encode_4bpp(*p));
    }
    return {pixfmt::tab_file(index), dat.bytes()};
}

// An untouched folder packs to the pair's own bytes whatever format extract
// wrote: a BMP file shows a transparent pixel as a drawn one of index 0
// (8bpp) or 255 (4bpp), so where a picture draws that index, with
// transparent pixels or none, extract writes its mask beside it, and pack
// reads it.
TEST(PixdumpRoundTrip, EveryOutputFormatComesBack)
{
    const Picture all = testing_support::pairs::all_indices();
    const struct {
        const char* kind;
        testing_support::pairs::PairBytes pair;
        std::vector<std::string> masks;  // of the BMP files
    } pairs[] = {
        {"8bpp", testing_support::pairs::pair8({testing_support::pairs::kDrawsZero, testing_support::pairs::kSprite,
                                                all, testing_support::pairs::kSolid,
                                                pixfmt::picture_from_rows({"0a", "b0"})}),
         {"pic0000.mask.png", "pic0002.mask.png", "pic0004.mask.png"}},
        {"4bpp", draws_0_and_15_4bpp(), {}},
    };
    for (const auto& p : pairs) {
        for (const char* format : {"png", "bmp"}) {
            SCOPED_TRACE(std::string(p.kind) + ", " + format);
            TempDir dir;
            extract_pair(dir, p.pair, {"--format", format});
            if (std::string(format) == "bmp") {
                EXPECT_EQ(names_in(dir, "ex", ".mask.png"), p.masks);
            }
            run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
            EXPECT_TRUE(dir.read("new/a.tab") == p.pair.tab);
            EXPECT_TRUE(dir.read("new/a.dat") == p.pair.dat);
        }
    }
}

// The classic BMP files of the pair `base`, by name.
std::map<std::string, Bytes> classic_pictures(const TempDir& dir, const std::string& base)
{
    const std::string sub = "classic_" + std::to_string(dir.files().size());
    run_ok(dir, {"extract", "-q", "--format", "bmp", "-p", "data/sample", "-o", sub, base});
    std::map<std::string, Bytes> found;
    for (const std::string& name : names_in(dir, sub, ".bmp"))
        found[name] = dir.read(sub + "/" + name);
    return found;
}

// The index of the palette colour nearest to `rgb` (8-bit), the lowest of equals.
unsigned nearest(const Bytes& pal, const unsigned char* rgb)
{
    unsigned best = 0;
    int best_distance = 1 << 30;
    for (unsigned i = 0; i < 256; ++i) {
        int d = 0;
        for (unsigned c = 0; c < 3; ++c)
            d += (pal[3 * i + c] * 4 - rgb[c]) * (pal[3 * i + c] * 4 - rgb[c]);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

TEST(PixdumpRoundTrip, ColoursOutsideThePaletteRefusedOrTakenToTheNearest)
{
    if (kConvert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8(sprites());
    TempDir dir;
    dir.write("a.tab", pair.tab);
    dir.write("a.dat", pair.dat);
    dir.write("a.pal", palette_with_ties());
    run_ok(dir, {"extract", "-q", "-o", "ex", "a"});
    // 4-step components are the palette's; 1, 2, 3 is none of them.
    convert(dir, {"ex/pic0001.png", "-fill", "rgb(1,2,3)", "-draw", "point 2,1", "ex/pic0001.png"});
    convert(dir, {"ex/pic0004.png", "-fill", "rgb(201,10,99)", "-draw", "point 7,9", "-draw", "point 0,30",
                  "ex/pic0004.png"});
    const std::set<std::string> before = dir.files();
    const ToolRun refused = run(dir, kExe, {"pack", "-o", "new/a", "ex"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "pixdump: ex/pic0001.png: cannot be packed: 1 pixel has a colour that a.pal lacks, the first at (2, 1): "
              "1, 2, 3\n"
              "pixdump: ex/pic0004.png: cannot be packed: 2 pixels have colours that a.pal lacks, the first at (7, 9): "
              "201, 10, 99\n"
              "pixdump: 2 pictures have colours outside a.pal: nothing written: pack with --remap nearest to take "
              "each such pixel to the nearest palette colour, or keep the editor on the game's palette\n");
    EXPECT_EQ(dir.files(), before);

    const ToolRun remapped = run_ok(dir, {"pack", "--remap", "nearest", "-o", "new/a", "ex"});
    EXPECT_EQ(remapped.err.substr(0, remapped.err.find('\n') + 1),
              "pixdump: --remap nearest: 3 pixels moved to the nearest palette colour, in 2 pictures: ex/pic0001.png "
              "and ex/pic0004.png\n");
    // The pixels drawn anew have the nearest colour's index; every other
    // pixel is the original's, the twin entries included.
    run_ok(dir, {"extract", "-q", "--format", "bmp", "-p", "a.pal", "-o", "after", "new/a"});
    run_ok(dir, {"extract", "-q", "--format", "bmp", "-p", "a.pal", "-o", "before", "a"});
    const Bytes pal = palette_with_ties();
    const unsigned char rgb1[] = {1, 2, 3}, rgb4[] = {201, 10, 99};
    struct Changed {
        const char* name;
        uint32_t x, y;
        const unsigned char* rgb;
    } changed[] = {{"pic0001.bmp", 2, 1, rgb1}, {"pic0004.bmp", 7, 9, rgb4}, {"pic0004.bmp", 0, 30, rgb4}};
    for (const std::string& name : names_in(dir, "before", ".bmp")) {
        pixfmt::IndexedImage was, now;
        const Bytes a = dir.read("before/" + name), b = dir.read("after/" + name);
        ASSERT_EQ(pixfmt::read_bmp8(was, a.data(), a.size(), pixfmt::ReadLimits{}), pixfmt::BmpReadResult::Ok);
        ASSERT_EQ(pixfmt::read_bmp8(now, b.data(), b.size(), pixfmt::ReadLimits{}), pixfmt::BmpReadResult::Ok);
        for (const Changed& c : changed)
            if (name == c.name)
                was.index[size_t(c.y) * was.width + c.x] = static_cast<unsigned char>(nearest(pal, c.rgb));
        EXPECT_EQ(was.index, now.index) << name;
    }
}

// The picture's colours as RGBA, the palette scaled x 4 or on the full
// range; pixel i at alpha 255 where drawn, 0 where transparent, or the alpha
// `alpha` gives it.
Bytes rgba_of(const Picture& picture, bool full_range, const std::map<size_t, uint16_t>& alpha = {})
{
    const Bytes& pal = testing_support::pairs::kPalette;
    pixfmt::PngVariant v;
    v.width = picture.width;
    v.height = picture.height;
    v.colour_type = 6;
    for (size_t i = 0; i < picture.index.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            const unsigned six = pal[3 * picture.index[i] + c];
            v.samples.push_back(uint16_t(full_range ? (six * 255 + 31) / 63 : six * 4));
        }
        const auto given = alpha.find(i);
        v.samples.push_back(given != alpha.end() ? given->second : picture.opaque[i] ? 255 : 0);
    }
    return pixfmt::png_variant(v);
}

// The picture `rgba_of` gives, its transparent pixels drawn in `rgb`.
Bytes flattened(const Picture& picture, const std::array<unsigned char, 3>& rgb)
{
    const pixfmt::Rgb256 pal = testing_support::pairs::scaled_palette();
    pixfmt::PngVariant v;
    v.width = picture.width;
    v.height = picture.height;
    v.colour_type = 6;
    for (size_t i = 0; i < picture.index.size(); ++i) {
        for (size_t c = 0; c < 3; ++c)
            v.samples.push_back(picture.opaque[i] ? pal[3 * picture.index[i] + c] : rgb[c]);
        v.samples.push_back(255);
    }
    return pixfmt::png_variant(v);
}

// Transparency an editor lost is said: drawn in one palette colour now
// (GIMP's BMP export of an indexed picture writes its transparent pixels
// as index 0, its alpha dropped: built here as it writes them, a 40-byte
// header and the image's colour table), packed with a warning; flattened
// into a colour the palette lacks, refused as a flattened background
// rather than with --remap nearest's advice.
TEST(PixdumpRoundTrip, TransparencyLostIsSaid)
{
    using testing_support::pairs::kDrawsZero;
    using testing_support::pairs::kSprite;
    const pixfmt::Rgb256 pal = testing_support::pairs::scaled_palette();
    const Bytes pal_rgb(pal.begin(), pal.end());
    {
        SCOPED_TRACE("4bpp, GIMP's BMP export");
        const testing_support::pairs::PairBytes pair = draws_0_and_15_4bpp();
        TempDir dir;
        extract_pair(dir, pair, {"--format", "bmp"});
        Picture a = pixfmt::picture_from_rows({"0.f0....", "..00ff.0"});
        dir.write("ex/pic0000.bmp", pixfmt::bmp8_file(8, 2, a.index, pal_rgb, 256, false));
        const ToolRun packed = run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
        EXPECT_EQ(packed.err, "pixdump: ex/pic0000.bmp: its 8 transparent pixels are drawn in colour 0 now: packed "
                              "so; to keep them transparent, give them index 255 in the BMP file, or save it as PNG "
                              "with its transparency\n");
        for (size_t i = 0; i < a.opaque.size(); ++i)
            a.opaque[i] = 1;
        EXPECT_TRUE(dir.read("new/a.dat") == pixfmt::concat({Bytes(pair.dat.begin(), pair.dat.begin() + 2),
                                                             pixfmt::encode_4bpp(a),
                                                             Bytes(pair.dat.begin() + 12, pair.dat.end())}))
            << "the picture drawn whole";
    }
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8({kSprite, kDrawsZero, kSprite});
    TempDir dir;
    extract_pair(dir, pair);
    // Picture 0 on white, which the palette lacks; picture 1 with one pixel
    // of a colour it lacks; picture 2 on palette entry 7's colour.
    dir.write("ex/pic0000.png", flattened(kSprite, {255, 255, 255}));
    Picture edited = kDrawsZero;
    dir.write("ex/pic0001.png", rgba_of(edited, false));
    convert(dir, {"ex/pic0001.png", "-fill", "rgb(1,2,3)", "-draw", "point 1,0", "ex/pic0001.png"});
    dir.write("ex/pic0002.png", flattened(kSprite, {pal[21], pal[22], pal[23]}));
    const std::set<std::string> before = dir.files();
    const ToolRun refused = run(dir, kExe, {"pack", "-q", "-o", "new/a", "ex"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "pixdump: ex/pic0000.png: cannot be packed: its background was flattened: the 3 pixels transparent in "
              "the original are drawn now in colours a.pal lacks, the first at (0, 0): 255, 255, 255; save it with "
              "its transparency (an alpha channel) and pack again\n"
              "pixdump: ex/pic0001.png: cannot be packed: 1 pixel has a colour that a.pal lacks, the first at (1, 0): "
              "1, 2, 3\n"
              "pixdump: ex/pic0002.png: its 3 transparent pixels are drawn in colour 7 now: packed so; to keep them "
              "transparent, save it with its transparency (an alpha channel, or a transparent palette entry)\n"
              "pixdump: 1 picture has colours outside a.pal: nothing written: pack with --remap nearest to take each "
              "such pixel to the nearest palette colour, or keep the editor on the game's palette\n"
              "pixdump: 1 picture has its background flattened: nothing written: save it with its transparency "
              "kept, as PNG with an alpha channel; --remap nearest would draw the background as an opaque box\n");
    EXPECT_EQ(dir.files(), before);
    // The original pair gone, pixdump.json still tells that the picture had
    // transparent pixels.
    std::remove(dir.file("a.dat").c_str());
    dir.write("ex/pic0000.png", flattened(kSprite, {pal[21], pal[22], pal[23]}));
    dir.write("ex/pic0001.png", rgba_of(kDrawsZero, false));
    const ToolRun packed = run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
    EXPECT_EQ(packed.err, "pixdump: ex/pic0000.png: its transparent pixels are all drawn now: packed so; to keep them "
                          "transparent, save it with its transparency (an alpha channel, or a transparent palette "
                          "entry)\n"
                          "pixdump: ex/pic0002.png: its transparent pixels are all drawn now: packed so; to keep them "
                          "transparent, save it with its transparency (an alpha channel, or a transparent palette "
                          "entry)\n");
}

// --remap nearest names the first five pictures it changed, then how many more.
TEST(PixdumpRoundTrip, RemapNamesThePicturesItChanged)
{
    const Picture sprite = testing_support::pairs::kSprite;
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8(std::vector<Picture>(7, sprite));
    TempDir dir;
    extract_pair(dir, pair);
    // Each on a background of 1, 2, 3, which the palette lacks.
    for (uint32_t k = 0; k < 7; ++k)
        dir.write("ex/pic000" + std::to_string(k) + ".png", flattened(sprite, {1, 2, 3}));
    const ToolRun remapped = run_ok(dir, {"pack", "-q", "--remap", "nearest", "-o", "new", "ex"});
    const unsigned char rgb[] = {1, 2, 3};
    std::string err;
    for (uint32_t k = 0; k < 7; ++k)
        err += "pixdump: ex/pic000" + std::to_string(k) + ".png: its 3 transparent pixels are drawn in colour " +
               std::to_string(nearest(testing_support::pairs::kPalette, rgb)) +
               " now: packed so; to keep them transparent, save it with its transparency (an alpha channel, or a "
               "transparent palette entry)\n";
    err += "pixdump: --remap nearest: 21 pixels moved to the nearest palette colour, in 7 pictures: ex/pic0000.png, "
           "ex/pic0001.png, ex/pic0002.png, ex/pic0003.png, ex/pic0004.png and 2 more\n";
    EXPECT_EQ(remapped.err, err);
}

// Partly transparent pixels: refused, or drawn from alpha 128 under --remap nearest.
TEST(PixdumpRoundTrip, PartlyTransparentPixels)
{
    const Picture sprite = testing_support::pairs::kSprite;  // ".12", "3.4", "56."
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8({sprite});
    TempDir dir;
    extract_pair(dir, pair);
    // The picture as RGBA: pixel (1, 0) at alpha 128, (0, 1) at alpha 127.
    dir.write("ex/pic0000.png", rgba_of(sprite, false, {{1, 128}, {3, 127}}));
    const ToolRun refused = run(dir, kExe, {"pack", "-o", "new", "ex"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "pixdump: ex/pic0000.png: cannot be packed: 2 pixels are partly transparent, the first at (1, 0): "
              "alpha 128; a pixel is either drawn or transparent\n"
              "pixdump: 1 picture has partly transparent pixels: nothing written: pack with --remap nearest to draw "
              "those of alpha 128 and above and leave the others transparent\n");
    const ToolRun packed = run_ok(dir, {"pack", "-q", "--remap", "nearest", "-o", "new", "ex"});
    Picture want = sprite;
    want.opaque[3] = 0;
    want.index[3] = 0;
    EXPECT_TRUE(dir.read("new.dat") == testing_support::pairs::pair8({want}).dat);
}

// A 4bpp picture draws entries 0 to 15: a colour found only past them is
// outside its palette.
TEST(PixdumpRoundTrip, A4bppColourPastEntry15IsOutside)
{
    const testing_support::pairs::PairBytes pair = sprites4();
    TempDir dir;
    extract_pair(dir, pair);
    const pixfmt::Rgb256 rgb = testing_support::pairs::scaled_palette();
    // Picture 1 (8 x 1) in RGBA: pixel (5, 0) in entry 200's colour.
    Picture edited(8, 1);
    for (uint32_t x = 0; x < 8; ++x)
        edited.set(x, 0, x == 5 ? 200 : x % 2 ? 3 : 9);
    dir.write("ex/pic0001.png", rgba_of(edited, false));
    const ToolRun refused = run(dir, kExe, {"pack", "-o", "new", "ex"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "pixdump: ex/pic0001.png: cannot be packed: 1 pixel has a colour that entries 0 to 15 of "
                           "a.pal lacks, the first at (5, 0): " +
                               std::to_string(rgb[600]) + ", " + std::to_string(rgb[601]) + ", " +
                               std::to_string(rgb[602]) +
                               "\npixdump: 1 picture has colours outside entries 0 to 15 of a.pal: nothing written: "
                               "pack with --remap nearest to take each such pixel to the nearest palette colour, or "
                               "keep the editor on the game's palette\n");
}

// The two ranges a 6-bit palette is scaled to: x 4, and the full range that
// --full-range (`option`) asks extract and pack for.
struct Range {
    const char* name;
    bool full;
    std::vector<std::string> option;
};
const Range kRanges[] = {{"x 4", false, {}}, {"full range", true, {"--full-range"}}};

// `check` once for each range, in a folder of its own, traced by the range's name.
void in_each_range(const std::function<void(const Range&, const TempDir&)>& check)
{
    for (const Range& range : kRanges) {
        SCOPED_TRACE(range.name);
        TempDir dir;
        check(range, dir);
    }
}

// Colours are matched to the palette as extract scaled it: x 4, or on the
// full range with --full-range.
TEST(PixdumpRoundTrip, ColoursOnTheRangeExtractWrote)
{
    const Picture sprite = testing_support::pairs::kDrawsZero;
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8({sprite});
    in_each_range([&](const Range& range, const TempDir& dir) {
        const bool full = range.full;
        extract_pair(dir, pair, range.option);
        dir.write("ex/pic0000.png", rgba_of(sprite, full));
        run_ok(dir, {"pack", "-q", "-o", "new", "ex"});
        EXPECT_TRUE(dir.read("new.dat") == pair.dat);
        // The other range's colours are not the palette's.
        dir.write("ex/pic0000.png", rgba_of(sprite, !full));
        EXPECT_EQ(run(dir, kExe, {"pack", "-q", "--force", "-o", "new", "ex"}).exit_code, 1);
    });
}

// -p names the palette true-colour pictures are matched to: a folder
// without pixdump.json, or one whose palette is gone; --full-range as
// extract scaled it.
TEST(PixdumpRoundTrip, PackTakesAPalette)
{
    const Picture sprite = testing_support::pairs::kDrawsZero;
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8({sprite});
    in_each_range([&](const Range& range, const TempDir& dir) {
        const bool full = range.full;
        dir.write("pal/game.pal", testing_support::pairs::kPalette);
        dir.write("bare/pic0000.png", rgba_of(sprite, full));
        std::vector<std::string> pack = {"pack", "-q", "--kind", "8bpp", "-p", "pal/game", "-o", "new", "bare"};
        pack.insert(pack.begin() + 1, range.option.begin(), range.option.end());
        run_ok(dir, pack);
        EXPECT_TRUE(dir.read("new.dat") == pair.dat);
        EXPECT_TRUE(dir.read("new.tab") == pair.tab);

        // A folder extract wrote, its palette moved away since.
        extract_pair(dir, pair, range.option);
        std::remove(dir.file("a.pal").c_str());
        dir.write("ex/pic0000.png", rgba_of(sprite, full));
        const ToolRun refused = run(dir, kExe, {"pack", "-q", "-o", "new2", "ex"});
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_TRUE(contains(refused.err, "or name it with -p PAL"));
        run_ok(dir, {"pack", "-q", "-p", "pal/game.pal", "-o", "new2", "ex"});
        EXPECT_TRUE(dir.read("new2.dat") == pair.dat);
    });
}

// An RNC-packed palette is unpacked in memory for the colours, as extract
// reads it.
TEST(PixdumpRoundTrip, AnRncPackedPaletteGivesTheColours)
{
    const Picture sprite = testing_support::pairs::kSprite;
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8({sprite});
    TempDir dir;
    dir.write("a.tab", pair.tab);
    dir.write("a.dat", pair.dat);
    dir.write("a.pal", testing_support::pairs::kPalette);
    ASSERT_EQ(run(dir, DESQUISH_EXE, {"--pack", "a.pal", "a.pal"}).exit_code, 0);
    run_ok(dir, {"extract", "-q", "-o", "ex", "a"});
    dir.write("ex/pic0000.png", rgba_of(sprite, false));
    const ToolRun packed = run_ok(dir, {"pack", "-q", "-o", "new", "ex"});
    EXPECT_EQ(packed.err, "pixdump: a.pal: RNC-compressed, unpacked in memory\n");
    EXPECT_TRUE(dir.read("new.dat") == pair.dat);
}

Bytes rnc_packed(const Bytes& bytes, int method)
{
    Bytes packed;
    EXPECT_EQ(rnc_pack(bytes.data(), bytes.size(), method, &packed), RNC_OK);
    return packed;
}

// The RNC method of a file (byte 3 after "RNC"), 0 for an unpacked one.
int rnc_method(const Bytes& file)
{
    return file.size() >= 4 && file[0] == 'R' && file[1] == 'N' && file[2] == 'C' ? file[3] : 0;
}

// `packed` unpacks to `data`: by our unpacker, and by ancient where it is there.
void expect_unpacks_to(const TempDir& dir, const std::string& name, const Bytes& data)
{
    const Bytes packed = dir.read(name);
    Bytes unpacked;
    ASSERT_EQ(rnc_unpack(packed.data(), packed.size(), &unpacked), RNC_OK) << name;
    EXPECT_TRUE(unpacked == data) << name;
    if (kAncient.empty())
        return;
    const ToolRun r = testing_support::run_tool(kAncient, {"decompress", name, name + ".ancient"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << name << ": " << r.out << r.err;
    EXPECT_TRUE(dir.read(name + ".ancient") == data) << name << ": ancient unpacks other bytes";
}

// A pair the game keeps RNC-packed, extracted and packed back untouched,
// comes back packed with the same methods: the same bytes, as the packer
// is deterministic, and ancient unpacks them to the pair. The manifest
// records each file's method; one without them (an older pixdump's) packs
// unpacked, as before; --base takes the methods from the files it names;
// --no-rnc and --rnc choose.
TEST(PixdumpRoundTrip, AnRncPackedPairComesBackPacked)
{
    using testing_support::pairs::PairBytes;
    const PairBytes eight = testing_support::pairs::pair8(sprites());
    std::vector<pixfmt::IndexEntry> entries;
    for (size_t k = 6; k + 6 <= eight.tab.size(); k += 6)
        entries.push_back({uint32_t(eight.tab[k] | eight.tab[k + 1] << 8 | eight.tab[k + 2] << 16 |
                                    uint32_t(eight.tab[k + 3]) << 24),
                           eight.tab[k + 4], eight.tab[k + 5]});
    const PairBytes jty{pixfmt::jty_tab_file(entries), eight.dat};
    pixfmt::PixelFile four_dat(0);
    std::vector<pixfmt::IndexEntry> four_entries;
    for (uint32_t i = 0; i < 4; ++i) {
        const Picture tile = pixfmt::make_sprite(8 + 8 * i, 3 + i, 60 + i, 16);
        four_entries.push_back({four_dat.append(pixfmt::encode_4bpp(tile)), tile.width, tile.height});
    }
    const PairBytes four{pixfmt::tab_file(four_entries), four_dat.bytes()};
    struct Case {
        const char* name;
        PairBytes pair;
        const char* pixel;  // the pixel file's extension
        int tab_method;     // 0: the TAB unpacked
        int pixel_method;
    };
    const Case cases[] = {
        {"8bpp, the DAT file with method 1", eight, "dat", 0, 1},
        {"8bpp, both files with method 2", eight, "dat", 2, 2},
        {"JTY, the TAB with 1 and the JTY file with 2", jty, "jty", 1, 2},
        {"4bpp, the DAT file with method 2", four, "dat", 0, 2},
    };
    const std::string pixel_field = "\"pixels_rnc\": ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string pixel = std::string("a.") + c.pixel;
        const Bytes tab = c.tab_method != 0 ? rnc_packed(c.pair.tab, c.tab_method) : c.pair.tab;
        const Bytes dat = rnc_packed(c.pair.dat, c.pixel_method);
        dir.write("a.tab", tab);
        dir.write(pixel, dat);
        dir.write("a.pal", testing_support::pairs::kPalette);
        run_ok(dir, {"extract", "-q", "-o", "ex", "a"});
        const Bytes manifest = dir.read("ex/pixdump.json");
        const std::string text(manifest.begin(), manifest.end());
        EXPECT_TRUE(contains(text, pixel_field + std::to_string(c.pixel_method) + ",\n"));
        EXPECT_EQ(text.find("\"tab_rnc\": ") != std::string::npos, c.tab_method != 0) << text;

        const ToolRun packed = run_ok(dir, {"pack", "-o", "new", "ex"});
        EXPECT_TRUE(contains(packed.err,
                             "new." + std::string(c.pixel) + " (RNC method " + std::to_string(c.pixel_method) + ")"));
        EXPECT_TRUE(dir.read("new.tab") == tab);
        EXPECT_TRUE(dir.read("new." + std::string(c.pixel)) == dat);
        expect_unpacks_to(dir, "new." + std::string(c.pixel), c.pair.dat);
        if (c.tab_method != 0)
            expect_unpacks_to(dir, "new.tab", c.pair.tab);

        // --base names packed files: their methods, whatever the manifest says.
        std::string old = text;
        for (const char* field : {"  \"tab_rnc\": ", "  \"pixels_rnc\": "}) {
            const size_t at = old.find(field);
            if (at != std::string::npos)
                old.erase(at, old.find('\n', at) + 1 - at);
        }
        dir.write("ex/pixdump.json", Bytes(old.begin(), old.end()));
        run_ok(dir, {"pack", "-q", "--force", "--base", "a", "-o", "new", "ex"});
        EXPECT_TRUE(dir.read("new.tab") == tab);
        EXPECT_TRUE(dir.read("new." + std::string(c.pixel)) == dat);
        // A manifest without the fields packs unpacked.
        run_ok(dir, {"pack", "-q", "--force", "-o", "new", "ex"});
        EXPECT_TRUE(dir.read("new.tab") == c.pair.tab);
        EXPECT_TRUE(dir.read("new." + std::string(c.pixel)) == c.pair.dat);
        // --rnc: both files, the one the original left unpacked with the
        // other's method.
        dir.write("ex/pixdump.json", manifest);
        run_ok(dir, {"pack", "-q", "--force", "--rnc", "-o", "new", "ex"});
        EXPECT_EQ(rnc_method(dir.read("new.tab")), c.tab_method != 0 ? c.tab_method : c.pixel_method);
        EXPECT_TRUE(dir.read("new." + std::string(c.pixel)) == dat);
        expect_unpacks_to(dir, "new.tab", c.pair.tab);
        run_ok(dir, {"pack", "-q", "--force", "--no-rnc", "-o", "new", "ex"});
        EXPECT_TRUE(dir.read("new.tab") == c.pair.tab);
        EXPECT_TRUE(dir.read("new." + std::string(c.pixel)) == c.pair.dat);
    }
}

// --rnc without an original: method 1 for both files; with --no-rnc, a
// usage error. A method the manifest cannot hold is refused.
TEST(PixdumpRoundTrip, RncChoicesWithoutAnOriginal)
{
    const testing_support::pairs::PairBytes pair = testing_support::pairs::pair8(sprites());
    TempDir dir;
    dir.write(testing_support::pairs::files8(pair));
    run_ok(dir, {"extract", "-q", "-o", "ex", "a"});
    std::remove(dir.file("ex/pixdump.json").c_str());
    run_ok(dir, {"pack", "-q", "--kind", "8bpp", "--rnc", "-o", "new", "ex"});
    EXPECT_EQ(rnc_method(dir.read("new.tab")), 1);
    EXPECT_EQ(rnc_method(dir.read("new.dat")), 1);
    expect_unpacks_to(dir, "new.dat", pair.dat);
    EXPECT_EQ(run(dir, kExe, {"pack", "--rnc", "--no-rnc", "--kind", "8bpp", "-o", "x", "ex"}).exit_code, 2);

    run_ok(dir, {"extract", "-q", "--force", "-o", "ex", "a"});
    const Bytes manifest = dir.read("ex/pixdump.json");
    std::string text(manifest.begin(), manifest.end());
    text.insert(text.find("  \"palette\""), "  \"pixels_rnc\": 3,\n");
    dir.write("ex/pixdump.json", Bytes(text.begin(), text.end()));
    const ToolRun refused = run(dir, kExe, {"pack", "-q", "-o", "x", "ex"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(contains(refused.err, "pixels_rnc"));
    EXPECT_EQ(dir.files().count("x.tab"), 0u);
}

// The sample data's 33 pictures: three extracted, one of them edited, and
// packed over the original pair.
class PackOverThePair : public testing::Test {
protected:
    void SetUp() override
    {
        mkdir(dir.file("data").c_str(), 0755);
        ASSERT_EQ(testing_support::run_tool(MAKE_SAMPLES_EXE, {dir.file("data")}, dir.path()).exit_code, 0);
        mkdir(dir.file("mod").c_str(), 0755);
        run_ok(dir, {"extract", "-q", "-p", "data/sample", "--pictures", "3-5", "-o", "mod/ex", "data/sample8"});
        // Entry 4's pixel (1, 1) drawn with palette entry 7's colour.
        const pixfmt::Rgb256 rgb = testing_support::pairs::scaled_palette();
        const std::string colour = "rgb(" + std::to_string(rgb[21]) + "," + std::to_string(rgb[22]) + "," +
                                   std::to_string(rgb[23]) + ")";
        if (!kConvert.empty())
            convert(dir, {"mod/ex/pic0004.png", "-fill", colour, "-draw", "point 1,1", "mod/ex/pic0004.png"});
    }

    // Every entry but 4 decodes as the original's.
    void expect_packed_over(const std::string& base)
    {
        std::map<std::string, Bytes> old_pictures = classic_pictures(dir, "data/sample8");
        std::map<std::string, Bytes> new_pictures = classic_pictures(dir, base);
        ASSERT_EQ(new_pictures.size(), 33u);
        EXPECT_FALSE(new_pictures["pic0004.bmp"] == old_pictures["pic0004.bmp"]);
        new_pictures.erase("pic0004.bmp");
        old_pictures.erase("pic0004.bmp");
        EXPECT_TRUE(new_pictures == old_pictures);
    }

    TempDir dir;
};

TEST_F(PackOverThePair, WithBase)
{
    if (kConvert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const ToolRun packed = run_ok(dir, {"pack", "--base", "data/sample8", "-o", "out/sample8", "mod/ex"});
    EXPECT_EQ(packed.err, "pixdump: 3 pictures packed into out/sample8.tab and out/sample8.dat, 30 entries kept from "
                          "data/sample8.dat, " +
                              std::to_string(dir.read("out/sample8.tab").size() + dir.read("out/sample8.dat").size()) +
                              " bytes written, 0 entries share data\n");
    expect_packed_over("out/sample8");
}

// Without --base the pair the manifest names fills the entries not
// extracted, found also from another folder; moved away, it is missed by name.
TEST_F(PackOverThePair, ThePairTheManifestNames)
{
    if (kConvert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    run_ok(dir, {"pack", "-q", "-o", "../out/sample8", "ex"}, "mod");
    expect_packed_over("out/sample8");
    ASSERT_EQ(rename(dir.file("data").c_str(), dir.file("moved").c_str()), 0);
    const ToolRun missed = run(dir, kExe, {"pack", "-o", "out2/sample8", "ex"}, "mod");
    EXPECT_EQ(missed.exit_code, 1);
    EXPECT_EQ(missed.err,
              "pixdump: ex/pixdump.json: the palette sample.pal is not found where extract read it nor beside the "
              "pictures: pictures are packed by their indices, their colours unchecked, and true-colour ones not at "
              "all; copy it beside the pictures, name the original pair with --base PAIR to read the one beside "
              "it, or name it with -p PAL\n"
              "pixdump: ex/pixdump.json: entries 0 to 2 and 6 to 32 have no picture in ex: the pair they were "
              "extracted from, data/sample8.tab, is not found; name it with --base to fill them from it\n");
    const std::set<std::string> files = dir.files();
    EXPECT_TRUE(std::none_of(files.begin(), files.end(), [](const std::string& f) { return f.rfind("out2", 0) == 0; }));
    run_ok(dir, {"pack", "-q", "--base", "../moved/sample8", "-o", "../out2/sample8", "ex"}, "mod");
    EXPECT_TRUE(dir.read("out2/sample8.dat") == dir.read("out/sample8.dat"));
}

// Files as GIMP saves them (tests/fixtures/gimp, made once from the sample
// data's picture 5: made_by.scm says how): re-indexed on a palette of its
// own, RGBA PNG, 32-bit BMP with a V5 header; each, packed over the pair
// extract left out, gives the sample pair back byte for byte.
TEST(PixdumpRoundTrip, GimpFilesPackBackToTheOriginalPair)
{
    TempDir dir;
    mkdir(dir.file("data").c_str(), 0755);
    ASSERT_EQ(testing_support::run_tool(MAKE_SAMPLES_EXE, {dir.file("data")}, dir.path()).exit_code, 0);
    run_ok(dir, {"extract", "-q", "-p", "data/sample", "--pictures", "5", "-o", "ex", "data/sample8"});
    const Bytes extracted = dir.read("ex/pic0005.png");
    for (const std::string fixture : {"pic0005-indexed.png", "pic0005-rgba.png", "pic0005-rgba.bmp"}) {
        SCOPED_TRACE(fixture);
        const Bytes gimp = pixfmt::read_file(std::string(FIXTURE_DIR) + "/gimp/" + fixture);
        ASSERT_FALSE(gimp.empty());
        ASSERT_FALSE(gimp == extracted);
        std::remove(dir.file("ex/pic0005.png").c_str());
        std::remove(dir.file("ex/pic0005.bmp").c_str());
        dir.write("ex/pic0005" + fixture.substr(fixture.rfind('.')), gimp);
        const std::string out = "out/" + fixture.substr(0, fixture.rfind('.')) + fixture.substr(fixture.rfind('.') + 1);
        run_ok(dir, {"pack", "-q", "-o", out, "ex"});
        EXPECT_TRUE(dir.read(out + ".tab") == dir.read("data/sample8.tab"));
        EXPECT_TRUE(dir.read(out + ".dat") == dir.read("data/sample8.dat"));
    }
}

// The refusals around the original pair, each with its whole message and
// nothing written.
TEST(PixdumpRoundTrip, OriginalPairRefusals)
{
    const testing_support::pairs::PairBytes eight = testing_support::pairs::pair8(sprites());
    const testing_support::pairs::PairBytes four = testing_support::pairs::pair4();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit_code;
        std::string err;
        void (*prepare)(const TempDir& dir);
    } cases[] = {
        {"--base without a manifest", {"pack", "--kind", "8bpp", "--base", "a", "-o", "new", "bare"}, 2,
         "pixdump: --base a: no pixdump.json in bare to tell which entries its pictures are; extract them to pack "
         "over a pair; see 'pixdump --help'\n",
         [](const TempDir& d) { d.write("bare/pic0000.png", d.read("ex/pic0001.png")); }},
        {"--base of another kind", {"pack", "--base", "f", "-o", "new", "ex"}, 2,
         "pixdump: --base f: a 4bpp pair, and 8bpp pictures are packed; see 'pixdump --help'\n", nullptr},
        {"the manifest's pair changed since", {"pack", "-o", "new", "ex"}, 1,
         "pixdump: ex/pixdump.json: entries 0, 2 and 4 have no picture in ex: a.tab, the pair they were extracted "
         "from, has changed since (entry 3 differs); name the original with --base to fill them\n",
         [](const TempDir& d) {
             Bytes tab = d.read("a.tab");
             tab[6 * 4 + 4] = 9;  // entry 3's width
             d.write("a.tab", tab);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("a.tab", eight.tab);
        dir.write("a.dat", eight.dat);
        dir.write("a.pal", testing_support::pairs::kPalette);
        dir.write("f.tab", four.tab);
        dir.write("f.dat", four.dat);
        run_ok(dir, {"extract", "-q", "--pictures", "1,3", "-o", "ex", "a"});
        if (c.prepare != nullptr)
            c.prepare(dir);
        const std::set<std::string> before = dir.files();
        const ToolRun r = run(dir, kExe, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.files(), before);
    }
}

// The pair a manifest names is read only where it is a regular file: a
// pipe of that name is not the pair.
TEST(PixdumpRoundTrip, APipeNamedAsThePairIsNotRead)
{
    TempDir dir;
    const std::string manifest = R"({"format": 1, "kind": "8bpp", "tab": "a.tab", "pixels": "a.dat", "entries": [)"
                                 R"({"number": 0, "offset": 2, "width": 3, "height": 3, "status": "ok"}]})";
    dir.write("ex/pixdump.json", Bytes(manifest.begin(), manifest.end()));
    dir.write("a.tab", pixfmt::tab_file({{2, 3, 3}}));
    ASSERT_EQ(mkfifo(dir.file("a.dat").c_str(), 0600), 0);
    const ToolRun r = run(dir, kExe, {"pack", "-o", "new", "ex"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "pixdump: ex/pixdump.json: entry 0 has no picture in ex: the pair it was extracted from, a.tab, "
                     "is not found; name it with --base to fill it from it\n");
}

// Entries kept from the original pair keep its bytes, also where pack's
// encoder would write others: two 8bpp runs where one would do, plane bits
// under a 4bpp picture's transparent pixels; JTY alike.
TEST(PixdumpRoundTrip, KeptEntriesKeepTheOriginalBytes)
{
    const Picture sprite = testing_support::pairs::kSprite;
    pixfmt::PixelFile dat(3);
    const uint32_t split = dat.append(pixfmt::Rle8().pixels({7}).pixels({7}).end_row().pixels({8, 9}).end_row());
    const uint32_t clean = dat.append(pixfmt::encode_8bpp(sprite));
    const std::vector<pixfmt::IndexEntry> index = {{split, 2, 2}, {clean, 3, 3}};
    // 4bpp: entry 0 with noise, 1 clean, 2 empty, 3 the walk's end (its size and the TAB's entry 4 never
    // read, so not kept).
    const testing_support::pairs::PairBytes four = testing_support::pairs::pair4();
    Bytes jty_file = dat.bytes();
    struct Case {
        const char* what;
        std::map<std::string, Bytes> files;
        const char* pictures;
        size_t tab_bytes;  // the TAB's bytes that come back as they were
        bool base = false;  // packed with --base
    } cases[] = {
        {"8bpp", {{"a.tab", pixfmt::tab_file(index)}, {"a.dat", dat.bytes()}}, "1", 18},
        {"JTY", {{"a.tab", pixfmt::jty_tab_file(index)}, {"a.jty", jty_file}}, "1", 32},
        {"JTY with --base", {{"a.tab", pixfmt::jty_tab_file(index)}, {"a.jty", jty_file}}, "1", 32, true},
        {"4bpp", {{"a.tab", four.tab}, {"a.dat", four.dat}}, "1", 28},  // the end entry's size is not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(c.files);
        dir.write("a.pal", testing_support::pairs::kPalette);
        run_ok(dir, {"extract", "-q", "--pictures", c.pictures, "-o", "ex", "a"});
        if (c.base)
            run_ok(dir, {"pack", "-q", "--base", "a", "-o", "new/a", "ex"});
        else
            run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
        const std::string pixels = c.files.count("a.jty") ? "a.jty" : "a.dat";
        EXPECT_TRUE(dir.read("new/" + pixels) == c.files.at(pixels));
        const Bytes tab = dir.read("new/a.tab");
        ASSERT_GE(tab.size(), c.tab_bytes);
        EXPECT_TRUE(Bytes(tab.begin(), tab.begin() + long(c.tab_bytes)) ==
                    Bytes(c.files.at("a.tab").begin(), c.files.at("a.tab").begin() + long(c.tab_bytes)));
    }
}

// A picture packed unchanged from its file keeps the original's bytes
// where pack's encoder would write others (two 8bpp runs where one would
// do, plane bits under a 4bpp picture's transparent pixels), in either
// format; an edited one is encoded anew.
TEST(PixdumpRoundTrip, UnchangedPicturesKeepTheOriginalBytes)
{
    const Picture sprite = testing_support::pairs::kSprite;
    pixfmt::PixelFile dat(3);
    const uint32_t split = dat.append(pixfmt::Rle8().pixels({7}).pixels({7}).end_row().pixels({8, 9}).end_row());
    const uint32_t clean = dat.append(pixfmt::encode_8bpp(sprite));
    const testing_support::pairs::PairBytes eight{pixfmt::tab_file({{split, 2, 2}, {clean, 3, 3}}), dat.bytes()};
    const testing_support::pairs::PairBytes four = testing_support::pairs::pair4();
    for (const auto& [kind, pair] : {std::make_pair("8bpp", eight), std::make_pair("4bpp", four)}) {
        for (const char* format : {"png", "bmp"}) {
            SCOPED_TRACE(std::string(kind) + ", " + format);
            TempDir dir;
            extract_pair(dir, pair, {"--format", format});
            run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
            EXPECT_TRUE(dir.read("new/a.dat") == pair.dat);
            EXPECT_TRUE(dir.read("new/a.tab") == pair.tab);
        }
    }
    // Entry 0 edited: its pixel (0, 0) in index 8.
    TempDir dir;
    extract_pair(dir, eight, {"--format", "bmp"});
    const pixfmt::Rgb256 pal = testing_support::pairs::scaled_palette();
    dir.write("ex/pic0000.bmp", pixfmt::bmp8_file(2, 2, {8, 7, 8, 9}, Bytes(pal.begin(), pal.end()), 256, false));
    run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
    pixfmt::PixelFile want(3);
    want.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"87", "89"})));
    want.append(pixfmt::encode_8bpp(sprite));
    EXPECT_TRUE(dir.read("new/a.dat") == want.bytes());
}

// An untouched folder of a pair whose pixel file holds bytes between its
// pictures and after the last, its pictures in another order than the TAB,
// packs back to that file: every picture unchanged, the original's layout
// is kept whole.
TEST(PixdumpRoundTrip, AnUntouchedPairKeepsItsLayout)
{
    using testing_support::pairs::kDrawsZero;
    using testing_support::pairs::kSprite;
    pixfmt::PixelFile dat(3);
    dat.append_raw({0xde, 0xad, 0xbe});
    const uint32_t zero = dat.append(pixfmt::encode_8bpp(kDrawsZero));
    dat.append_raw({0x11});
    const uint32_t sprite = dat.append(pixfmt::encode_8bpp(kSprite));
    dat.append_raw({1, 2, 3, 4, 5});
    const Bytes tab = pixfmt::tab_file({{sprite, 3, 3}, {zero, 5, 3}});
    for (const char* format : {"png", "bmp"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        dir.write("a.tab", tab);
        dir.write("a.dat", dat.bytes());
        dir.write("a.pal", testing_support::pairs::kPalette);
        run_ok(dir, {"extract", "-q", "--format", format, "-o", "ex", "a"});
        run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
        EXPECT_TRUE(dir.read("new/a.dat") == dat.bytes());
        EXPECT_TRUE(dir.read("new/a.tab") == tab);
    }
    // One picture edited: the pictures are laid out anew, in TAB order.
    TempDir dir;
    dir.write("a.tab", tab);
    dir.write("a.dat", dat.bytes());
    dir.write("a.pal", testing_support::pairs::kPalette);
    run_ok(dir, {"extract", "-q", "--format", "bmp", "-o", "ex", "a"});
    const pixfmt::Rgb256 pal = testing_support::pairs::scaled_palette();
    const Picture edited = pixfmt::picture_from_rows({"777", "7.7", "777"});
    dir.write("ex/pic0000.bmp", pixfmt::bmp8_file(3, 3, edited.index, Bytes(pal.begin(), pal.end()), 256, false));
    run_ok(dir, {"pack", "-q", "-o", "new/a", "ex"});
    pixfmt::PixelFile want(3);
    const uint32_t at_edited = want.append(pixfmt::encode_8bpp(edited));
    const uint32_t at_zero = want.append(pixfmt::encode_8bpp(kDrawsZero));
    EXPECT_TRUE(dir.read("new/a.dat") == want.bytes());
    EXPECT_TRUE(dir.read("new/a.tab") == pixfmt::tab_file({{at_edited, 3, 3}, {at_zero, 5, 3}}));
}

// What a pair holds beside its pictures, which no reader uses, comes back:
// a JTY entry's bytes 6 to 15 (from the manifest, or with --base from that
// pair), the leading TAB entry of an 8bpp or 4bpp pair, the bytes of an
// incomplete entry at the TAB's end, a DAT word that is not the count + 1.
TEST(PixdumpRoundTrip, BytesBesideThePicturesComeBack)
{
    using testing_support::pairs::kDrawsZero;
    using testing_support::pairs::kSprite;
    const testing_support::pairs::PairBytes jty = testing_support::pairs::jty_pair({kSprite, kDrawsZero});
    testing_support::pairs::PairBytes eight = testing_support::pairs::pair8({kSprite, kDrawsZero});
    {
        std::vector<pixfmt::IndexEntry> index;
        for (size_t k = 0; k < 2; ++k) {
            const unsigned char* e = &eight.tab[6 + 6 * k];
            index.push_back({uint32_t(e[0] | e[1] << 8 | e[2] << 16 | e[3] << 24), e[4], e[5]});
        }
        eight.tab = pixfmt::tab_file(index, {1, 2, 3, 4, 5, 6});
        eight.tab.insert(eight.tab.end(), {0x77, 0x88});
        eight.dat[0] = 0x2a;
    }
    testing_support::pairs::PairBytes four = draws_0_and_15_4bpp();
    for (size_t b = 0; b < 6; ++b)
        four.tab[b] = static_cast<unsigned char>(0xf0 + b);
    const struct {
        const char* what;
        testing_support::pairs::PairBytes pair;
        const char* pixels;
        std::vector<std::string> extract;
        std::vector<std::string> pack;
    } cases[] = {
        {"JTY", jty, "a.jty", {}, {}},
        {"JTY, entry 0 kept with --base", jty, "a.jty", {"--pictures", "1"}, {"--base", "a"}},
        {"8bpp", eight, "a.dat", {}, {}},
        {"8bpp, entry 1 kept with --base", eight, "a.dat", {"--pictures", "0"}, {"--base", "a"}},
        {"4bpp", four, "a.dat", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("a.tab", c.pair.tab);
        dir.write(c.pixels, c.pair.dat);
        dir.write("a.pal", testing_support::pairs::kPalette);
        std::vector<std::string> extract = {"extract", "-q", "-o", "ex"};
        extract.insert(extract.end(), c.extract.begin(), c.extract.end());
        extract.push_back("a");
        run_ok(dir, extract);
        std::vector<std::string> pack = {"pack", "-q", "-o", "new/a"};
        pack.insert(pack.end(), c.pack.begin(), c.pack.end());
        pack.push_back("ex");
        run_ok(dir, pack);
        EXPECT_TRUE(dir.read("new/a.tab") == c.pair.tab);
        EXPECT_TRUE(dir.read(std::string("new/") + c.pixels) == c.pair.dat);
    }
    // With --base the bytes are that pair's, whatever the manifest says.
    TempDir dir;
    dir.write("a.tab", jty.tab);
    dir.write("a.jty", jty.dat);
    dir.write("a.pal", testing_support::pairs::kPalette);
    run_ok(dir, {"extract", "-q", "-o", "ex", "a"});
    const testing_support::pairs::PairBytes other = testing_support::pairs::jty_pair({kSprite, kDrawsZero});
    Bytes base_tab = jty.tab;
    for (size_t k = 0; k < 2; ++k)
        for (size_t b = 6; b < 16; ++b)
            base_tab[16 * k + b] = static_cast<unsigned char>(0x90 + b);
    dir.write("b.tab", base_tab);
    dir.write("b.jty", other.dat);
    run_ok(dir, {"pack", "-q", "--base", "b", "-o", "new/a", "ex"});
    EXPECT_TRUE(dir.read("new/a.tab") == base_tab);
    // As pixdump.json (and list --json) records them, in hex.
    const Bytes manifest = dir.read("ex/pixdump.json");
    const std::string text(manifest.begin(), manifest.end());
    EXPECT_NE(text.find("\"shares\": null, \"tab_rest\": \"464748494a4b4c4d4e4f\"}"), std::string::npos);
    dir.write("e.tab", eight.tab);
    dir.write("e.dat", eight.dat);
    EXPECT_NE(run_ok(dir, {"list", "--json", "e"}).out.find("  \"tab_leading\": \"010203040506\",\n  \"tab_tail\": "
                                                             "\"7788\",\n  \"pixels_word\": 42,\n"),
              std::string::npos);
}

// The INF file's groups go into the manifest (and list --json), come back
// out as OUTBASE.inf, and actordump finds the same picture in the new pair.
TEST(PixdumpRoundTrip, InfGroupsThroughExtractPackAndActordump)
{
    TempDir dir;
    ASSERT_EQ(testing_support::run_tool(MAKE_SAMPLES_EXE, {dir.path()}, dir.path()).exit_code, 0);
    // Two bytes past the last whole value, which readers ignore, come back too.
    Bytes inf = dir.read("actors.inf");
    inf.insert(inf.end(), {7, 9});
    dir.write("actors.inf", inf);
    run_ok(dir, {"extract", "-q", "-p", "sample", "-o", "ex", "actors"});
    std::string groups = "  \"groups\": [";
    for (uint32_t g = 1; g < 40; ++g)
        groups += (g > 1 ? ", " : "") + std::to_string(g <= 32 ? 2 * g : 2 * g + 34);
    groups += "],\n  \"inf_tail\": [7, 9],\n";
    const Bytes manifest = dir.read("ex/pixdump.json");
    const std::string text(manifest.begin(), manifest.end());
    EXPECT_NE(text.find("  \"inf\": \"actors.inf\",\n" + groups), std::string::npos) << text.substr(0, 400);
    const ToolRun listed = run_ok(dir, {"list", "--json", "actors"});
    EXPECT_NE(listed.out.find("  \"inf\": \"actors.inf\",\n" + groups), std::string::npos);

    const ToolRun packed = run_ok(dir, {"pack", "-o", "new/actors", "ex"});
    EXPECT_EQ(packed.err, "pixdump: 114 pictures packed into new/actors.tab, new/actors.dat and new/actors.inf, " +
                              std::to_string(dir.read("actors.tab").size() + dir.read("actors.dat").size() +
                                             dir.read("actors.inf").size()) +
                              " bytes written, 0 entries share data\n");
    EXPECT_TRUE(dir.read("new/actors.inf") == dir.read("actors.inf"));
    mkdir(dir.file("old_bmp").c_str(), 0755);
    mkdir(dir.file("new_bmp").c_str(), 0755);
    const ToolRun old_run = run(dir, ACTORDUMP_EXE, {"../actors", "../sample", "32"}, "old_bmp");
    const ToolRun new_run = run(dir, ACTORDUMP_EXE, {"../new/actors", "../sample", "32"}, "new_bmp");
    ASSERT_EQ(old_run.exit_code, 0);
    ASSERT_EQ(new_run.exit_code, 0);
    EXPECT_EQ(old_run.out, new_run.out);
    const std::vector<std::string> bmps = names_in(dir, "old_bmp", ".bmp");
    ASSERT_EQ(bmps, std::vector<std::string>{"pic0064.bmp"});
    EXPECT_EQ(names_in(dir, "new_bmp", ".bmp"), bmps);
    EXPECT_TRUE(dir.read("new_bmp/pic0064.bmp") == dir.read("old_bmp/pic0064.bmp"));
    // Present already: refused without --force, all three files named first.
    const ToolRun again = run(dir, kExe, {"pack", "-o", "new/actors", "ex"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "pixdump: new/actors.tab: already exists: use --force to replace it\n");
}

}  // namespace
