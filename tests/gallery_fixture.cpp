// Writes the folders of the browser test:
//   gallery_fixture pictures <folder>   a folder of pictures with its gallery page
//   gallery_fixture pair <folder>       a pair to extract with --gallery: a.tab,
//                                       a.dat, a.pal, entries clean, skipped,
//                                       shared, damaged (tests/support/pixdump_pairs.h)
//   gallery_fixture many <folder>       a pair of 1,000 pictures, 8 to 40 pixels a
//                                       side, whose page is many screens long
//   gallery_fixture game <folder>       a game folder to extract with --gallery:
//                                       DATA/SPR8 (that pair), DATA/FONT (JTY),
//                                       GFX/TILES (4bpp), each with its PAL
// The pictures: PNG files through the PNG writer (an asymmetric picture with transparent
// pixels, widths that are no multiple of 4, a 1 x 1 and a 255 x 255 one, a
// name that links need to encode), entries without a file (skipped, empty),
// damaged ones, index.html through the gallery writer, and entries.json:
// number, file (null for none), status, as pixdump.json lists them.
// Exit codes: 0 written, 1 a file could not be written.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/png_write.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/pixdump_pairs.h"
#include "tools/pixdump/preview/gallery.h"

namespace {

int write_fixture(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    const pixfmt::Bytes pal6 = pixfmt::sample_palette();
    pixfmt::Rgb256 palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<unsigned char>(pal6[i] * 4);
    struct Entry {
        const char* file;  // null: none written
        uint32_t width, height;
        const char* status;
    };
    const Entry entries[] = {
        {"pic0000.png", 5, 3, "ok"},        {"pic0001.png", 13, 7, "leak"},   {nullptr, 40, 30, "skipped"},
        {"pic0003.png", 1, 1, "ok"},        {"pic0004.png", 30, 22, "truncated"}, {nullptr, 0, 0, "empty"},
        {"pic 0006#.png", 255, 255, "ok"}, {"pic0007.png", 6, 47, "ok"},
    };
    std::vector<preview::GalleryEntry> gallery;
    std::string list = "[\n";
    uint32_t number = 0;
    std::vector<unsigned char> png;
    for (const Entry& e : entries) {
        preview::GalleryEntry g;
        g.number = number;
        g.width = e.width;
        g.height = e.height;
        g.offset = 0x1000 + 0x111 * int64_t(number);
        g.status = e.status;
        if (e.file != nullptr) {
            g.file = e.file;
            pixfmt::Picture picture =
                number == 0 ? pixfmt::picture_from_rows({"12a..", "3....", "4...b"})
                            : pixfmt::make_sprite(e.width, e.height, number);
            for (size_t i = 0; i < picture.index.size(); ++i)
                if (!picture.opaque[i])
                    picture.index[i] = 0;
            if (pixfmt::write_indexed_png(png, e.width, e.height, picture.index.data(), palette, 0,
                                          pixfmt::PNG_RUNS) != pixfmt::PngWriteResult::Ok) {
                fprintf(stderr, "gallery_fixture: %s: not encoded\n", e.file);
                return 1;
            }
            pixfmt::write_file(dir + "/" + e.file, png);
        }
        gallery.push_back(g);
        list += std::string(number == 0 ? "" : ",\n") + "{\"number\": " + std::to_string(number) + ", \"file\": " +
                (e.file != nullptr ? "\"" + std::string(e.file) + "\"" : "null") + ", \"status\": \"" + e.status +
                "\"}";
        ++number;
    }
    list += "\n]\n";
    pixfmt::write_file(dir + "/entries.json", pixfmt::Bytes(list.begin(), list.end()));
    int error = 0;
    if (preview::write_gallery_page(dir + "/index.html", gallery, "gallery fixture", "entries.json", &error) !=
        preview::GalleryResult::Ok) {
        fprintf(stderr, "gallery_fixture: %s/index.html: not written\n", dir.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "pictures" && mode != "pair" && mode != "many" && mode != "game") {
        fprintf(stderr, "usage: gallery_fixture pictures|pair|many|game <folder>\n");
        return 1;
    }
    try {
        if (mode == "pictures")
            return write_fixture(argv[2]);
        const std::string dir = argv[2];
        using namespace testing_support::pairs;
        if (mode == "game") {
            std::vector<pixfmt::Picture> glyphs;
            for (uint32_t i = 0; i < 30; ++i)
                glyphs.push_back(pixfmt::make_sprite(8 + i % 7, 6 + i % 5, i));
            const PairBytes font = jty_pair(glyphs);
            const PairBytes tiles = pair4();
            for (const char* folder : {"/GAME/DATA", "/GAME/GFX"})
                std::filesystem::create_directories(dir + folder);
            for (const auto& [name, bytes] : files8(mixed_pair8(), "SPR8"))
                pixfmt::write_file(dir + "/GAME/DATA/" + name, bytes);
            pixfmt::write_file(dir + "/GAME/DATA/FONT.TAB", font.tab);
            pixfmt::write_file(dir + "/GAME/DATA/FONT.JTY", font.dat);
            pixfmt::write_file(dir + "/GAME/DATA/FONT.PAL", kPalette);
            pixfmt::write_file(dir + "/GAME/GFX/TILES.TAB", tiles.tab);
            pixfmt::write_file(dir + "/GAME/GFX/TILES.DAT", tiles.dat);
            pixfmt::write_file(dir + "/GAME/GFX/TILES.PAL", kPalette);
            return 0;
        }
        std::filesystem::create_directories(dir);
        std::vector<pixfmt::Picture> many;
        for (uint32_t k = 0; mode == "many" && k < 1000; ++k)
            many.push_back(pixfmt::make_sprite(8 + k % 33, 8 + k * 7 % 33, k));
        const PairBytes pair = mode == "many" ? pair8(many) : mixed_pair8();
        for (const auto& [name, bytes] : files8(pair))
            pixfmt::write_file(dir + "/" + name, bytes);
        // Beside it, a pair whose first picture draws every index: extract
        // writes its mask file, through which the page draws it.
        if (mode == "pair")
            for (const auto& [name, bytes] : files8(pair8({all_indices(), kDrawsZero, kSprite}), "b"))
                pixfmt::write_file(dir + "/" + name, bytes);
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "gallery_fixture: %s\n", e.what());
        return 1;
    }
}
