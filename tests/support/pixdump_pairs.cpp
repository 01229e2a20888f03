/*
 * Builds in memory the TAB, DAT and palette bytes that the tests hand to pixdump. Each picture is
 * encoded and appended to a PixelFile, and the offset that append returns goes into the picture's
 * table entry, so the append must come before the entry. Damaged entries are made by hand from the
 * same parts, and jty_pair rewrites the table that pair8 made.
 */
#include "tests/support/pixdump_pairs.h"

#include "testdata/sprites.h"

namespace testing_support {
namespace pairs {

using pixfmt::Rle8;

const Picture kDrawsZero = pixfmt::picture_from_rows({"01..2", ".3z4.", "....5"});
const Picture kSprite = pixfmt::picture_from_rows({".12", "3.4", "56."});
const Picture kSolid = pixfmt::picture_from_rows({"ab", "cd"});

Picture all_indices()
{
    // 271 of the 272 pixels are set. Pixels 256 to 270 start again at index 0: i = 270 lands on x
    // 15, y 15 with index 14.
    Picture p(17, 16);
    for (uint32_t i = 0; i < 17 * 16 - 1; ++i)
        p.set(i % 17, i / 17, static_cast<unsigned char>(i % 256));
    return p;
}

PairBytes mixed_pair8()
{
    pixfmt::PixelFile dat(7);
    const uint32_t sprite = dat.append(pixfmt::encode_8bpp(kSprite));
    const uint32_t zero = dat.append(pixfmt::encode_8bpp(kDrawsZero));
    const uint32_t leak = dat.append(Rle8().raw({0x03, 7, 8}).end_row());
    Bytes solid = pixfmt::encode_8bpp(kSolid);
    // The shortened picture has to be appended last: bytes of a later one would stand where its
    // missing two are looked for.
    solid.resize(solid.size() - 2);
    const uint32_t cut = dat.append(solid);
    // The length is taken after the last append, so 10 more is past the end whatever the pictures'
    // encoded sizes.
    return {pixfmt::tab_file({{sprite, 3, 3}, {zero, 5, 3}, {dat.length() + 10, 2, 2}, {sprite, 3, 3}, {leak, 2, 1},
                              {cut, 2, 2}}),
            dat.bytes()};
}

PairBytes pair8(const std::vector<Picture>& pictures)
{
    pixfmt::PixelFile dat(uint16_t(pictures.size() + 1));
    std::vector<pixfmt::IndexEntry> entries;
    for (const Picture& p : pictures)
        entries.push_back({dat.append(pixfmt::encode_8bpp(p)), p.width, p.height});
    return {pixfmt::tab_file(entries), dat.bytes()};
}

PairBytes jty_pair(const std::vector<Picture>& pictures)
{
    PairBytes p = pair8(pictures);
    std::vector<pixfmt::IndexEntry> entries;
    for (size_t k = 0; k < pictures.size(); ++k) {
        // Entry k of pair8's table starts at byte 6 + 6 * k, after one leading entry: k = 2 is at
        // byte 18. It holds a little-endian offset of four bytes, then one byte each of width and
        // height.
        const unsigned char* e = &p.tab[6 + 6 * k];
        entries.push_back({uint32_t(e[0] | e[1] << 8 | e[2] << 16 | e[3] << 24), e[4], e[5]});
    }
    return {pixfmt::jty_tab_file(entries, 0x40), p.dat};
}

PairBytes pair4()
{
    pixfmt::PixelFile dat(0);
    const Picture a = pixfmt::make_sprite(16, 2, 7, 16);
    // Columns 20 to 23 are never drawn, as the table gives this picture a width of 20. The step 1
    // + y leaves different gaps in each row.
    Picture b(24, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 20; x += 1 + y)
            b.set(x, y, static_cast<unsigned char>((x + y) % 16));
    const uint32_t at_a = dat.append(pixfmt::encode_4bpp(a, true));
    const uint32_t at_b = dat.append(pixfmt::encode_4bpp(b));
    // The last entry is a good one placed after the offset that ends the walk, so a reader that
    // went on would give itself away.
    return {pixfmt::tab_file({{at_a, 16, 2}, {at_b, 20, 3}, {at_a, 8, 0}, {dat.length(), 8, 8}, {at_a, 16, 2}}),
            dat.bytes()};
}

PairBytes long_pair8()
{
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 3000; ++i)
        pictures.push_back(pixfmt::make_sprite(40 + i % 50, 40, i));
    return pair8(pictures);
}

std::vector<Picture> tall_pictures()
{
    std::vector<Picture> pictures;
    for (uint32_t k = 0; k < 70; ++k) {
        Picture p(8, 255);
        for (uint32_t y = 0; y < 255; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                p.set(x, y, static_cast<unsigned char>(k % 9 + 1));
        pictures.push_back(p);
    }
    return pictures;
}

const Bytes kPalette = pixfmt::sample_palette();

pixfmt::Rgb256 scaled_palette()
{
    pixfmt::Rgb256 rgb{};
    // A 6-bit value is at most 63, so the product is at most 252 and fits the byte.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(kPalette[i] * 4);
    return rgb;
}

std::map<std::string, Bytes> files8(const PairBytes& p, const std::string& base)
{
    return {{base + ".tab", p.tab}, {base + ".dat", p.dat}, {base + ".pal", kPalette}};
}

}  // namespace pairs
}  // namespace testing_support
