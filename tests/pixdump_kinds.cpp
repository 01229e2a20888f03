// Writes a pair of every kind pixdump extracts, whose pictures make every
// kind of PNG file it writes (transparent index 0, another transparent
// index, no transparency, all 256 indices with a mask file, 4bpp with 255
// transparent), and expected.json: for each pair its files and, for each
// picture, what the decoders produce (width, height, indices, mask) and the
// palette as scaled, for tests/pixdump_pillow.py.
//   pixdump_kinds <folder>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "picpair8/picpair8.h"
#include "tools/pixdump4/decode4.h"

namespace {

using pixfmt::Bytes;
using pixfmt::Picture;
using nlohmann::json;

// Turns each byte into two lowercase hex digits, high half first, so 0x1f becomes "1f"; with n of
// 0 the result is empty and p is not read. The picture data can then stand in the JSON as plain
// text.
std::string hex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Draws every index from 0 to 255 and still leaves one pixel undrawn, so no index is free to stand
// for transparency and the picture needs a mask file.
Picture all_indices()
{
    Picture p(17, 16);
    // Stops one short of the 272 pixels: i = 255 lands on (0, 15), i = 256 starts again at index
    // 0, and the last i, 270, puts index 14 at (15, 15). Pixel (16, 15) is never set.
    for (uint32_t i = 0; i < 17 * 16 - 1; ++i)
        p.set(i % 17, i / 17, static_cast<unsigned char>(i % 256));
    return p;
}

// The decoder's view of every picture of an 8bpp pair.
json decoded_8bpp(const std::string& dat_path, const std::vector<pixfmt::IndexEntry>& entries)
{
    // Decodes from the file on disk, not from the pictures in memory, so the pixel file must be
    // complete before this is called.
    DATFILE datf;
    read_datfile_data(&datf, dat_path.c_str());
    json pictures = json::array();
    for (const pixfmt::IndexEntry& e : entries) {
        IMAGEITEM item;
        uint32_t used = 0;
        read_dat_image_idx(&item, &used, &datf, e.offset, e.width, e.height);
        pictures.push_back({{"width", item.width}, {"height", item.height},
                            {"indices", hex(item.data.data(), item.data.size())},
                            {"mask", hex(item.alpha.data(), item.alpha.size())}});
    }
    return pictures;
}

json write_8bpp(const std::string& dir, const std::string& base, const std::vector<Picture>& pictures, bool jty)
{
    // The file's first word is the number of entries plus one, 6 for five pictures, so it is never
    // the 0 that write_4bpp gives its file.
    pixfmt::PixelFile dat(uint16_t(pictures.size() + 1));
    std::vector<pixfmt::IndexEntry> entries;
    // append gives the offset where the encoded picture begins, so the entries come out in picture
    // order and are ready for the TAB written below.
    for (const Picture& p : pictures)
        entries.push_back({dat.append(pixfmt::encode_8bpp(p)), p.width, p.height});
    const std::string pixels = dir + "/" + base + (jty ? ".jty" : ".dat");
    pixfmt::write_file(dir + "/" + base + ".tab", jty ? pixfmt::jty_tab_file(entries) : pixfmt::tab_file(entries));
    pixfmt::write_file(pixels, dat.bytes());
    // Comes after both writes because decoded_8bpp opens the pixel file again by its path.
    return {{"pair", base}, {"pictures", decoded_8bpp(pixels, entries)}};
}

json write_4bpp(const std::string& dir)
{
    pixfmt::PixelFile dat(0);
    std::vector<pixfmt::IndexEntry> entries;
    // Four sprites of 8 x 5, 16 x 8, 24 x 11 and 32 x 14, whose widths are already multiples of 8.
    for (uint32_t i = 0; i < 4; ++i) {
        const Picture p = pixfmt::make_sprite(8 + 8 * i, 5 + 3 * i, 40 + i, 16);
        entries.push_back({dat.append(pixfmt::encode_4bpp(p, true)), p.width, p.height});
    }
    // A width of 13, raised to 16 by the walk.
    entries.push_back({entries[1].offset, 13, 4});
    const std::string pixels = dir + "/four.dat";
    pixfmt::write_file(dir + "/four.tab", pixfmt::tab_file(entries));
    pixfmt::write_file(pixels, dat.bytes());
    FILE* fp = fopen(pixels.c_str(), "rb");
    json pictures = json::array();
    for (const pixfmt::IndexEntry& e : entries) {
        // Rounds up to a multiple of 8: 13 gives 20 / 8 = 2, so 16, and 16 stays 16. The fifth
        // entry therefore reads the first 4 rows of the 16-wide second sprite.
        const uint32_t width = (e.width + 7) / 8 * 8;
        // Starts every pixel at 255, the transparent index here, so whatever the decoder leaves
        // unwritten counts as transparent in the mask below.
        std::vector<unsigned char> index(size_t(width) * e.height, 255), mask(index.size());
        read_dat_image_4bpp_chunk5(index.data(), fp, int32_t(e.offset), int32_t(width), int32_t(e.height));
        for (size_t i = 0; i < index.size(); ++i)
            mask[i] = index[i] == 255 ? 255 : 0;
        pictures.push_back({{"width", width}, {"height", e.height}, {"indices", hex(index.data(), index.size())},
                            {"mask", hex(mask.data(), mask.size())}});
    }
    fclose(fp);
    return {{"pair", "four"}, {"pictures", pictures}};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: pixdump_kinds <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes palette = pixfmt::sample_palette();
    pixfmt::write_file(dir + "/kinds.pal", palette);
    // Each palette byte times 4, kept to 8 bits: 63 gives 252 and 64 would wrap to 0. The product
    // is an int, so the JSON holds numbers, not characters.
    json scaled = json::array();
    for (const unsigned char c : palette)
        scaled.push_back((c * 4) & 255);
    json pairs = json::array();
    pairs.push_back(write_8bpp(dir, "eight",
                               {pixfmt::picture_from_rows({".12", "3.4", "56."}),          // transparent 0
                                pixfmt::picture_from_rows({"01..2", ".3z4.", "....5"}),   // draws 0: another index
                                pixfmt::picture_from_rows({"ab", "cd"}),                  // no transparency
                                all_indices(),                                            // a mask file
                                pixfmt::make_sprite(61, 47, 3)},
                               false));
    pairs.push_back(write_8bpp(dir, "jay", {pixfmt::make_sprite(30, 20, 9), pixfmt::make_sprite(7, 9, 10)}, true));
    pairs.push_back(write_4bpp(dir));
    const json expected = {{"palette", "kinds.pal"}, {"scaled", scaled}, {"pairs", pairs}};
    const std::string text = expected.dump(1);
    pixfmt::write_file(dir + "/expected.json", Bytes(text.begin(), text.end()));
    return 0;
}
