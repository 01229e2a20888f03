// Writes the hostile inputs of the benchmarks: pixel files of <megabytes>
// MB in which decoding makes no progress for long stretches, with <entries>
// pictures at successive offsets, and beside each the benign input of the
// same sizes (the same TAB, a pixel file as long, every picture ending at
// once: all end-of-row bytes).
//   skips.*    1 x 1 pictures in a file of skip bytes: each skips to the end
//   edge.*     1 x 1 pictures in a file of run bytes: after its pixel each
//              meets run bytes at the right edge, to the end
//   rows.*     1 x 255 pictures in a file of 255 rows, each a run of one
//              pixel and then run bytes at the right edge to its end of row
//   benign1.*, benign255.*   the benign inputs for 1 x 1 and 1 x 255
// Each as a DAT pair (.tab, .dat, an empty .inf for actordump) and as a JTY
// pair (<name>j.tab, <name>j.jty); and hostile.pal.
//   make_hostile_data <folder> <megabytes> <entries>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "testdata/sprites.h"
#include "testdata/builders.h"

namespace {

using pixfmt::Bytes;

void write_set(const std::string& dir, const std::string& name, const Bytes& pixels, uint32_t entries,
               uint32_t height)
{
    std::vector<pixfmt::IndexEntry> index;
    for (uint32_t k = 0; k < entries; ++k)
        index.push_back({2 + k, 1, height});
    pixfmt::write_file(dir + "/" + name + ".tab", pixfmt::tab_file(index));
    pixfmt::write_file(dir + "/" + name + ".dat", pixels);
    pixfmt::write_file(dir + "/" + name + ".inf", Bytes{});
    pixfmt::write_file(dir + "/" + name + "j.tab", pixfmt::jty_tab_file(index));
    pixfmt::write_file(dir + "/" + name + "j.jty", pixels);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        printf("Usage: make_hostile_data <folder> <megabytes> <entries>\n");
        return 1;
    }
    const std::string dir = argv[1];
    const size_t length = size_t(strtoul(argv[2], nullptr, 10)) * 1000 * 1000;
    const uint32_t entries = uint32_t(strtoul(argv[3], nullptr, 10));
    try {
        pixfmt::write_file(dir + "/hostile.pal", pixfmt::sample_palette());
        pixfmt::SpriteRandom random(7);
        const Bytes word = pixfmt::le16(static_cast<uint16_t>(entries + 1));
        Bytes skips = word;
        Bytes edge = word;
        for (size_t i = 0; i < length; ++i) {
            skips.push_back(static_cast<unsigned char>(0x80 + random.below(128)));
            edge.push_back(static_cast<unsigned char>(1 + random.below(127)));
        }
        Bytes rows = word;
        const size_t row = length / 255;
        for (uint32_t r = 0; r < 255; ++r) {
            rows.insert(rows.end(), {0x01, static_cast<unsigned char>(r + 1)});
            for (size_t i = 3; i < row; ++i)
                rows.push_back(static_cast<unsigned char>(1 + random.below(127)));
            rows.push_back(0x00);
        }
        rows.resize(2 + length, 0x00);
        Bytes zeros = word;
        zeros.resize(2 + length, 0x00);
        write_set(dir, "skips", skips, entries, 1);
        write_set(dir, "edge", edge, entries, 1);
        write_set(dir, "rows", rows, entries, 255);
        write_set(dir, "benign1", zeros, entries, 1);
        write_set(dir, "benign255", zeros, entries, 255);
    } catch (const std::exception& e) {
        printf("make_hostile_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
