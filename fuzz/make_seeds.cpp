// Writes a seed corpus for every fuzz target, built with the format writers,
// into <folder>/<target>/.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/bmp.h"
#ifdef PIXDUMP_HAVE_PNG
#include "formats/png_variants.h"
#include "formats/png_write.h"
#endif
#include "common/rnc_codec.h"
#include "formats/sprites.h"
#include "formats/writers.h"

namespace {

using pixfmt::Bytes;

struct Seeds {
    std::string dir;
    int n = 0;
    void add(const Bytes& bytes) { pixfmt::write_file(dir + "/seed" + std::to_string(n++), bytes); }
};

Seeds folder(const std::string& root, const std::string& target)
{
    mkdir((root + "/" + target).c_str(), 0755);
    return Seeds{root + "/" + target};
}

// Two files in one input: a 16-bit length, the first file, then the second.
Bytes two_files(const Bytes& first, const Bytes& second)
{
    return pixfmt::concat({pixfmt::le16(static_cast<uint16_t>(first.size())), first, second});
}

struct Pair8 {
    Bytes tab, dat;
    std::vector<pixfmt::IndexEntry> entries;
};

Pair8 pair8(uint32_t seed, int pictures)
{
    pixfmt::PixelFile dat(static_cast<uint16_t>(pictures + 1));
    Pair8 p;
    for (int i = 0; i < pictures; ++i) {
        const pixfmt::Picture picture = pixfmt::make_sprite(3 + i * 7 % 40, 2 + i * 5 % 30, seed + i);
        p.entries.push_back({dat.append(pixfmt::encode_8bpp(picture)), picture.width, picture.height});
    }
    p.dat = dat.bytes();
    p.tab = pixfmt::tab_file(p.entries);
    return p;
}

#ifdef PIXDUMP_HAVE_PNG
// Picture files as our writers make them and as editors save them: indexed
// PNG at every bit depth, interlaced or not, with and without tRNS, masks,
// grey and true-colour PNG, and 8-bit BMP files of each layout.
void picture_seeds(Seeds& seeds)
{
    pixfmt::Rgb256 palette{};
    const Bytes pal6 = pixfmt::sample_palette();
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<unsigned char>(pal6[i] * 4);
    std::vector<unsigned char> png;
    for (uint32_t s = 0; s < 4; ++s) {
        const pixfmt::Picture picture = pixfmt::make_sprite(1 + 9 * s, 1 + 6 * s, 70 + s);
        const int compression = s % 2 == 0 ? pixfmt::PNG_STORED : pixfmt::PNG_RUNS;
        pixfmt::write_indexed_png(png, picture.width, picture.height, picture.index.data(), palette,
                                  s == 3 ? pixfmt::kNoTransparentIndex : int(s), compression);
        seeds.add(png);
        Bytes alpha(picture.opaque.size());
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = picture.opaque[i] ? 0 : 255;
        pixfmt::write_mask_png(png, picture.width, picture.height, alpha.data(), compression);
        seeds.add(png);
        BMP_BUFFER bmp;
        build_bmp_idx(bmp, int32_t(picture.width), int32_t(picture.height), pal6.data(), picture.index.data(), 0,
                      1, 2, 4);
        seeds.add(Bytes(bmp.image.begin(), bmp.image.end()));
    }
    pixfmt::Picture small = pixfmt::make_sprite(7, 5, 90, 4);
    for (int depth : {1, 2, 4, 8}) {
        pixfmt::PngVariant v = pixfmt::indexed_variant(small, depth, depth == 1 ? 2 : 4);
        for (uint16_t& index : v.samples)
            index = static_cast<uint16_t>(index % (depth == 1 ? 2 : 4));
        v.interlaced = depth % 2 == 0;
        v.trns = depth == 4 ? Bytes{255, 128} : Bytes{0};
        seeds.add(pixfmt::png_variant(v));
    }
    for (int colour_type : {0, 2, 4, 6}) {
        pixfmt::PngVariant v;
        v.width = 5;
        v.height = 3;
        v.colour_type = colour_type;
        v.bit_depth = colour_type == 0 ? 16 : 8;
        v.samples.assign(60, 0xFFFF);
        seeds.add(pixfmt::png_variant(v));
    }
    const Bytes index(size_t(9) * 5, 3);
    seeds.add(pixfmt::bmp8_file(9, 5, index, Bytes(palette.begin(), palette.end()), 16, false));
    seeds.add(pixfmt::bmp8_file(9, 5, index, Bytes(palette.begin(), palette.end()), 256, true, 124));
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("Usage: make_seeds <folder>\n");
        return 1;
    }
    const std::string root = argv[1];
    try {
        mkdir(root.c_str(), 0755);
        Seeds d8 = folder(root, "decode8");
        for (uint32_t s = 0; s < 6; ++s) {
            const pixfmt::Picture picture = pixfmt::make_sprite(5 + 20 * s, 3 + 9 * s, s);
            const Bytes encoded = pixfmt::encode_8bpp(picture);
            d8.add(pixfmt::concat({Bytes{static_cast<unsigned char>(picture.width), 0,
                                         static_cast<unsigned char>(picture.height)},
                                   pixfmt::le16(2), Bytes{0, 0}, encoded}));
        }
        d8.add(pixfmt::concat({Bytes{3, 0, 2}, pixfmt::le16(0), pixfmt::Rle8().skip(5).raw({3, 7, 8}).end_row()}));
        d8.add(pixfmt::concat({Bytes{3, 0, 2}, pixfmt::le16(0), Bytes{0x05, 1, 2, 3, 0, 0}}));

        Seeds p8 = folder(root, "pair8");
        Seeds jt = folder(root, "jtytab");
        for (uint32_t s = 0; s < 4; ++s) {
            const Pair8 p = pair8(10 * s, 2 + int(s) * 3);
            p8.add(two_files(p.tab, p.dat));
            jt.add(two_files(pixfmt::jty_tab_file(p.entries, 0x20), p.dat));
        }
        p8.add(two_files(pixfmt::concat({pixfmt::tab_file({{2, 1, 1}, {99, 3, 3}}), Bytes{1, 2, 3}}), Bytes{0, 0, 1, 5, 0}));
        jt.add(two_files(Bytes(15, 0), Bytes{}));

        Seeds lv = folder(root, "levsprites");
        std::vector<uint32_t> starts;
        for (uint32_t g = 1; g < 40; ++g)
            starts.push_back(g * 40);
        for (float angle : {0.0f, 3.14159274f, -1.5707964f, 6.2831855f, 100.0f}) {
            uint32_t bits;
            memcpy(&bits, &angle, sizeof bits);
            for (unsigned char type : {9, 6, 8}) {  // kinds 7, 4, 6 after the offset of 2
                lv.add(pixfmt::concat({Bytes{type, 3}, pixfmt::le32(bits), pixfmt::le32(7), pixfmt::inf_file(starts)}));
            }
        }

        Seeds d4 = folder(root, "decode4");
        Seeds w4 = folder(root, "walk4");
        pixfmt::PixelFile dat4(0);
        std::vector<pixfmt::IndexEntry> entries4;
        for (uint32_t s = 0; s < 5; ++s) {
            const pixfmt::Picture picture = pixfmt::make_sprite(8 + 16 * s, 1 + 7 * s, 50 + s, 16);
            const Bytes encoded = pixfmt::encode_4bpp(picture, true);
            d4.add(pixfmt::concat({pixfmt::le16(static_cast<uint16_t>(picture.width)),
                                   Bytes{static_cast<unsigned char>(picture.height)}, Bytes{0, 0}, encoded,
                                   pixfmt::le16(2)}));
            entries4.push_back({dat4.append(encoded), picture.width, picture.height});
        }
        w4.add(two_files(pixfmt::tab_file(entries4), dat4.bytes()));
        w4.add(two_files(pixfmt::concat({pixfmt::tab_file(entries4), pixfmt::le32(2), Bytes{20}}), dat4.bytes()));
        w4.add(two_files(pixfmt::tab_file({{2, 20, 3}, {0xFFFFFFF0, 8, 8}}), dat4.bytes()));

#ifdef PIXDUMP_HAVE_PNG
        Seeds pictures = folder(root, "pictures");
        picture_seeds(pictures);
#endif

        Seeds pal = folder(root, "palette");
        pal.add(pixfmt::sample_palette());
        pal.add(Bytes(767, 9));
        pal.add(Bytes(1000, 63));

        // Packed files of both methods, and plain bytes for the packers.
        Seeds rnc = folder(root, "rnc");
        const Bytes sprites = pair8(70, 12).dat;
        for (const Bytes& plain : {sprites, Bytes(3000, 7), Bytes{1}, pixfmt::sample_palette()}) {
            for (int method : {1, 2}) {
                Bytes packed;
                if (rnc_pack(plain.data(), plain.size(), method, &packed) == 0)
                    rnc.add(packed);
            }
        }
        rnc.add(sprites);
    } catch (const std::exception& e) {
        printf("make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
