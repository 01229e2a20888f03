// Writes the sample data set into a folder: a palette and one pair of every
// format the tools read, all made here from generated sprites.
//   sample.pal                the palette
//   sample8.tab, sample8.dat  8bpp pair (pixdump8)
//   samplej.tab, samplej.jty  JTY pair (pixdumpj)
//   sample4.tab, sample4.dat  4bpp pair (pixdump4)
//   actors.tab/.dat/.inf      8bpp pair with 40 sprite groups (actordump)
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "testdata/sprites.h"
#include "testdata/builders.h"

namespace {

using pixfmt::Bytes;
using pixfmt::IndexEntry;
using pixfmt::Picture;

struct Size {
    uint32_t width, height;
};

// From 1x1 to 255x255, odd and even widths, tall and flat pictures.
const std::vector<Size> kSizes8 = {
    {1, 1},   {2, 3},   {5, 5},    {7, 12},   {8, 8},   {13, 21},  {16, 16},  {16, 24},  {17, 33},  {24, 40},
    {31, 31}, {32, 48}, {33, 17},  {40, 40},  {45, 60}, {48, 32},  {55, 70},  {64, 64},  {64, 96},  {71, 50},
    {80, 80}, {96, 96}, {99, 101}, {100, 20}, {128, 7}, {128, 128}, {150, 90}, {160, 200}, {200, 150},
    {255, 1}, {1, 255}, {254, 128}, {255, 255},
};

void write_pair8(const std::string& dir, const std::string& base, const std::vector<Picture>& pictures)
{
    pixfmt::PixelFile dat(static_cast<uint16_t>(pictures.size() + 1));
    std::vector<IndexEntry> entries;
    for (const Picture& picture : pictures)
        entries.push_back({dat.append(pixfmt::encode_8bpp(picture)), picture.width, picture.height});
    pixfmt::write_file(dir + "/" + base + ".tab", pixfmt::tab_file(entries));
    pixfmt::write_file(dir + "/" + base + ".dat", dat.bytes());
}

void write_sample8(const std::string& dir)
{
    std::vector<Picture> pictures;
    uint32_t seed = 1;
    for (const Size& size : kSizes8)
        pictures.push_back(pixfmt::make_sprite(size.width, size.height, seed++));
    write_pair8(dir, "sample8", pictures);
}

void write_samplej(const std::string& dir)
{
    pixfmt::PixelFile jty(0);
    std::vector<IndexEntry> entries;
    uint32_t seed = 100;
    for (const Size& size : kSizes8) {
        const Picture picture = pixfmt::make_sprite(size.width, size.height, seed++);
        entries.push_back({jty.append(pixfmt::encode_8bpp(picture)), picture.width, picture.height});
    }
    // A JTY file declares its count in the same word as a DAT file.
    Bytes bytes = jty.bytes();
    bytes[0] = static_cast<unsigned char>(entries.size() + 1);
    pixfmt::write_file(dir + "/samplej.tab", pixfmt::jty_tab_file(entries, 0x40));
    pixfmt::write_file(dir + "/samplej.jty", bytes);
}

void write_sample4(const std::string& dir)
{
    const std::vector<Size> sizes = {{8, 1},   {8, 8},   {16, 16}, {16, 24}, {24, 13}, {32, 32},  {40, 64},
                                     {48, 48}, {64, 40}, {72, 90}, {96, 96}, {128, 64}, {200, 120}, {248, 255}};
    pixfmt::PixelFile dat(0);  // word 0 marks 4bpp content
    std::vector<IndexEntry> entries;
    uint32_t seed = 200;
    for (const Size& size : sizes) {
        const Picture picture = pixfmt::make_sprite(size.width, size.height, seed++, 16);
        entries.push_back({dat.append(pixfmt::encode_4bpp(picture, true)), picture.width, picture.height});
    }
    pixfmt::write_file(dir + "/sample4.tab", pixfmt::tab_file(entries));
    pixfmt::write_file(dir + "/sample4.dat", dat.bytes());
}

// 40 groups of level sprites; group 32 holds 30 walking pictures (5
// directions of 6 frames) and 6 dropping pictures, the others two each.
void write_actors(const std::string& dir)
{
    std::vector<Picture> pictures;
    std::vector<uint32_t> starts;
    uint32_t seed = 300;
    for (uint32_t group = 0; group < 40; ++group) {
        if (group > 0)
            starts.push_back(uint32_t(pictures.size()));
        const uint32_t n = group == 32 ? 36 : 2;
        for (uint32_t i = 0; i < n; ++i)
            pictures.push_back(pixfmt::make_sprite(24 + (i % 6) * 2, 40 + (i / 6) * 3, seed++));
    }
    write_pair8(dir, "actors", pictures);
    pixfmt::write_file(dir + "/actors.inf", pixfmt::inf_file(starts));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("Usage: make_samples <folder>\n");
        return 1;
    }
    const std::string dir = argv[1];
    try {
        pixfmt::write_file(dir + "/sample.pal", pixfmt::sample_palette());
        write_sample8(dir);
        write_samplej(dir);
        write_sample4(dir);
        write_actors(dir);
    } catch (const std::exception& e) {
        printf("make_samples: %s\n", e.what());
        return 1;
    }
    return 0;
}
